#pragma once

// Runs the command-line VST3 host against the freshly built module and reads what it prints.

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

namespace hosttest
{
/** The built Tessorix.vst3 bundle (the module binary sits in Contents/x86_64-linux). */
inline juce::File moduleBundle()
{
    return juce::File (TESSORIX_MODULE_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

struct HostResult
{
    int exitCode = -1;
    juce::String output;

    /** The text after "key: " on the first line that starts with it, or an empty string. */
    juce::String value (const juce::String& key) const
    {
        for (const auto& line : juce::StringArray::fromLines (output))
            if (line.startsWith (key + ": "))
                return line.fromFirstOccurrenceOf (": ", false, false);
        return {};
    }

    juce::StringArray linesStartingWith (const juce::String& prefix) const
    {
        juce::StringArray result;
        for (const auto& line : juce::StringArray::fromLines (output))
            if (line.startsWith (prefix))
                result.add (line);
        return result;
    }
};

/** Runs a program and collects its standard output and error and its exit code; in `folder`
    when one is given (through env -C), so that files it writes by relative name land there.
*/
inline HostResult runProgram (const juce::StringArray& commandLine, const juce::File& folder = {}, int timeoutMs = 300000)
{
    juce::StringArray fullCommand;
    if (folder != juce::File())
        fullCommand.addArray ({ "env", "-C", folder.getFullPathName() });
    fullCommand.addArray (commandLine);

    HostResult result;
    juce::ChildProcess process;
    if (! process.start (fullCommand, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;

    result.output = process.readAllProcessOutput();
    if (process.waitForProcessToFinish (timeoutMs))
        result.exitCode = (int) process.getExitCode();
    else
        process.kill();

    return result;
}

/** Runs "tessorix-host COMMAND BUNDLE ARGS..." on the built module. With ownScreen, the host runs
    on an X server of its own (tools/with-xvfb.sh), where no other test's window lies over its
    windows or takes their focus. */
inline HostResult runHost (const juce::String& command, const juce::StringArray& args = {}, int timeoutMs = 300000,
                           bool ownScreen = false)
{
    juce::StringArray commandLine { TESSORIX_HOST_TOOL, command, moduleBundle().getFullPathName() };
    commandLine.addArray (args);
    if (ownScreen)
        commandLine.insert (0, juce::String (TESSORIX_SOURCE_DIR) + "/tools/with-xvfb.sh");
    return runProgram (commandLine, {}, timeoutMs);
}

/** A scratch folder for files the host writes; removed when the object goes. */
struct ScratchFolder
{
    juce::TemporaryFile folder { "tessorix-host-test" };
    ScratchFolder() { folder.getFile().createDirectory(); }
    ~ScratchFolder() { folder.getFile().deleteRecursively(); }
    juce::File file (const juce::String& name) const { return folder.getFile().getChildFile (name); }
};

/** Reads a WAV written by the host into a buffer; returns false when it cannot be read. */
inline bool readWav (const juce::File& file, juce::AudioBuffer<float>& buffer, double* sampleRate = nullptr)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    if (reader == nullptr)
        return false;

    buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;
    return true;
}
} // namespace hosttest
