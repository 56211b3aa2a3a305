// The factory-preset audit: loads every factory preset through the processor, plays notes 36, 60
// and 84 through the engine and reports what it measured and every problem it found. Options:
//
//     tessorix-preset-audit [--wav <folder>] [--levels <file>] [--only <name>]
//
//   --wav     writes one stereo 48 kHz WAV per preset (the three notes in a row) for listening, in
//             32-bit float, so that the renders of two builds can also be compared exactly
//   --levels  writes the VOLUME that brings each preset to its category's target loudness, the
//             file tools/presetgen/presetgen.py reads (tools/presetgen/levels.txt)
//   --only    audits only the presets whose name contains the text
//
// The exit code is 1 when any preset has a problem.

#include "PresetAudit.h"

#include "core/TessorixProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <map>

namespace
{
bool writeWav (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& file)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());

    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, 2, 32, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns the stream now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::String argumentAfter (const juce::StringArray& args, const juce::String& option)
{
    const auto i = args.indexOf (option);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : juce::String();
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto wavFolder = argumentAfter (args, "--wav");
    const auto levelsPath = argumentAfter (args, "--levels");
    const auto only = argumentAfter (args, "--only");

    juce::ScopedJuceInitialiser_GUI juceInit;
    TessorixProcessor processor;
    processor.scanPresets();

    const bb::audit::RenderSettings settings;

    // Levels of presets not audited this time stay as they were.
    std::map<juce::String, juce::String> levels;
    if (levelsPath.isNotEmpty())
    {
        juce::StringArray lines;
        lines.addLines (cwd.getChildFile (levelsPath).loadFileAsString());

        for (const auto& line : lines)
            if (line.contains ("\t") && ! line.startsWith ("#"))
                levels[line.upToLastOccurrenceOf ("\t", false, false)] = line.fromLastOccurrenceOf ("\t", false, false);
    }

    int failures = 0, audited = 0;

    for (int index = 0; index < (int) processor.presetList.size(); ++index)
    {
        const auto entry = processor.presetList[(size_t) index];

        if (! entry.isFactory || (only.isNotEmpty() && ! entry.name.containsIgnoreCase (only)))
            continue;

        processor.takeStatusMessage();

        if (! processor.loadPresetByIndex (index))
        {
            std::printf ("%s: could not be loaded\n", entry.name.toRawUTF8());
            ++failures;
            continue;
        }

        if (const auto message = processor.takeStatusMessage(); message.isNotEmpty())
        {
            std::printf ("%s: load message \"%s\"\n", entry.name.toRawUTF8(), message.toRawUTF8());
            ++failures;
        }

        juce::AudioBuffer<float> audio (2, 0);
        const auto metrics = bb::audit::measureCurrentSound (processor, entry.name, entry.category, settings,
                                                             wavFolder.isNotEmpty() ? &audio : nullptr);
        ++audited;

        std::printf ("%s\n", bb::audit::describe (metrics).toRawUTF8());

        const auto problems = bb::audit::findProblems (metrics);
        for (const auto& problem : problems)
            std::printf ("    PROBLEM: %s\n", problem.toRawUTF8());
        if (! problems.isEmpty())
            ++failures;

        if (wavFolder.isNotEmpty())
        {
            const auto folder = cwd.getChildFile (wavFolder);
            folder.createDirectory();
            writeWav (audio, settings.sampleRate, folder.getChildFile (entry.category + " - " + entry.name + ".wav"));
        }

        if (levelsPath.isNotEmpty() && entry.category != "Init")
        {
            // The level is linear in VOLUME (it scales the voices before the effects).
            const auto* volume = processor.parameters.getRawParameterValue ("VOLUME");
            const auto& criteria = bb::audit::criteriaFor (entry.category);
            const auto gain = std::pow (10.0f, (criteria.targetDb - metrics.middle().loudnessDb) / 20.0f);
            const auto newVolume = juce::jlimit (0.02f, 1.0f, volume->load() * gain);
            levels[entry.name] = juce::String (newVolume, 4);
        }
    }

    if (levelsPath.isNotEmpty())
    {
        juce::String text = "# VOLUME per factory preset, written by tessorix-preset-audit --levels\n";
        for (const auto& [name, volume] : levels)
            text << name << "\t" << volume << "\n";
        cwd.getChildFile (levelsPath).replaceWithText (text, false, false, "\n");
    }

    std::printf ("%d presets audited, %d with problems\n", audited, failures);
    return failures == 0 ? 0 : 1;
}
