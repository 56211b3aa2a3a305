// The command-line host as a user meets it: what it refuses and why, how long a render runs, and
// WAV files that common readers take without a warning.

#include "HostHarness.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <dlfcn.h>

using namespace hosttest;

namespace
{
/** The line the host prints when it refuses an input: "tessorix-host: NOUN PATH: REASON". */
juce::String refusal (const juce::String& noun, const juce::File& file, const juce::String& reason)
{
    // Built by plain concatenation, so the expected text is exactly "tessorix-host: NOUN PATH:
    // REASON". The reason may be only the start of what the host prints, because the callers check
    // with contains().
    return "tessorix-host: " + noun + " " + file.getFullPathName() + ": " + reason;
}

/** A bundle NAME.vst3 whose module file holds the given bytes (or a copy of `library`). */
juce::File makeBundle (const ScratchFolder& scratch, const juce::String& name, const juce::File& library,
                       const juce::String& text = {})
{
    // The bundle goes in the scratch folder, so it is deleted with the folder.
    const auto bundle = scratch.file (name + ".vst3");
    // Uses the same Contents/x86_64-linux/NAME.so layout that the host looks for. A bundle missing
    // this file gives the "no module inside" refusal instead.
    const auto binary = bundle.getChildFile ("Contents/x86_64-linux/" + name + ".so");
    binary.getParentDirectory().createDirectory();

    // An empty `library` selects the text branch. A test can then build a module the dynamic
    // loader refuses, or one that loads but lacks the entry point.
    if (library != juce::File())
        library.copyFileTo (binary);
    else
        binary.replaceWithText (text);

    return bundle;
}

/** The C maths library this test links: a real shared library without any VST3 entry point. */
juce::File mathsLibrary()
{
    Dl_info info {};
    // The cast picks the double(double) overload of cbrt, so that &::cbrt names one function.
    // dladdr then reports the shared object that holds that address.
    dladdr (reinterpret_cast<void*> (static_cast<double (*) (double)> (&::cbrt)), &info);
    // If dladdr finds nothing, dli_fname stays null and this yields a File from an empty path. The
    // caller's ASSERT_TRUE on existsAsFile stops the test in that case.
    return juce::File (juce::String::fromUTF8 (info.dli_fname != nullptr ? info.dli_fname : ""));
}

/** A Standard MIDI File at the default 120 BPM, 480 ticks per quarter note: with `withNote`, middle
    C from tick 0 to `noteEnd`; the track ends at `trackEnd` ticks.
*/
juce::MemoryBlock midiFile (bool withNote, int noteEnd, int trackEnd)
{
    // Event timestamps here are in ticks, not seconds. MidiFile writes them as ticks under the
    // division set below.
    juce::MidiMessageSequence track;
    if (withNote)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0.0);
        // With 480 ticks per quarter at 120 BPM, a tick lasts 1/960 s. For example, noteEnd 240
        // ends the note at 0.25 s.
        track.addEvent (juce::MidiMessage::noteOff (1, 60), noteEnd);
    }
    // The controller event at tick 0 gives the track an event even without the note. The silent
    // file therefore fails only because it holds no notes, not because it is empty.
    track.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0.0);
    // The end-of-track event at `trackEnd` lets the file run past its last note. This is the end a
    // render measures to.
    track.addEvent (juce::MidiMessage::endOfTrack(), trackEnd);

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);

    juce::MemoryOutputStream out;
    // Writes a format-1 Standard MIDI File, which begins with the MThd header chunk.
    midi.writeTo (out, 1);
    return out.getMemoryBlock();
}

/** What `sox --i` prints about a WAV file, warnings included. */
HostResult soxInfo (const juce::File& wav)
{
    // The host's own runner is used, so sox's warnings, which go to standard error, are captured
    // together with its normal output.
    return runProgram ({ "sox", "--i", wav.getFullPathName() });
}
} // namespace

TEST (HostTool, RefusesBundlesStatesAndMidiFilesItCannotUseAndSaysWhy)
{
    ScratchFolder scratch;
    // The host is run directly here, not through runHost, because each case names its own bundle
    // or gives none.
    const auto host = juce::String (TESSORIX_HOST_TOOL);
    const auto bundle = moduleBundle().getFullPathName();
    // No case may create this file; the check after the loop relies on that.
    const auto out = scratch.file ("out.wav");

    // Bundles.
    const auto missingBundle = scratch.file ("Missing.vst3");
    const auto fileBundle = scratch.file ("File.vst3");
    // A plain file with a .vst3 name, to check that the host tells a file apart from a folder.
    fileBundle.replaceWithText ("not a folder");
    const auto plainFolder = scratch.file ("Plain");
    plainFolder.createDirectory();
    const auto emptyBundle = scratch.file ("Empty.vst3");
    emptyBundle.createDirectory();
    const auto textModule = makeBundle (scratch, "Text", {}, "not a shared library");
    ASSERT_TRUE (mathsLibrary().existsAsFile());
    // A real shared library that loads but has no GetPluginFactory export.
    const auto foreignModule = makeBundle (scratch, "Foreign", mathsLibrary());

    // States: one saved by the host, then broken copies of it.
    const auto goodState = scratch.file ("good.state");
    // The good state comes from the host's own save command, so the broken copies below start from
    // the exact format the host reads.
    ASSERT_EQ (runHost ("save", { goodState.getFullPathName() }).exitCode, 0);
    juce::MemoryBlock stateBytes;
    goodState.loadFileAsData (stateBytes);

    const auto cutState = scratch.file ("cut.state");
    // Keeps only the first 300 bytes. The expected refusal says the header then promises more than
    // the file holds.
    cutState.replaceWithData (stateBytes.getData(), 300);
    const auto emptyState = scratch.file ("empty.state");
    emptyState.create();
    const auto folderState = scratch.file ("folder.state");
    folderState.createDirectory();
    const auto textState = scratch.file ("text.state");
    textState.replaceWithText ("<TessorixState/>");
    const auto badXml = scratch.file ("bad.xml");
    badXml.replaceWithText ("<TessorixState><PARAM></TessorixState>");
    const auto dtdXml = scratch.file ("dtd.xml");
    dtdXml.replaceWithText ("<!DOCTYPE x [<!ENTITY e \"e\">]><TessorixState a=\"&e;\"/>");

    // MIDI files.
    const auto goodMidi = midiFile (true, 240, 480);
    const auto cutMidi = scratch.file ("cut.mid");
    // Dropping the last 6 bytes leaves the track chunk shorter than its declared size. The host
    // should report this as a damaged file, not as a non-MIDI file.
    cutMidi.replaceWithData (goodMidi.getData(), goodMidi.getSize() - 6);
    const auto textMidi = scratch.file ("text.mid");
    textMidi.replaceWithText ("MIDI? no");
    const auto emptyMidi = scratch.file ("empty.mid");
    emptyMidi.create();
    const auto silentMidi = scratch.file ("silent.mid");
    const auto silent = midiFile (false, 0, 480);
    silentMidi.replaceWithData (silent.getData(), silent.getSize());
    const auto noTicksMidi = scratch.file ("noticks.mid");
    auto noTicks = goodMidi;
    // In a Standard MIDI File, bytes 12 and 13 of the header chunk hold the ticks-per-quarter-note
    // field. Zeroing both gives the "0 ticks per quarter note" case.
    static_cast<char*> (noTicks.getData())[12] = 0;
    static_cast<char*> (noTicks.getData())[13] = 0;
    noTicksMidi.replaceWithData (noTicks.getData(), noTicks.getSize());

    // Shortens the many path arguments in the table below.
    const auto path = [] (const juce::File& f) { return f.getFullPathName(); };

    struct Case
    {
        const char* what;
        juce::StringArray args;
        int exitCode;
        juce::String message;
    };

    // Exit code 1 marks an input the host cannot use. Exit code 2 marks a malformed command line,
    // and only those cases are expected to print the usage text.
    const Case cases[] {
        // Bundles, for every command.
        { "no such bundle", { "info", path (missingBundle) }, 1, refusal ("bundle", missingBundle, "no such file or folder") },
        { "a file", { "factory", path (fileBundle) }, 1, refusal ("bundle", fileBundle, "a file, not a VST3 bundle (a bundle is a folder named NAME.vst3)") },
        { "a folder not named .vst3", { "params", path (plainFolder) }, 1, refusal ("bundle", plainFolder, "not a VST3 bundle (a bundle is a folder named NAME.vst3)") },
        { "no module inside", { "render", path (emptyBundle), path (out) }, 1, refusal ("bundle", emptyBundle, "no module inside: Contents/x86_64-linux/Empty.so is missing") },
        { "a module the loader refuses", { "save", path (textModule), path (out) }, 1, refusal ("bundle", textModule, "the module cannot be loaded: " + path (textModule.getChildFile ("Contents/x86_64-linux/Text.so"))) },
        { "a library without the entry point", { "info", path (foreignModule) }, 1, refusal ("bundle", foreignModule, "the module exports no GetPluginFactory, so it is no VST3 module") },

        // States.
        { "no such state", { "params", bundle, "--state", path (scratch.file ("none.state")) }, 1, refusal ("state file", scratch.file ("none.state"), "no such file") },
        { "an empty state", { "params", bundle, "--state", path (emptyState) }, 1, refusal ("state file", emptyState, "empty") },
        { "a folder as state", { "save", bundle, path (out), "--state", path (folderState) }, 1, refusal ("state file", folderState, "a folder, not a file") },
        { "a state cut short", { "render", bundle, path (out), "--state", path (cutState) }, 1, refusal ("state file", cutState, "cut short: its header promises") },
        { "XML given as a saved state", { "params", bundle, "--state", path (textState) }, 1, refusal ("state file", textState, "not a plug-in state written by \"tessorix-host save\"") },
        { "a saved state given as XML", { "params", bundle, "--state-xml", path (goodState) }, 1, refusal ("state XML file", goodState, "not XML text") },
        { "XML that does not parse", { "info", bundle, "--state-xml", path (badXml) }, 1, refusal ("state XML file", badXml, "not well-formed XML") },
        { "XML with entities", { "info", bundle, "--state-xml", path (dtdXml) }, 1, refusal ("state XML file", dtdXml, "declares a DTD or entities, which are not read") },

        // MIDI files.
        { "no such MIDI file", { "render", bundle, path (out), "--midi", path (scratch.file ("none.mid")) }, 1, refusal ("MIDI file", scratch.file ("none.mid"), "no such file") },
        { "an empty MIDI file", { "render", bundle, path (out), "--midi", path (emptyMidi) }, 1, refusal ("MIDI file", emptyMidi, "empty") },
        { "text as MIDI", { "render", bundle, path (out), "--midi", path (textMidi) }, 1, refusal ("MIDI file", textMidi, "not a Standard MIDI File (it does not begin with MThd)") },
        { "a MIDI file cut short", { "render", bundle, path (out), "--midi", path (cutMidi) }, 1, refusal ("MIDI file", cutMidi, "damaged: a chunk is cut short or the chunk sizes do not match the file") },
        { "a MIDI file without ticks", { "render", bundle, path (out), "--midi", path (noTicksMidi) }, 1, refusal ("MIDI file", noTicksMidi, "damaged: its header gives 0 ticks per quarter note") },
        { "a MIDI file without notes", { "render", bundle, path (out), "--midi", path (silentMidi) }, 1, refusal ("MIDI file", silentMidi, "holds no notes") },

        // Arguments.
        { "no command", {}, 2, "tessorix-host: no command given" },
        { "an unknown command", { "play", bundle }, 2, "tessorix-host: unknown command \"play\"" },
        { "no output file", { "render", bundle }, 2, "tessorix-host: render takes BUNDLE OUT.wav, not \"" + bundle + "\"" },
        { "a folder as output", { "save", bundle, path (scratch.folder.getFile()) }, 2, "is a folder; give a file name" },
        { "an unknown option", { "info", bundle, "--verbose" }, 2, "tessorix-host: unknown option --verbose" },
        { "a render option elsewhere", { "params", bundle, "--midi", path (textMidi) }, 2, "tessorix-host: --midi is an option of render only" },
        { "options for factory", { "factory", bundle, "--rate", "44100" }, 2, "tessorix-host: factory takes no options" },
        { "an option without its value", { "info", bundle, "--state" }, 2, "tessorix-host: --state needs a value" },
        { "a rate that is no number", { "info", bundle, "--rate", "fast" }, 2, "--rate needs a sample rate from 8000 to 384000, not \"fast\"" },
        { "a block of no samples", { "info", bundle, "--block", "0" }, 2, "--block needs a whole number from 1 to 8192, not \"0\"" },
        { "a block of half samples", { "info", bundle, "--block", "64.5" }, 2, "--block needs a whole number from 1 to 8192, not \"64.5\"" },
        { "an endless render", { "render", bundle, path (out), "--seconds", "inf" }, 2, "--seconds needs a length above 0 and at most 3600, not \"inf\"" },
        { "a value above 1", { "params", bundle, "--set", "Volume=2" }, 2, "--set needs NAME=VALUE with a value from 0 to 1, not \"Volume=2\"" },
        { "a set without a value", { "params", bundle, "--set", "Volume" }, 2, "--set needs NAME=VALUE with a value from 0 to 1, not \"Volume\"" },

        // What the plug-in does not have.
        { "an unknown parameter", { "params", bundle, "--set", "Wobble=0.5" }, 1, "tessorix-host: the plug-in has no parameter \"Wobble\"" },
    };

    // All cases share one scratch folder and one `out` path.
    for (const auto& c : cases)
    {
        // SCOPED_TRACE tags every failure in this iteration with the case name.
        SCOPED_TRACE (c.what);
        auto commandLine = juce::StringArray { host };
        commandLine.addArray (c.args);
        const auto r = runProgram (commandLine);

        EXPECT_EQ (r.exitCode, c.exitCode) << r.output;
        // The check uses contains() because the host may print more than the refusal line.
        EXPECT_TRUE (r.output.contains (c.message)) << "expected: " << c.message << "\n" << r.output;
        // The usage text must appear exactly when the exit code is 2. A refused input alone must
        // not print it.
        EXPECT_EQ (r.output.contains ("usage: tessorix-host COMMAND"), c.exitCode == 2) << r.output;
    }

    // Several cases name `out` as their output. This checks that no refusal, of either kind,
    // created the file first.
    EXPECT_FALSE (out.exists()) << "a refused render or save left a file behind";
}

// A MIDI file renders to its end (the end of its track, after the last note) plus the plug-in's
// 12 s tail; --seconds sets the length and says when it cuts the MIDI short. The WAV holds exactly
// the frames reported, and sox reads it without a warning.
TEST (HostTool, RendersAMidiFileToItsEndPlusTheTailUnlessGivenALength)
{
    ScratchFolder scratch;
    const auto midi = scratch.file ("note.mid");
    // The note sounds for the first 0.25 s. The track itself lasts 1 s, so the expected length is
    // measured from 1 s.
    const auto bytes = midiFile (true, 240, 960); // note off at 0.25 s, end of track at 1 s
    midi.replaceWithData (bytes.getData(), bytes.getSize());

    struct Case
    {
        juce::StringArray options;
        double rate, seconds;
        bool cutShort;
    };

    // The default rate is 48000. The second case checks that a non-power-of-two block size leaves
    // the length unchanged, and the third asks for less than the MIDI file's 1 s.
    const Case cases[] {
        { {}, 48000.0, 1.0 + 12.0, false },
        { { "--rate", "44100", "--block", "100" }, 44100.0, 1.0 + 12.0, false },
        { { "--seconds", "0.6" }, 48000.0, 0.6, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.options.joinIntoString (" "));
        const auto wav = scratch.file ("note.wav");
        auto args = juce::StringArray { wav.getFullPathName(), "--midi", midi.getFullPathName() };
        args.addArray (c.options);

        const auto r = runHost ("render", args);
        ASSERT_EQ (r.exitCode, 0) << r.output;

        // Examples: 13 s at 48000 gives 624000 frames, 13 s at 44100 gives 573300, and 0.6 s at
        // 48000 gives 28800. llround guards against a product landing just below the whole number.
        const auto frames = (int) std::llround (c.seconds * c.rate);
        // The host's "rendered" line must begin with this frame count.
        EXPECT_TRUE (r.value ("rendered").startsWith (juce::String (frames) + " samples")) << r.output;
        // The note about cutting the MIDI short must appear only in the --seconds 0.6 case, the
        // one shorter than the 1 s track.
        EXPECT_EQ (r.output.contains ("note: the render ends before the MIDI file's 1.00 s are over"), c.cutShort) << r.output;

        juce::AudioBuffer<float> audio;
        double rate = 0.0;
        ASSERT_TRUE (readWav (wav, audio, &rate));
        EXPECT_EQ (audio.getNumSamples(), frames);
        EXPECT_EQ (rate, c.rate);
        // This two-argument getMagnitude checks the first 0.25 s over all channels, the span where
        // the note is held. For example, that is 12000 samples at 48000.
        EXPECT_GT (audio.getMagnitude (0, (int) (0.25 * c.rate)), 0.01f);

        const auto sox = soxInfo (wav);
        // sox is an outside program the test needs. If sox fails to start, runProgram leaves the
        // exit code at -1 and this assertion stops the case.
        ASSERT_EQ (sox.exitCode, 0) << "sox is needed (tools/setup.sh installs it)\n" << sox.output;
        // The case-insensitive match catches "WARN" as well as "warning".
        EXPECT_FALSE (sox.output.containsIgnoreCase ("warn")) << sox.output;
        EXPECT_TRUE (sox.output.contains ("32-bit Floating Point PCM")) << sox.output;
        // sox reports the length as "= N samples". This ties the WAV header's frame count to the
        // count the host printed.
        EXPECT_TRUE (sox.output.contains ("= " + juce::String (frames) + " samples")) << sox.output;
    }
}

// "memory" loads 16 playing instances into one process: each further one adds a resident size
// above nothing and below what the first brought in (JUCE, the module and the first instance).
TEST (HostTool, MemoryTellsWhatEachFurtherInstanceAdds)
{
    const auto r = runHost ("memory");
    ASSERT_EQ (r.exitCode, 0) << r.output;

    // getDoubleValue reads the leading number and ignores a unit after it such as " MiB". A
    // missing line yields 0, which the checks below reject.
    const auto first = r.value ("resident with 1 instance").getDoubleValue();
    const auto each = r.value ("each further instance").getDoubleValue();
    EXPECT_GT (each, 0.0) << r.output;
    // Each further instance must cost less than the first, since the first also brings in JUCE and
    // the module.
    EXPECT_LT (each, first) << r.output;
    EXPECT_TRUE (r.value ("resident with 16 instances").endsWith (" MiB")) << r.output;
}

// The module installed as the demo installs it (a copy in ~/.vst3) finds every shared library it
// needs, and loads from there.
TEST (HostTool, InstalledModuleResolvesEveryLibrary)
{
    const auto installed = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/Tessorix.vst3");
    // Removes anything a previous run left behind, so the copy below starts from an empty
    // location.
    installed.deleteRecursively();
    ASSERT_TRUE (moduleBundle().copyDirectoryTo (installed));

    const auto binary = installed.getChildFile ("Contents/x86_64-linux/Tessorix.so");
    // ldd lists each shared library the binary needs. A dependency the loader cannot resolve shows
    // up as "not found".
    const auto ldd = runProgram ({ "ldd", binary.getFullPathName() });
    ASSERT_EQ (ldd.exitCode, 0) << ldd.output;
    EXPECT_FALSE (ldd.output.contains ("not found")) << ldd.output;
    EXPECT_TRUE (ldd.output.contains ("libcurl")) << ldd.output;

    // Runs the host tool directly, because runHost always points at the freshly built bundle, not
    // this installed copy.
    const auto factory = runProgram ({ TESSORIX_HOST_TOOL, "factory", installed.getFullPathName() });
    EXPECT_EQ (factory.exitCode, 0) << factory.output;
    EXPECT_EQ (factory.value ("factory vendor"), "Brellmar Audio");

    // Removes the installed copy so the test leaves the home folder as it found it.
    installed.deleteRecursively();
}

// Every command-line tool prints its usage for --help (and does nothing else), and its usage with
// the problem on bad arguments.
TEST (Tools, PrintTheirUsageForHelpAndOnBadArguments)
{
    ScratchFolder scratch;

    struct Case
    {
        const char* tool;
        juce::StringArray args;
        int exitCode;
        const char* expected;
    };

    // Several arguments are relative names, such as "g", "e.png" and "o.wav". They would land in
    // the scratch folder, where the check after the loop looks for them.
    const Case cases[] {
        { TESSORIX_HOST_TOOL, { "--help" }, 0, "exit status: 0 done" },
        { TESSORIX_HOST_TOOL, { "render", "--help" }, 0, "output:\n" },
        { TESSORIX_IMAGEGEN_TOOL, { "--help" }, 0, "output: one line per image: FILE WIDTH x HEIGHT" },
        { TESSORIX_IMAGEGEN_TOOL, {}, 2, "tessorix-imagegen: no folder given" },
        { TESSORIX_IMAGEGEN_TOOL, { "a", "b" }, 2, "tessorix-imagegen: more than one argument given" },
        { TESSORIX_IMAGEGEN_TOOL, { "--out" }, 2, "tessorix-imagegen: unknown option" },
        { TESSORIX_AUDIT_TOOL, { "--help" }, 0, "    c    the spectral centroid of the held sound, in Hz" },
        { TESSORIX_AUDIT_TOOL, { "--wav" }, 2, "tessorix-preset-audit: --wav needs a value" },
        { TESSORIX_AUDIT_TOOL, { "--quick" }, 2, "tessorix-preset-audit: unknown option --quick" },
        { TESSORIX_AUDIT_TOOL, { "presets" }, 2, "tessorix-preset-audit: unexpected argument \"presets\"" },
        { TESSORIX_GALLERY_TOOL, { "--help" }, 0, "output: the path of each PNG written." },
        { TESSORIX_GALLERY_TOOL, {}, 2, "tessorix-gallery: --out DIR is missing" },
        { TESSORIX_GALLERY_TOOL, { "--out", "g", "--scale", "big" }, 2, "tessorix-gallery: --scale needs a number from 0.5 to 4, not \"big\"" },
        { TESSORIX_FLUBBER_SNAPSHOT_TOOL, { "--help" }, 0, "output: the OpenGL renderer" },
        { TESSORIX_FLUBBER_SNAPSHOT_TOOL, { "--size" }, 2, "usage: tessorix-flubber-snapshot" },
        { TESSORIX_SNAPSHOT_TOOL, { "--help" }, 0, "output: the path and size of the PNG written" },
        { TESSORIX_SNAPSHOT_TOOL, { "--page", "middle", "--out", "e.png" }, 2, "tessorix-snapshot: --page takes home or advanced" },
        { TESSORIX_SNAPSHOT_TOOL, { "--page", "home" }, 2, "tessorix-snapshot: --out is required" },
        { TESSORIX_HOST_TOOL, { "editor", "x.vst3", "--cycles", "0" }, 2, "--cycles needs a whole number from 1 to 1000" },
        { TESSORIX_HOST_TOOL, { "render", "x.vst3", "o.wav", "--click-menu" }, 2, "--click-menu is an option of editor only" },
    };

    for (const auto& c : cases)
    {
        auto commandLine = juce::StringArray { c.tool };
        commandLine.addArray (c.args);
        SCOPED_TRACE (commandLine.joinIntoString (" "));

        // Runs in the scratch folder, so any file a tool writes by relative name lands where the
        // final check can find it.
        const auto r = runProgram (commandLine, scratch.folder.getFile());
        EXPECT_EQ (r.exitCode, c.exitCode) << r.output;
        // The usage text is required in every case, including the --help runs that exit with 0.
        EXPECT_TRUE (r.output.contains ("usage: ")) << r.output;
        EXPECT_TRUE (r.output.contains (c.expected)) << r.output;
    }

    // The folder must still be empty. Neither --help nor a refused command line may write
    // anything.
    EXPECT_EQ (scratch.folder.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0)
        << "--help or a bad argument made a tool write something";
}

// The audit's WAVs are read by sox without a warning, like the host's.
TEST (Tools, AuditWritesWavFilesThatSoxReadsSilently)
{
    ScratchFolder scratch;
    // The relative "wavs" folder is created inside the scratch folder, because the audit runs
    // there.
    const auto r = runProgram ({ TESSORIX_AUDIT_TOOL, "--only", "Bright EP", "--wav", "wavs" }, scratch.folder.getFile());
    ASSERT_EQ (r.exitCode, 0) << r.output;
    // Exactly one preset must have been audited, and it must have been found without problems.
    EXPECT_TRUE (r.output.contains ("1 presets audited, 0 with problems")) << r.output;

    // The audit names the file after the preset; this expects it under the wavs folder as "Keys -
    // Bright EP.wav".
    const auto sox = soxInfo (scratch.file ("wavs/Keys - Bright EP.wav"));
    ASSERT_EQ (sox.exitCode, 0) << sox.output;
    EXPECT_FALSE (sox.output.containsIgnoreCase ("warn")) << sox.output;
    EXPECT_TRUE (sox.output.contains ("32-bit Floating Point PCM")) << sox.output;
}
