#include "TessorixProcessor.h"

#include "CrashReport.h"
#include "LogFile.h"
#include "MessageThread.h"
#include "ParameterLayout.h"
#include "dsp/FMVoice.h"

namespace
{
constexpr int dirtySuppressionMs = 300;
constexpr int numVoices = 8;
} // namespace

//==============================================================================
TessorixProcessor::TessorixProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, &undoManager, juce::Identifier ("TessorixState"), buildParameterLayout())
{
    scheduleDelayedCall = [] (int ms, std::function<void()> f) { juce::Timer::callAfterDelay (ms, std::move (f)); };

    // Harmonic tables, LFO curves, effects and the volume shaper are members with their own
    // initial state; the scope buffers start zeroed.

    // TODO(presets): the cloud preset manager is created here once the online services exist.

    installCrashHandler();
    LogFile::instance().write (LogFile::info, "TessorixProcessor constructed");

    cacheParameterPointers();
    voiceParameters.mod1Table = &harmonicTables[0];
    voiceParameters.mod2Table = &harmonicTables[1];
    voiceParameters.carTable = &harmonicTables[2];

    // One sound that every voice plays, eight voices that share the voice parameter block.
    synth.addSound (new bb::FMSound());

    for (int i = 0; i < numVoices; ++i)
        synth.addVoice (new bb::FMVoice (voiceParameters));

    synth.setNoteStealingEnabled (true);

    registerParameterListeners();
    pushCurveArraysToParameters();
    rebuildLfoCurvesFromWaveParameters();

    // Flush the parameter values into the state tree, then start with an empty undo history.
    parameters.copyState();
    undoManager.clearUndoHistory();

    // Start on the first factory preset of category "Init"; nothing is playing yet, so the reset
    // that the load requested is dropped. The scan also reads the favourites.
    scanPresets();

    for (int i = 0; i < (int) presetList.size(); ++i)
    {
        if (presetList[(size_t) i].isFactory && presetList[(size_t) i].category == "Init")
        {
            loadPresetByIndex (i);
            break;
        }
    }

    resetRequested.store (0);
}

TessorixProcessor::~TessorixProcessor()
{
    bb::withMessageThreadExcluded ([this]
    {
        cancelPendingUpdate();

        removeParameterListeners();

        // Delayed dirty clears that fire from now on find no processor.
        masterReference.clear();
    });
}

//==============================================================================
juce::AudioProcessorEditor* TessorixProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

const juce::String TessorixProcessor::getProgramName (int)
{
    if (auto name = getDisplayName(); name.isNotEmpty())
        return name;

    // The return value is copied before the lock is released.
    const juce::SpinLock::ScopedLockType lock (presetListLock);

    if (isUserPreset && userPresetName.isNotEmpty())
        return userPresetName;

    if (presetIndex >= 0 && presetIndex < (int) presetList.size())
        return presetList[(size_t) presetIndex].name;

    return "Init";
}

void TessorixProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    midi.clear();
}

//==============================================================================
void TessorixProcessor::setStatusMessage (const juce::String& text)
{
    const juce::SpinLock::ScopedLockType lock (statusLock);
    statusMessage = text;
}

juce::String TessorixProcessor::takeStatusMessage()
{
    juce::String text;
    {
        const juce::SpinLock::ScopedLockType lock (statusLock);
        std::swap (text, statusMessage);
    }
    return text;
}

void TessorixProcessor::setDisplayName (const juce::String& name)
{
    const juce::SpinLock::ScopedLockType lock (presetNameLock);
    displayName = name;
}

juce::String TessorixProcessor::getDisplayName() const
{
    const juce::SpinLock::ScopedLockType lock (presetNameLock);
    return displayName;
}

void TessorixProcessor::suppressDirtyAfterLoad()
{
    presetDirty.store (0);
    dirtySuppressed.store (1);
    const auto n = ++changeCounter;

    scheduleDelayedCall (dirtySuppressionMs, [weak = juce::WeakReference<TessorixProcessor> (this), n]
    {
        if (auto* self = weak.get(); self != nullptr && self->changeCounter.load() == n)
        {
            self->dirtySuppressed.store (0);
            self->presetDirty.store (0);
        }
    });
}

void TessorixProcessor::markEdited()
{
    ++changeCounter;
    dirtySuppressed.store (0);
    presetDirty.store (1);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TessorixProcessor();
}
