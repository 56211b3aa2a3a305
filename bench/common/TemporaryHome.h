#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>

/** Points HOME at a fresh temporary folder, so that a benchmark's files never touch the user's,
    and returns it (the caller deletes it). Exits when no folder can be made. */
inline juce::File makeTemporaryHome()
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("tessorix-bench-home-XXXXXX").getFullPathName().toStdString();

    if (mkdtemp (pattern.data()) == nullptr)
    {
        perror ("mkdtemp");
        std::exit (1);
    }

    setenv ("HOME", pattern.c_str(), 1);
    return juce::File (pattern);
}
