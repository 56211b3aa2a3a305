#include "online/OnlineTestHooks.h"

#if TESSORIX_TEST_HOOKS

#include "core/LogFile.h"
#include "online/CloudPresetManager.h"
#include "online/UpdateChecker.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdlib>

namespace bb
{
void runOnlineTestHooks (CloudPresetManager& manager)
{
    const auto variable = [] (const char* name)
    {
        const auto* value = std::getenv (name);
        return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
    };

    if (variable ("TESSORIX_TEST_UPDATE_CHECK") == "1")
        UpdateChecker::instance().startCheck();

    const auto send = variable ("TESSORIX_TEST_SEND");

    if (! send.contains (":"))
        return;

    // A host may build an instance only to ask it something and destroy it at once: the send goes
    // out from the first instance that is still alive a second later, once per process.
    static std::atomic<bool> sent { false };

    juce::Timer::callAfterDelay (1000, [&manager, session = manager.getSession().shared_from_this(), send]
    {
        if (! session->isAlive() || sent.exchange (true))
            return;

        const auto user = send.upToFirstOccurrenceOf (":", false, false);
        const auto uuid = send.fromFirstOccurrenceOf (":", false, false);

        manager.sendPresetToUser (uuid, user, [user] (bool ok, const juce::String& message)
        {
            LogFile::instance().write (LogFile::info, ok ? "Preset sent to @" + user
                                                         : "Preset send to @" + user + " rejected: " + message);
        });
    });
}
} // namespace bb

#else

namespace bb
{
void runOnlineTestHooks (CloudPresetManager&) {}
} // namespace bb

#endif
