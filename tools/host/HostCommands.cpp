// Hosting through JUCE's VST3 client side: the same path a JUCE-based DAW takes.

#include "HostCommands.h"

#include "../common/FloatWavWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace host
{
namespace
{
/** Prints "tessorix-host: NOUN PATH: REASON" for an input or output that cannot be used. */
bool refuse (const char* noun, const juce::File& file, const juce::String& reason)
{
    // Returns false so that a caller can report and fail in one statement, as "return refuse
    // (...)".
    std::cerr << "tessorix-host: " << noun << " " << file.getFullPathName() << ": " << reason << "\n";
    return false;
}

/** Reads a whole input file, refusing a missing, empty, oversized or unreadable one. */
bool readInputFile (const char* noun, const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    // The checks run in a fixed order, so a folder is never reported as empty, and an oversized
    // file is never loaded.
    if (! file.exists())
        return refuse (noun, file, "no such file");

    if (file.isDirectory())
        return refuse (noun, file, "a folder, not a file");

    const auto size = file.getSize();

    if (size == 0)
        return refuse (noun, file, "empty");

    // Integer MiB in the message: a limit of 64 * 1024 * 1024 prints "larger than 64 MiB".
    if (size > maxBytes)
        return refuse (noun, file, "larger than " + juce::String (maxBytes / (1024 * 1024)) + " MiB");

    if (! file.loadFileAsData (data))
        return refuse (noun, file, "cannot be read");

    return true;
}

/** juce::XmlDocument expands entities without limit: documents from files never declare any (in
    any letter case, as the plug-in refuses them). */
bool declaresDtd (const juce::String& text)
{
    // Matches anywhere in the text, without regard to case, so a declaration inside a comment or
    // in lower case is refused as well.
    return text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY");
}

/** Reads a state written by "save": JUCE's hosting state, a VST3PluginState document holding the
    component's state, in JUCE's binary XML wrapper (magic number, text length, text).
*/
bool readHostState (const juce::File& file, juce::MemoryBlock& state)
{
    constexpr const char* noun = "state file";

    // Host state files are capped at 64 MiB.
    if (! readInputFile (noun, file, 64 * 1024 * 1024, state))
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (state.getData());
    const auto size = state.getSize();

    // The header is checked only when the data starts with the binary-XML magic number; the size
    // of at least 8 guarantees that both header ints can be read. Any other data goes straight to
    // getXmlFromBinary below.
    if (size >= 8 && juce::ByteOrder::littleEndianInt (bytes) == 0x21324356)
    {
        // Compared with size - 8, which cannot underflow here. For example, a 108-byte file holds
        // 100 text bytes, so a header promising 120 is refused.
        const auto promised = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
        if (promised > size - 8)
            return refuse (noun, file, "cut short: its header promises " + juce::String (promised)
                                           + " bytes of text, the file holds " + juce::String (size - 8));

        // Only the promised bytes are scanned, which is the text the XML parser would be given.
        if (declaresDtd (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) promised)))
            return refuse (noun, file, "declares a DTD or entities, which are not read");
    }

    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) size);

    // Accepts only the shape "save" writes: a VST3PluginState root with an IComponent child.
    // Unparseable data comes back null and is refused here too.
    if (xml == nullptr || ! xml->hasTagName ("VST3PluginState") || xml->getChildByName ("IComponent") == nullptr)
        return refuse (noun, file, "not a plug-in state written by \"tessorix-host save\"");

    return true;
}

/** Reads a plug-in state document given as XML text (a preset file, for example) and checks that
    it is well-formed UTF-8 XML without a DTD, as the plug-in reads it (a leading byte-order mark
    allowed); `data` keeps the file's own bytes, which are what the plug-in gets.
*/
bool readStateXml (const juce::File& file, juce::MemoryBlock& data)
{
    constexpr const char* noun = "state XML file";

    // Preset XML is capped at 16 MiB.
    if (! readInputFile (noun, file, 16 * 1024 * 1024, data))
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const auto size = data.getSize();

    // A UTF-16 byte-order mark in either byte order is reported on its own, for a clearer message
    // than "not XML text".
    if (size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
        return refuse (noun, file, "UTF-16 text; the plug-in reads XML documents in UTF-8");

    const auto* utf8 = static_cast<const char*> (data.getData());

    // A zero byte anywhere rules the file out, and so does any invalid UTF-8 sequence across the
    // whole size.
    if (std::memchr (utf8, 0, size) != nullptr || ! juce::CharPointer_UTF8::isValidString (utf8, (int) size))
        return refuse (noun, file, "not XML text");

    auto text = juce::String::fromUTF8 (utf8, (int) size);

    // A UTF-8 byte-order mark decodes to U+FEFF. It is dropped only from this checking copy;
    // `data` still holds it.
    if (text.startsWithChar ((juce::juce_wchar) 0xfeff))
        text = text.substring (1);

    // The DTD check runs before parsing, because XmlDocument would expand any entities it finds.
    if (declaresDtd (text))
        return refuse (noun, file, "declares a DTD or entities, which are not read");

    juce::XmlDocument document (text);

    // Both conditions are checked: a document can yield no element, or yield one while recording a
    // parse error.
    if (document.getDocumentElement() == nullptr || document.getLastParseError().isNotEmpty())
        return refuse (noun, file, "not well-formed XML"
                                       + (document.getLastParseError().isNotEmpty() ? ": " + document.getLastParseError()
                                                                                   : juce::String()));

    return true;
}

/** JUCE's wrapper for XML state around the text's own bytes, as AudioProcessor::copyXmlToBinary
    writes it (magic number, length, text, a terminating zero). The text is not parsed and written
    again: JUCE's one-line writer crashes on text before an element that has children.
*/
juce::MemoryBlock wrapXmlState (const juce::MemoryBlock& text)
{
    // The inner scope ends the stream, whose destructor settles the final size of `wrapped` before
    // it is returned.
    juce::MemoryBlock wrapped;
    {
        juce::MemoryOutputStream out (wrapped, false);
        // writeInt writes little-endian, which matches the littleEndianInt reads in readHostState.
        out.writeInt (0x21324356);
        // The length counts only the text; the terminating zero follows it and is not counted.
        out.writeInt ((int) text.getSize());
        out.write (text.getData(), text.getSize());
        out.writeByte (0);
    }
    return wrapped;
}

/** Reads a Standard MIDI File into one sequence with time stamps in seconds. */
bool loadMidiFile (const juce::File& file, juce::MidiMessageSequence& out)
{
    constexpr const char* noun = "MIDI file";
    juce::MemoryBlock data;

    if (! readInputFile (noun, file, 64 * 1024 * 1024, data))
        return false;

    // The stream reads `data` in place, so `data` must outlive it, which it does within this
    // function.
    juce::MemoryInputStream stream (data, false);
    juce::MidiFile midi;

    if (! midi.readFrom (stream))
    {
        // Up to four leading bytes choose the message: files starting "MThd" or "RIFF" count as
        // damaged MIDI, anything else as not MIDI at all.
        const auto head = juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) juce::jmin ((size_t) 4, data.getSize()));
        return refuse (noun, file, head == "MThd" || head == "RIFF"
                                       ? "damaged: a chunk is cut short or the chunk sizes do not match the file"
                                       : "not a Standard MIDI File (it does not begin with MThd)");
    }

    // Zero ticks per quarter note gives no way to turn ticks into seconds, so the file is refused
    // before conversion.
    if (midi.getTimeFormat() == 0)
        return refuse (noun, file, "damaged: its header gives 0 ticks per quarter note");

    midi.convertTimestampTicksToSeconds();

    // Times are already in seconds, so every track is merged at offset 0 into one sequence.
    for (int t = 0; t < midi.getNumTracks(); ++t)
        out.addSequence (*midi.getTrack (t), 0.0);

    // Note-ons are paired with their note-offs after the merge, and the sort then orders events by
    // time across the former tracks.
    out.updateMatchedPairs();
    out.sort();

    bool hasNotes = false;
    for (const auto* event : out)
        hasNotes = hasNotes || event->message.isNoteOn();

    if (! hasNotes)
        return refuse (noun, file, "holds no notes");

    // render derives its length and sample positions from these times, so a non-finite end or a
    // negative start is refused.
    if (! std::isfinite (out.getEndTime()) || out.getStartTime() < 0.0)
        return refuse (noun, file, "damaged: its event times are out of range");

    return true;
}

std::unique_ptr<juce::AudioPluginInstance> createInstance (const RunOptions& options)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    // Fills `types` with every plug-in the bundle's factory describes; only the first is used
    // below.
    format.findAllTypesForFile (types, options.bundle.getFullPathName());

    if (types.isEmpty())
    {
        refuse ("bundle", options.bundle, "the module's factory offers no plug-in (its ModuleEntry failed, or it has no audio-module class)");
        return {};
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], options.sampleRate, options.blockSize, error);

    if (instance == nullptr)
        refuse ("bundle", options.bundle, "cannot create an instance: " + error);

    return instance;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& key)
{
    const auto& params = instance.getParameters();

    // An all-digit key is an index: with 10 parameters, "3" gives parameters[3] and "12" gives
    // null. Any other key must equal a parameter's name exactly.
    if (key.containsOnly ("0123456789"))
        return juce::isPositiveAndBelow (key.getIntValue(), params.size()) ? params[key.getIntValue()] : nullptr;

    for (auto* p : params)
        if (p->getName (1024) == key)
            return p;

    return nullptr;
}

/** Hands one empty block to the plug-in so that queued parameter changes reach its processor. */
void flushParameterChanges (juce::AudioPluginInstance& instance, int blockSize)
{
    // Uses at least two channels, matching the stereo layout prepareInstance sets, or more if the
    // plug-in reports more outputs.
    juce::AudioBuffer<float> buffer (juce::jmax (2, instance.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    buffer.clear();
    instance.processBlock (buffer, midi);
}

/** Creates, prepares and configures an instance: state first, then parameter sets, then bypass.
    The state files are read before the module is instantiated, so that a bad file is reported
    without the plug-in's start-up in between.
*/
} // namespace

std::unique_ptr<juce::AudioPluginInstance> prepareInstance (const RunOptions& options)
{
    juce::MemoryBlock state, xmlState;

    // Both state files are read and checked here, before createInstance loads the module.
    if (options.stateIn != juce::File() && ! readHostState (options.stateIn, state))
        return {};

    if (options.stateXmlIn != juce::File())
    {
        juce::MemoryBlock text;
        if (! readStateXml (options.stateXmlIn, text))
            return {};

        // The plug-in's own state (its document in JUCE's XML state wrapper), handed over as the
        // component state inside the hosting side's VST3PluginState document.
        const auto componentState = wrapXmlState (text);
        juce::XmlElement head ("VST3PluginState");
        // Builds the same structure readHostState requires: the wrapped text, base64-encoded, as
        // the IComponent child.
        head.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());
        // Produces the same binary wrapper that "save" files carry, so both inputs reach
        // setStateInformation in one format.
        juce::AudioProcessor::copyXmlToBinary (head, xmlState);
    }

    auto instance = createInstance (options);
    if (instance == nullptr)
        return {};

    // Sets the layout to no inputs and two outputs and prepares the instance, all before any state
    // or parameter is applied.
    instance->enableAllBuses();
    instance->setPlayConfigDetails (0, 2, options.sampleRate, options.blockSize);
    instance->prepareToPlay (options.sampleRate, options.blockSize);

    if (! state.isEmpty())
        instance->setStateInformation (state.getData(), (int) state.getSize());

    // When both files are given, the host state is applied first and the XML state second.
    if (! xmlState.isEmpty())
        instance->setStateInformation (xmlState.getData(), (int) xmlState.getSize());

    for (const auto& key : options.parameterSets.getAllKeys())
    {
        auto* param = findParameter (*instance, key);
        if (param == nullptr)
        {
            std::cerr << "tessorix-host: the plug-in has no parameter \"" << key << "\" (give a name as \"params\" lists it, or an index)\n";
            return {};
        }
        // The set value goes through getFloatValue as a normalised 0 ... 1 parameter value; "0.5"
        // sets the midpoint.
        param->setValueNotifyingHost (options.parameterSets[key].getFloatValue());
    }

    if (options.bypass)
    {
        if (auto* bypass = instance->getBypassParameter())
        {
            // 1.0 is the bypassed end of the normalised range.
            bypass->setValueNotifyingHost (1.0f);
        }
        else
        {
            std::cerr << "tessorix-host: the plug-in has no bypass parameter\n";
            return {};
        }
    }

    // Runs after all sets so that one empty block carries every queued change to the processor
    // before the caller uses the instance.
    flushParameterChanges (*instance, options.blockSize);
    return instance;
}

namespace
{

Steinberg::Vst::IComponent* getComponent (juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        // Only a VST3 client calls this, so the function returns null for any other kind of
        // instance.
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    instance.getExtensions (visitor);
    return visitor.component;
}

juce::String fromString128 (const Steinberg::Vst::String128 text)
{
    // String128 is zero-terminated UTF-16, which is read here up to its terminator.
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

void printRawBuses (Steinberg::Vst::IComponent& component)
{
    using namespace Steinberg::Vst;

    // Prints all four combinations: audio and event buses, each for input and output.
    for (auto type : { kAudio, kEvent })
    {
        for (auto direction : { kInput, kOutput })
        {
            const auto count = component.getBusCount (type, direction);
            const char* typeName = type == kAudio ? "audio" : "event";
            const char* dirName = direction == kInput ? "input" : "output";
            std::cout << typeName << " " << dirName << " buses: " << count << "\n";

            for (Steinberg::int32 i = 0; i < count; ++i)
            {
                // Zero-initialised, so a failed getBusInfo prints an empty name and 0 channels.
                BusInfo info {};
                component.getBusInfo (type, direction, i, info);
                std::cout << typeName << " " << dirName << " bus " << i << ": \"" << fromString128 (info.name)
                          << "\" channels " << info.channelCount << "\n";
            }
        }
    }
}

void printUnitsAndProgramLists (Steinberg::Vst::IComponent& component)
{
    using namespace Steinberg::Vst;

    IUnitInfo* unitInfo = nullptr;
    // A successful queryInterface hands over a reference, which is released at the end.
    if (component.queryInterface (IUnitInfo::iid, reinterpret_cast<void**> (&unitInfo)) != Steinberg::kResultOk
        || unitInfo == nullptr)
    {
        std::cout << "units: unavailable\n";
        return;
    }

    const auto numUnits = unitInfo->getUnitCount();
    std::cout << "units: " << numUnits << "\n";
    for (Steinberg::int32 i = 0; i < numUnits; ++i)
    {
        UnitInfo info {};
        unitInfo->getUnitInfo (i, info);
        std::cout << "unit " << info.id << " parent " << info.parentUnitId << ": \"" << fromString128 (info.name) << "\"\n";
    }

    const auto numLists = unitInfo->getProgramListCount();
    std::cout << "program lists: " << numLists << "\n";
    for (Steinberg::int32 i = 0; i < numLists; ++i)
    {
        ProgramListInfo info {};
        unitInfo->getProgramListInfo (i, info);
        std::cout << "program list " << i << ": \"" << fromString128 (info.name) << "\" programs " << info.programCount << "\n";

        for (Steinberg::int32 p = 0; p < info.programCount; ++p)
        {
            String128 name {};
            // Program names are looked up by the list's own id, not by its position i.
            unitInfo->getProgramName (info.id, p, name);
            std::cout << "program list " << i << " program " << p << ": \"" << fromString128 (name) << "\"\n";
        }
    }

    unitInfo->release();
}

} // namespace

// The last note-off falls at 1.8 + 5 * 0.25 + 0.22 = 3.27 s, so the phrase's end time is 3.27 s.
juce::MidiMessageSequence builtInPhrase()
{
    // A short phrase: a bass note, a chord on top, a melody line, all released before the end.
    // Velocities stay moderate: the voices sum without a master limiter.
    juce::MidiMessageSequence seq;
    auto note = [&seq] (int number, double start, double length, float velocity)
    {
        seq.addEvent (juce::MidiMessage::noteOn (1, number, velocity), start);
        seq.addEvent (juce::MidiMessage::noteOff (1, number), start + length);
    };

    note (36, 0.0, 1.6, 0.6f);
    for (int n : { 60, 64, 67 })
        note (n, 0.1, 1.4, 0.45f);
    int melody[] = { 72, 74, 76, 79, 76, 74 };
    for (int i = 0; i < 6; ++i)
        note (melody[i], 1.8 + i * 0.25, 0.22, 0.55f);
    note (43, 1.8, 1.2, 0.5f);

    // Pairs each note-on with its note-off, then orders the events by time, since they were added
    // note by note.
    seq.updateMatchedPairs();
    seq.sort();
    return seq;
}

namespace
{

double threadCpuSeconds()
{
    timespec ts {};
    // Measures CPU time of the calling thread only, so work done on other threads is not counted.
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
}
} // namespace

int printInstanceInfo (const RunOptions& options)
{
    auto instance = prepareInstance (options);
    if (instance == nullptr)
        return 1;

    const auto desc = instance->getPluginDescription();
    std::cout << "name: " << desc.name << "\n"
              << "vendor: " << desc.manufacturerName << "\n"
              << "version: " << desc.version << "\n"
              << "category: " << desc.category << "\n"
              << "is instrument: " << (desc.isInstrument ? "yes" : "no") << "\n"
              << "accepts midi: " << (instance->acceptsMidi() ? "yes" : "no") << "\n"
              << "produces midi: " << (instance->producesMidi() ? "yes" : "no") << "\n";

    if (auto* component = getComponent (*instance))
    {
        printRawBuses (*component);
        printUnitsAndProgramLists (*component);
    }

    std::cout << "programs: " << instance->getNumPrograms() << "\n";
    for (int i = 0; i < instance->getNumPrograms(); ++i)
        std::cout << "program " << i << ": \"" << instance->getProgramName (i) << "\"\n";

    std::cout << "latency samples: " << instance->getLatencySamples() << "\n"
              << "tail seconds: " << instance->getTailLengthSeconds() << "\n";

    const auto& params = instance->getParameters();
    int automatable = 0;
    for (auto* p : params)
        automatable += p->isAutomatable() ? 1 : 0;

    std::cout << "parameters: " << params.size() << "\n"
              << "automatable parameters: " << automatable << "\n";

    for (auto* p : params)
    {
        const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        std::cout << "parameter " << p->getParameterIndex() << "\t" << (hosted != nullptr ? hosted->getParameterID() : juce::String())
                  << "\t" << p->getName (1024) << "\t" << (p->isAutomatable() ? "automatable" : "fixed")
                  << "\t" << p->getValue() << "\n";
    }

    instance->releaseResources();
    return 0;
}

int render (const RunOptions& options)
{
    juce::MidiMessageSequence sequence;
    const bool fromFile = options.midiFile != juce::File();

    if (fromFile)
    {
        if (! loadMidiFile (options.midiFile, sequence))
            return 1;
    }
    else
    {
        sequence = builtInPhrase();
    }

    // Without --seconds the render runs to the MIDI's end (its last event, end of track included)
    // and then for as long as the plug-in says its sound rings on.
    const auto musicEnd = sequence.getEndTime();
    const auto source = juce::String (fromFile ? "the MIDI file's " : "the built-in phrase's ")
                        + juce::String (musicEnd, 2) + " s";

    auto instance = prepareInstance (options);
    if (instance == nullptr)
        return 1;

    auto tail = instance->getTailLengthSeconds();
    // A non-finite tail becomes maxTailSeconds, and a finite one is clamped to 0 ...
    // maxTailSeconds, so a negative tail becomes 0.
    tail = std::isfinite (tail) ? juce::jlimit (0.0, maxTailSeconds, tail) : maxTailSeconds;
    // Without --seconds, the built-in phrase with a 2 s tail gives 3.27 + 2 = 5.27 s.
    const auto seconds = options.seconds.value_or (musicEnd + tail);

    if (seconds > maxRenderSeconds)
    {
        refuse ("MIDI file", options.midiFile, "lasts " + juce::String (musicEnd, 1) + " s, and a render at most "
                                                   + juce::String ((int) maxRenderSeconds) + " s; give --seconds");
        return 1;
    }

    if (options.seconds.has_value())
    {
        std::cout << "length: " << seconds << " s (--seconds)\n";
        if (seconds < musicEnd)
            std::cout << "note: the render ends before " << source << " are over\n";
    }
    else
    {
        std::cout << "length: " << juce::String (seconds, 2) << " s (" << source << " and the plug-in's tail of "
                  << tail << " s)\n";
    }

    // Rounded to whole samples: 5.27 s at 48000 Hz is 252960 samples.
    const auto totalSamples = (juce::int64) std::llround (seconds * options.sampleRate);

    // Each stereo frame takes 2 * 4 bytes of float data; that product is what must fit under the
    // WAV limit.
    if (totalSamples * 2 * (juce::int64) sizeof (float) > tools::FloatWavWriter::maxDataBytes)
    {
        refuse ("output file", options.output, "would pass the 4 GiB that a WAV file can hold");
        return 1;
    }

    tools::FloatWavWriter writer (options.output, options.sampleRate, 2);

    if (! writer.isOpen())
    {
        refuse ("output file", options.output, "cannot be created");
        return 1;
    }

    const int channels = juce::jmax (2, instance->getTotalNumOutputChannels());
    juce::AudioBuffer<float> block (channels, options.blockSize);
    juce::MidiBuffer midi;

    double cpuSeconds = 0.0;
    float peak = 0.0f;
    int nextEvent = 0;
    const auto startMs = juce::Time::getMillisecondCounterHiRes();

    for (juce::int64 start = 0; start < totalSamples; start += options.blockSize)
    {
        // The final block is shorter: 252960 samples in blocks of 512 make 494 full blocks and one
        // of 32.
        const int numSamples = (int) juce::jmin ((juce::int64) options.blockSize, totalSamples - start);
        midi.clear();

        // `nextEvent` persists across blocks, so each event is handed over exactly once, in the
        // block that contains its rounded sample position.
        while (nextEvent < sequence.getNumEvents())
        {
            const auto& message = sequence.getEventPointer (nextEvent)->message;
            const auto samplePos = (juce::int64) std::llround (message.getTimeStamp() * options.sampleRate);
            if (samplePos >= start + numSamples)
                break;
            // Meta events such as tempo and end of track still advance `nextEvent` but never reach
            // the plug-in.
            if (! message.isMetaEvent())
                midi.addEvent (message, (int) juce::jmax ((juce::int64) 0, samplePos - start));
            ++nextEvent;
        }

        // Avoids reallocating, so the shorter final block reuses the existing storage.
        block.setSize (channels, numSamples, false, false, true);
        block.clear();

        const auto before = threadCpuSeconds();
        instance->processBlock (block, midi);
        cpuSeconds += threadCpuSeconds() - before;

        // Only the first two channels go to the file and into the peak.
        const float* stereo[] = { block.getReadPointer (0), block.getReadPointer (1) };
        peak = juce::jmax (peak, block.getMagnitude (0, 0, numSamples), block.getMagnitude (1, 0, numSamples));

        if (! writer.write (stereo, numSamples))
        {
            refuse ("output file", options.output, "cannot be written");
            return 1;
        }

        if (options.realtime)
        {
            // The deadline is measured from the start of the whole render rather than from the
            // previous block, so oversleeping on one block does not add up over the render.
            const auto dueMs = startMs + 1000.0 * (double) (start + numSamples) / options.sampleRate;
            const auto waitMs = dueMs - juce::Time::getMillisecondCounterHiRes();

            // The wait is truncated to whole milliseconds.
            if (waitMs > 0.0)
                juce::Thread::sleep ((int) waitMs);
        }
    }

    instance->releaseResources();

    // The data is complete only after finish succeeds; a failure here is reported like a write
    // error.
    if (! writer.finish())
    {
        refuse ("output file", options.output, "cannot be written");
        return 1;
    }

    std::cout << "rendered: " << totalSamples << " samples at " << options.sampleRate << " Hz to "
              << options.output.getFullPathName() << "\n"
              << "peak: " << peak << "\n";

    if (options.timeIt && seconds > 0.0)
        std::cout << "cpu: " << juce::String (100.0 * cpuSeconds / seconds, 3) << " % of one core\n";

    return 0;
}

int saveState (const RunOptions& options)
{
    auto instance = prepareInstance (options);
    if (instance == nullptr)
        return 1;

    juce::MemoryBlock state;
    // The instance is fully prepared, so the saved state includes any --state, parameter and
    // bypass settings; readHostState accepts this output.
    instance->getStateInformation (state);
    instance->releaseResources();

    if (! options.output.replaceWithData (state.getData(), state.getSize()))
    {
        refuse ("output file", options.output, "cannot be written");
        return 1;
    }

    std::cout << "saved: " << state.getSize() << " bytes to " << options.output.getFullPathName() << "\n";
    return 0;
}

int dumpParameters (const RunOptions& options)
{
    auto instance = prepareInstance (options);
    if (instance == nullptr)
        return 1;

    for (auto* p : instance->getParameters())
        std::cout << p->getParameterIndex() << "\t" << p->getName (1024) << "\t"
                  << juce::String (p->getValue(), 6) << "\n";

    instance->releaseResources();
    return 0;
}

namespace
{
    /** This process's resident size in bytes (the second field of /proc/self/statm, in pages). */
    juce::int64 residentBytes()
    {
        const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), false);
        // The second field is resident pages: 25000 pages of 4096 bytes give 102400000 bytes. When
        // the file has fewer than two fields, the result is 0.
        return fields.size() > 1 ? fields[1].getLargeIntValue() * (juce::int64) sysconf (_SC_PAGESIZE) : 0;
    }
}

int measureMemory (const RunOptions& options)
{
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    juce::int64 afterFirst = 0;

    for (int i = 0; i < instancesForMemory; ++i)
    {
        auto instance = prepareInstance (options);
        if (instance == nullptr)
            return 1;

        // A chord for a second, so that what playing touches is resident too.
        juce::AudioBuffer<float> block (juce::jmax (2, instance->getTotalNumOutputChannels()), options.blockSize);
        juce::MidiBuffer midi;

        // Renders about one second of blocks; the sample rate is truncated to an int for the
        // count.
        for (int done = 0; done < (int) options.sampleRate; done += options.blockSize)
        {
            midi.clear();

            // The chord starts at sample 0 of the first block and is never released, so it sounds
            // through the whole second.
            if (done == 0)
                for (const int note : { 48, 52, 55, 59, 60, 64, 67, 71 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);

            block.clear();
            instance->processBlock (block, midi);
        }

        // Every instance is kept alive until the end so that the resident size grows with each
        // one.
        instances.push_back (std::move (instance));

        // Sampled after the first instance has played, which is the baseline for the per-instance
        // figure.
        if (i == 0)
            afterFirst = residentBytes();
    }

    const auto afterAll = residentBytes();
    const auto mib = [] (juce::int64 bytes) { return juce::String ((double) bytes / (1024.0 * 1024.0), 1) + " MiB"; };
    // The per-instance figure spreads the growth after the first instance evenly over the
    // remaining instancesForMemory - 1 instances.
    std::cout << "resident with 1 instance: " << mib (afterFirst) << "\n"
              << "resident with " << instancesForMemory << " instances: " << mib (afterAll) << "\n"
              << "each further instance: " << mib ((afterAll - afterFirst) / (instancesForMemory - 1)) << "\n";

    for (auto& instance : instances)
        instance->releaseResources();

    return 0;
}

} // namespace host
