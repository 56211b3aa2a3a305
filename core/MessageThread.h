#pragma once

#include <juce_events/juce_events.h>

namespace bb
{
/** Runs f with the message manager locked when called off the message thread (a Linux host calls
    the constructor, the state calls and the destructor on its own thread while JUCE's message
    thread runs timers and asynchronous calls). Never call this on the audio thread. */
template <typename Fn>
void withMessageThreadExcluded (Fn&& f)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr || mm->isThisTheMessageThread())
    {
        f();
        return;
    }

    const juce::MessageManagerLock lock;
    f();
}
} // namespace bb
