// Hosting through JUCE's VST3 client side: the same path a JUCE-based DAW takes.

#include "HostCommands.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <ctime>

namespace host
{
namespace
{
std::unique_ptr<juce::AudioPluginInstance> createInstance (const RunOptions& options)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, options.bundlePath);

    if (types.isEmpty())
    {
        std::cerr << "no VST3 plug-in found in " << options.bundlePath << "\n";
        return {};
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], options.sampleRate, options.blockSize, error);

    if (instance == nullptr)
        std::cerr << "cannot create an instance: " << error << "\n";

    return instance;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& key)
{
    const auto& params = instance.getParameters();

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
    juce::AudioBuffer<float> buffer (juce::jmax (2, instance.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    buffer.clear();
    instance.processBlock (buffer, midi);
}

/** Creates, prepares and configures an instance: state first, then parameter sets, then bypass. */
std::unique_ptr<juce::AudioPluginInstance> prepareInstance (const RunOptions& options)
{
    auto instance = createInstance (options);
    if (instance == nullptr)
        return {};

    instance->enableAllBuses();
    instance->setPlayConfigDetails (0, 2, options.sampleRate, options.blockSize);
    instance->prepareToPlay (options.sampleRate, options.blockSize);

    if (options.stateIn != juce::File())
    {
        juce::MemoryBlock state;
        if (! options.stateIn.loadFileAsData (state))
        {
            std::cerr << "cannot read state " << options.stateIn.getFullPathName() << "\n";
            return {};
        }
        instance->setStateInformation (state.getData(), (int) state.getSize());
    }

    if (options.stateXmlIn != juce::File())
    {
        const auto xml = juce::parseXML (options.stateXmlIn);
        if (xml == nullptr)
        {
            std::cerr << "cannot read state XML " << options.stateXmlIn.getFullPathName() << "\n";
            return {};
        }
        // The plug-in's own state (its document in JUCE's XML state wrapper), handed over as the
        // component state inside the hosting side's VST3PluginState document.
        juce::MemoryBlock componentState, state;
        juce::AudioProcessor::copyXmlToBinary (*xml, componentState);
        juce::XmlElement head ("VST3PluginState");
        head.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary (head, state);
        instance->setStateInformation (state.getData(), (int) state.getSize());
    }

    for (const auto& key : options.parameterSets.getAllKeys())
    {
        auto* param = findParameter (*instance, key);
        if (param == nullptr)
        {
            std::cerr << "no parameter " << key << "\n";
            return {};
        }
        param->setValueNotifyingHost (options.parameterSets[key].getFloatValue());
    }

    if (options.bypass)
    {
        if (auto* bypass = instance->getBypassParameter())
            bypass->setValueNotifyingHost (1.0f);
        else
            std::cerr << "the plug-in has no bypass parameter\n";
    }

    flushParameterChanges (*instance, options.blockSize);
    return instance;
}

Steinberg::Vst::IComponent* getComponent (juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    instance.getExtensions (visitor);
    return visitor.component;
}

juce::String fromString128 (const Steinberg::Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

void printRawBuses (Steinberg::Vst::IComponent& component)
{
    using namespace Steinberg::Vst;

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
            unitInfo->getProgramName (info.id, p, name);
            std::cout << "program list " << i << " program " << p << ": \"" << fromString128 (name) << "\"\n";
        }
    }

    unitInfo->release();
}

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

    seq.updateMatchedPairs();
    seq.sort();
    return seq;
}

bool loadMidiFile (const juce::File& file, juce::MidiMessageSequence& out)
{
    juce::FileInputStream stream (file);
    juce::MidiFile midi;
    if (! stream.openedOk() || ! midi.readFrom (stream))
        return false;

    midi.convertTimestampTicksToSeconds();
    for (int t = 0; t < midi.getNumTracks(); ++t)
        out.addSequence (*midi.getTrack (t), 0.0);

    out.updateMatchedPairs();
    out.sort();
    return true;
}

double threadCpuSeconds()
{
    timespec ts {};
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

int render (const RunOptions& options, const juce::File& outWav)
{
    juce::MidiMessageSequence sequence;
    if (options.midiFile != juce::File())
    {
        if (! loadMidiFile (options.midiFile, sequence))
        {
            std::cerr << "cannot read MIDI file " << options.midiFile.getFullPathName() << "\n";
            return 1;
        }
    }
    else
    {
        sequence = builtInPhrase();
    }

    auto instance = prepareInstance (options);
    if (instance == nullptr)
        return 1;

    const auto totalSamples = (juce::int64) std::llround (options.seconds * options.sampleRate);
    const int channels = juce::jmax (2, instance->getTotalNumOutputChannels());
    juce::AudioBuffer<float> output (2, (int) totalSamples);
    juce::AudioBuffer<float> block (channels, options.blockSize);
    juce::MidiBuffer midi;

    double cpuSeconds = 0.0;
    int nextEvent = 0;

    for (juce::int64 start = 0; start < totalSamples; start += options.blockSize)
    {
        const int numSamples = (int) juce::jmin ((juce::int64) options.blockSize, totalSamples - start);
        midi.clear();

        while (nextEvent < sequence.getNumEvents())
        {
            const auto& message = sequence.getEventPointer (nextEvent)->message;
            const auto samplePos = (juce::int64) std::llround (message.getTimeStamp() * options.sampleRate);
            if (samplePos >= start + numSamples)
                break;
            if (! message.isMetaEvent())
                midi.addEvent (message, (int) juce::jmax ((juce::int64) 0, samplePos - start));
            ++nextEvent;
        }

        block.setSize (channels, numSamples, false, false, true);
        block.clear();

        const auto before = threadCpuSeconds();
        instance->processBlock (block, midi);
        cpuSeconds += threadCpuSeconds() - before;

        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, (int) start, block, juce::jmin (ch, block.getNumChannels() - 1), 0, numSamples);
    }

    instance->releaseResources();

    outWav.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (outWav),
                                                                          options.sampleRate, 2, 32, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (output, 0, output.getNumSamples()))
    {
        std::cerr << "cannot write " << outWav.getFullPathName() << "\n";
        return 1;
    }
    writer.reset();

    std::cout << "rendered " << totalSamples << " samples at " << options.sampleRate << " Hz to "
              << outWav.getFullPathName() << "\n"
              << "peak: " << juce::jmax (output.getMagnitude (0, 0, output.getNumSamples()),
                                         output.getMagnitude (1, 0, output.getNumSamples())) << "\n";

    if (options.timeIt && options.seconds > 0.0)
        std::cout << "cpu seconds per audio second: " << cpuSeconds / options.seconds << "\n";

    return 0;
}

int saveState (const RunOptions& options, const juce::File& outState)
{
    auto instance = prepareInstance (options);
    if (instance == nullptr)
        return 1;

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    instance->releaseResources();

    if (! outState.replaceWithData (state.getData(), state.getSize()))
    {
        std::cerr << "cannot write " << outState.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "saved " << state.getSize() << " bytes to " << outState.getFullPathName() << "\n";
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
} // namespace host
