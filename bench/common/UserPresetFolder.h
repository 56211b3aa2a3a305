#pragma once

// A temporary HOME holding a number of saved user presets, for the benchmarks that read the
// preset list. The user's own files are never touched.

#include "TemporaryHome.h"
#include "core/TessorixProcessor.h"
#include "presets/AppData.h"

namespace benchsupport
{
    /** Points HOME at a fresh temporary folder holding `count` presets saved the way a user saves
        them ("User 0000" ...), once per program run; the folder is deleted at exit. */
    class UserPresetFolder
    {
    public:
        static void ensure (int count)
        {
            static UserPresetFolder folder (count);
        }

    private:
        explicit UserPresetFolder (int count)
        {
            home = makeTemporaryHome();

            // One preset saved as a user saves it, then copied under other names (the scan reads
            // each file; their contents need not differ).
            juce::ScopedJuceInitialiser_GUI juce;
            TessorixProcessor processor;
            processor.scheduleDelayedCall = [] (int, std::function<void()>) {};

            if (! processor.saveUserPreset ("Template", "Pad"))
                std::exit (2);

            const auto folder = getPresetsFolder();
            const auto saved = folder.getChildFile ("Template.prst");

            for (int i = 0; i < count; ++i)
                saved.copyFileTo (folder.getChildFile ("User " + juce::String (i).paddedLeft ('0', 4) + ".prst"));

            saved.deleteFile();
        }

        ~UserPresetFolder() { home.deleteRecursively(); }

        juce::File home;
    };
}
