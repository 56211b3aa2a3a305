#include "TessorixProcessor.h"

#include "CrashReport.h"
#include "LogFile.h"
#include "MessageThread.h"
#include "ParameterLayout.h"
#include "dsp/FMVoice.h"
#include "editor/TessorixEditor.h"
#include "online/CloudPresetManager.h"
#include "online/OnlineTestHooks.h"

namespace
{
constexpr int dirtySuppressionMs = 300;
constexpr int numVoices = 8;

/** The preset library's saves and deletions, passed on to the cloud preset manager. */
class CloudPresetSyncHooks final : public PresetSyncHooks
{
public:
    explicit CloudPresetSyncHooks (CloudPresetManager& m) : manager (m) {}

    void uploadAfterSave (const juce::String& uuid) override    { manager.uploadAfterSave (uuid); }
    void recordDeletion (const juce::String& uuid) override     { manager.recordDeletion (uuid); }
    juce::String getAccountUserName() override                  { return manager.getAccountUserName(); }

private:
    CloudPresetManager& manager;
};
} // namespace

//==============================================================================
TessorixProcessor::TessorixProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, &undoManager, juce::Identifier ("TessorixState"), buildParameterLayout())
{
    scheduleDelayedCall = [] (int ms, std::function<void()> f) { juce::Timer::callAfterDelay (ms, std::move (f)); };

    // Harmonic tables, LFO curves, effects and the volume shaper are members with their own
    // initial state; the scope buffers start zeroed.

    cloudPresetManager = std::make_unique<CloudPresetManager> (OnlineConfig::defaults(), CloudSyncGate::instance(),
                                                               [this] { scanPresets(); });
    setPresetSyncHooks (std::make_unique<CloudPresetSyncHooks> (*cloudPresetManager));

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

    cloudPresetManager->startSync (false);
    bb::runOnlineTestHooks (*cloudPresetManager);
}

TessorixProcessor::~TessorixProcessor()
{
    // The cloud work stops first: from here on no posted result reaches this processor.
    setPresetSyncHooks (nullptr);
    cloudPresetManager.reset();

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
    return new TessorixEditor (*this);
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
