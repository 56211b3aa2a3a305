// The factory-preset audit: loads every factory preset through the processor, plays notes 36, 60
// and 84 through the engine and reports what it measured and every problem it found (run it with
// --help for the options, the report's columns and the exit status).

#include "PresetAudit.h"

#include "core/TessorixProcessor.h"
#include "tools/common/FloatWavWriter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>

namespace
{
// The short usage text, printed alone after bad arguments and at the top of the full help.
void printSynopsis (std::ostream& out)
{
    out << "usage: tessorix-preset-audit [--wav FOLDER] [--levels FILE] [--only TEXT]\n"
           "       tessorix-preset-audit --help\n";
}

void printHelp (std::ostream& out)
{
    printSynopsis (out);
    out << "\n"
           "Plays every factory preset through the engine, notes 36, 60 and 84 one after another (each\n"
           "held for 1.5 s, then released for 0.8 s, at 48 kHz), measures them and reports every problem\n"
           "a listener would notice: broken samples, silence, clipping, a level outside the category's\n"
           "window, a sound that should decay or sustain and does not.\n"
           "\n"
           "options:\n"
           "  --wav FOLDER    also writes one stereo 48 kHz WAV per preset, \"CATEGORY - NAME.wav\", in\n"
           "                  32-bit float, so that the renders of two builds can be compared exactly\n"
           "  --levels FILE   writes the VOLUME that brings each preset to its category's target\n"
           "                  loudness: the file tools/presetgen/presetgen.py reads\n"
           "                  (tools/presetgen/levels.txt); presets not audited keep their line\n"
           "  --only TEXT     audits only the presets whose name contains TEXT (any case)\n"
           "\n"
           "output: one line per preset, its category and name, then for each note\n"
           "  | NOTE: L LOUD end END pk PEAK c CENTROID\n"
           "    L    the loudest 100 ms window, RMS of both channels, in dB of full scale\n"
           "    end  the same measure over the 300 ms before the note-off, in dB\n"
           "    pk   the largest sample magnitude (1 is full scale)\n"
           "    c    the spectral centroid of the held sound, in Hz\n"
           "  then a \"PROBLEM:\" line for each problem, and the number of presets audited and with\n"
           "  problems.\n"
           "\n"
           "exit status: 0 no problems; 1 a preset has a problem or a file cannot be written; 2 bad\n"
           "arguments.\n";
}

// Prints the problem and the usage on stderr and returns 2, the exit status for bad arguments.
int badArguments (const juce::String& problem)
{
    std::cerr << "tessorix-preset-audit: " << problem << "\n\n";
    printSynopsis (std::cerr);
    std::cerr << "\n\"tessorix-preset-audit --help\" explains the options, the report and the exit status.\n";
    return 2;
}

// Writes each channel as 32-bit float samples. finish() runs only if write() succeeded, and a
// failure in either returns false.
bool writeWav (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& file)
{
    tools::FloatWavWriter writer (file, sampleRate, audio.getNumChannels());
    return writer.write (audio.getArrayOfReadPointers(), audio.getNumSamples()) && writer.finish();
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    juce::String wavFolder, levelsPath, only;

    // Each option takes the next argument as its value. --help prints the help and exits 0 when
    // reached, unless an earlier argument was already refused.
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (arg == "--help" || arg == "-h")
        {
            printHelp (std::cout);
            return 0;
        }

        // value points at the string that the option fills, or is null for anything that is not a
        // known option.
        auto* value = arg == "--wav" ? &wavFolder : arg == "--levels" ? &levelsPath : arg == "--only" ? &only : nullptr;

        if (value == nullptr)
            return badArguments (arg.startsWith ("-") ? "unknown option " + arg : "unexpected argument \"" + arg + "\"");

        // A missing or empty value is refused, so --wav at the end, or followed by "", reports
        // that it needs a value.
        if (i + 1 >= args.size() || args[i + 1].isEmpty())
            return badArguments (arg + " needs a value");

        *value = args[++i];
    }

    // Relative paths resolve against the current directory. The folder is created before any
    // rendering, so a path that cannot be created fails at once with status 1; a folder that
    // already exists is accepted.
    if (wavFolder.isNotEmpty() && ! cwd.getChildFile (wavFolder).createDirectory())
    {
        std::cerr << "tessorix-preset-audit: cannot create the folder " << cwd.getChildFile (wavFolder).getFullPathName() << "\n";
        return 1;
    }

    // The JUCE GUI runtime is set up before the processor is created and lasts until main returns.
    juce::ScopedJuceInitialiser_GUI juceInit;
    TessorixProcessor processor;
    processor.scanPresets();

    const bb::audit::RenderSettings settings;

    // Levels of presets not audited this time stay as they were.
    std::map<juce::String, juce::String> levels;
    // Existing lines go into a map keyed by preset name. A preset not audited this run keeps its
    // value, and the file is rewritten sorted by name. Comment lines and lines without a tab are
    // dropped; the header is written again.
    if (levelsPath.isNotEmpty())
    {
        juce::StringArray lines;
        lines.addLines (cwd.getChildFile (levelsPath).loadFileAsString());

        for (const auto& line : lines)
            if (line.contains ("\t") && ! line.startsWith ("#"))
                levels[line.upToLastOccurrenceOf ("\t", false, false)] = line.fromLastOccurrenceOf ("\t", false, false);
    }

    int failures = 0, audited = 0;
    bool writeFailed = false;

    for (int index = 0; index < (int) processor.presetList.size(); ++index)
    {
        const auto entry = processor.presetList[(size_t) index];

        // Only factory presets are audited, and --only matches part of the name in any case.
        if (! entry.isFactory || (only.isNotEmpty() && ! entry.name.containsIgnoreCase (only)))
            continue;

        // Discards any earlier status message, so that the one taken after loading belongs to this
        // preset.
        processor.takeStatusMessage();

        if (! processor.loadPresetByIndex (index))
        {
            std::printf ("%s: could not be loaded\n", entry.name.toRawUTF8());
            ++failures;
            continue;
        }

        // A status message after loading counts as a failure, but the preset is still measured and
        // reported.
        if (const auto message = processor.takeStatusMessage(); message.isNotEmpty())
        {
            std::printf ("%s: load message \"%s\"\n", entry.name.toRawUTF8(), message.toRawUTF8());
            ++failures;
        }

        // Starts empty; each rendered note is appended, so after the call it holds the audit notes
        // back to back.
        juce::AudioBuffer<float> audio (2, 0);
        const auto metrics = bb::audit::measureCurrentSound (processor, entry.name, entry.category, settings,
                                                             wavFolder.isNotEmpty() ? &audio : nullptr);
        ++audited;

        std::printf ("%s\n", bb::audit::describe (metrics).toRawUTF8());

        const auto problems = bb::audit::findProblems (metrics);
        for (const auto& problem : problems)
            std::printf ("    PROBLEM: %s\n", problem.toRawUTF8());
        // A preset adds one to failures however many problems it has.
        if (! problems.isEmpty())
            ++failures;

        if (wavFolder.isNotEmpty())
        {
            const auto file = cwd.getChildFile (wavFolder).getChildFile (entry.category + " - " + entry.name + ".wav");

            if (! writeWav (audio, settings.sampleRate, file))
            {
                std::printf ("    cannot write %s\n", file.getFullPathName().toRawUTF8());
                writeFailed = true;
            }
        }

        // Init presets get no levels line.
        if (levelsPath.isNotEmpty() && entry.category != "Init")
        {
            // The level is linear in VOLUME (it scales the voices before the effects).
            const auto* volume = processor.parameters.getRawParameterValue ("VOLUME");
            const auto& criteria = bb::audit::criteriaFor (entry.category);
            // Gain that moves note 60's loudest window to the category target. A preset at -20 dB
            // with a target of -16 dB gets 10^(4/20) ≈ 1.585, so VOLUME 0.5 becomes about 0.79.
            const auto gain = std::pow (10.0f, (criteria.targetDb - metrics.middle().loudnessDb) / 20.0f);
            // Clamped to 0.02–1 and then stored with four decimals.
            const auto newVolume = juce::jlimit (0.02f, 1.0f, volume->load() * gain);
            levels[entry.name] = juce::String (newVolume, 4);
        }
    }

    if (levelsPath.isNotEmpty())
    {
        juce::String text = "# VOLUME per factory preset, written by tessorix-preset-audit --levels\n";
        for (const auto& [name, volume] : levels)
            text << name << "\t" << volume << "\n";
        // Written with LF line ends on every platform.
        if (! cwd.getChildFile (levelsPath).replaceWithText (text, false, false, "\n"))
        {
            std::printf ("cannot write %s\n", cwd.getChildFile (levelsPath).getFullPathName().toRawUTF8());
            writeFailed = true;
        }
    }

    std::printf ("%d presets audited, %d with problems\n", audited, failures);

    // Auditing no preset returns 1, even though no problem was found.
    if (audited == 0)
    {
        std::printf ("no factory preset's name contains \"%s\"\n", only.toRawUTF8());
        return 1;
    }

    // Status 1 if any preset failed or any file could not be written, otherwise 0.
    return failures == 0 && ! writeFailed ? 0 : 1;
}
