// Test entry point: every test runs with HOME pointing at a fresh temporary folder, so nothing
// touches a real user's files, and with JUCE's message manager on the main thread.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>

namespace
{
juce::File makeTemporaryHome()
{
    // mkdtemp, not a "nonexistent child" name: ctest runs many test processes at once, and two
    // of them must never share (and then delete) one home.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("tessorix-test-home-XXXXXX").getFullPathName().toStdString();

    if (mkdtemp (pattern.data()) == nullptr)
    {
        perror ("mkdtemp");
        std::exit (1);
    }

    setenv ("HOME", pattern.c_str(), 1);
    return juce::File (pattern);
}
} // namespace

int main (int argc, char** argv)
{
    const auto home = makeTemporaryHome();
    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
