#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "EngineParameterRefs.h"
#include "VoiceParameterBlock.h"
#include "dsp/DattorroPlate.h"
#include "dsp/FMSynthesiser.h"
#include "dsp/HarmonicTable.h"
#include "dsp/LfoCurve.h"
#include "dsp/LiquidEffect.h"
#include "dsp/RubberEffect.h"
#include "dsp/ScopeRingBuffer.h"
#include "dsp/StereoDelay.h"
#include "dsp/VolumeShaper.h"
#include "presets/PresetSyncHooks.h"
#include "presets/PresetTypes.h"

#include <array>
#include <memory>

#include <atomic>
#include <functional>

class CloudPresetManager;

/**
    The plug-in's audio processor: one per plug-in instance.

    It owns the parameter state and its undo history, the engine (voices, LFO curves, effects,
    volume shaper, harmonic tables, scope buffers), the preset library state, and the small set of
    flags, counters and strings through which the editor, the preset library and the audio thread
    talk to each other without locks.

    Request flags are raised with plain stores on the message thread and taken on the audio thread
    by an atomic exchange, so a request raised twice before a block is served once.
*/
class TessorixProcessor : public juce::AudioProcessor,
                          private juce::AsyncUpdater
{
public:
    TessorixProcessor();
    ~TessorixProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Tessorix"; }

    /** Stereo or mono output, nothing else (a mono output gets the left channel, without the
        stereo effects). */
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override { return 12.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    /** Replaces the pending user message (an empty text clears it). Any thread but the audio thread. */
    void setStatusMessage (const juce::String& text);

    /** Moves the pending user message out, leaving it empty. */
    juce::String takeStatusMessage();

    /** Sets the name shown instead of the preset's own (for example "Random"). */
    void setDisplayName (const juce::String& name);
    juce::String getDisplayName() const;

    /** After a load or save: clears the dirty mark and suppresses it for the next 300 ms. */
    void suppressDirtyAfterLoad();

    /** After Randomize or Mutate: marks the sound as changed at once and ends any suppression. */
    void markEdited();

    //==============================================================================
    // Preset library (message thread only).

    /** Rebuilds presetList (factory presets, then the user's files sorted by file name ignoring
        case) and re-finds presetIndex; then re-reads the favourites, which other instances may
        have changed. The factory part is read once per process; of each user file only its root
        element is read, so a damaged file may be listed with its category and fail to load. */
    void scanPresets();

    /** "All", then every distinct non-empty pack name in list order. */
    juce::StringArray getPackNames() const;

    /** Loads entry `index` and makes it current; false (nothing changed) when it cannot be loaded. */
    bool loadPresetByIndex (int index);

    /** After a save (and the caller's rescan): makes the saved user entry current without loading
        it. The entry whose name is `name`, or whose file name is makeSafeFileName (name), exactly;
        only when there is none, one that matches ignoring case. False (nothing changed) when no
        user entry matches. */
    bool selectUserPreset (const juce::String& name);

    PresetIdentity getCurrentPresetIdentity() const;

    /** Index of the entry with this identity, -1 when the key is empty or nothing matches. */
    int findPresetIndex (const PresetIdentity& identity) const;

    /** The name the save dialog offers: empty after Randomize and on the Init preset. */
    juce::String getSuggestedPresetName() const;

    /** Where a save under a name would go. */
    struct SaveTarget
    {
        enum class Kind
        {
            newFile,            // no file of that name yet
            ownFile,            // a file that a save under this name replaces (the dialog asks first)
            otherPresetsFile,   // a file that holds another preset, which a save under this name keeps
            noFileName          // the name leaves no file name that can be used
        };

        Kind kind = Kind::newFile;
        juce::String otherPreset;   // otherPresetsFile: that preset's name as the list shows it
    };

    /** What saveUserPreset (name) would do with the file, by the same rules, so that the save
        dialog knows before it asks or writes. Reads an existing file. */
    SaveTarget findSaveTarget (const juce::String& name) const;

    /** Saves the current sound as a user preset in makeSafeFileName (name) (replacing the file the
        list shows under that name, whatever its extension's case). True when the file was written;
        the caller then rescans and calls selectUserPreset (name). False when nothing was written: a
        name without a usable file name (silently), a failed write, or a file that belongs to
        another preset (both reported in the log and as the pending user message). */
    bool saveUserPreset (const juce::String& name, const juce::String& category);

    /** Loads the user preset listed under this file name (Presets/<fileName>.prst, or the file
        with that name that the list shows, such as "Shouty.PRST"); false (sound and identity kept,
        user message set) when it is refused. */
    bool loadUserPreset (const juce::String& fileName);

    /** Loads a preset document from text without touching the preset identity; false when refused. */
    bool loadPresetFromXml (const juce::String& text);

    /** Deletes the user preset file listed under this file name (the same file loadUserPreset
        reads); true when the file was deleted. */
    bool deleteUserPreset (const juce::String& fileName);

    /** Whether this name is a favourite, as last read or written by this instance (no file I/O;
        cheap enough to ask while painting). */
    bool isFavorite (const juce::String& name) const;

    /** setFavorite (name, ! isFavorite (name)): the star the user clicked shows the opposite. */
    void toggleFavorite (const juce::String& name);

    /** Makes a name a favourite or not. Re-reads favorites.txt and changes only this name in it,
        under an inter-process lock, so changes made by other instances and processes are kept;
        the list in memory becomes the file's. Names that are empty or contain a line break are
        ignored. Another instance sees the change at its next scanPresets or loadFavorites. */
    void setFavorite (const juce::String& name, bool shouldBeFavorite);

    /** Replaces the favourites with the lines of favorites.txt; a missing or unreadable file
        leaves them as they are. */
    void loadFavorites();

    /** Installs the online service's hooks for saves and deletions (nullptr: the do-nothing ones). */
    void setPresetSyncHooks (std::unique_ptr<PresetSyncHooks> hooks);

    //==============================================================================
    /** Schedules a function on the message thread after a delay; tests replace it. */
    std::function<void (int milliseconds, std::function<void()>)> scheduleDelayedCall;

    //==============================================================================
    // Parameter cache and listeners (ProcessorParameters.cpp)

    /** Resolves every raw value reference the audio code reads. Once, at construction. */
    void cacheParameterPointers();

    /** Creates and registers the curve, dirty and wave listeners. Once, at construction. */
    void registerParameterListeners();

    /** Body of the curve listener: one harmonic amplitude or shaper step from a hidden
        parameter. Runs on the thread that changed the parameter; never locks or allocates. */
    void applyCurveParameter (const juce::String& parameterID, float value) noexcept;

    /** Writes the harmonic amplitudes and shaper steps into their hidden parameters (clamped to
        0..1) while the listeners are muted. Message thread. */
    void pushCurveArraysToParameters();

    /** After a state replace: gives every PARAM child without a value the parameter's current
        value. Message thread. */
    void fillMissingParamValues();

    /** Replaces each LFO curve's points with the preset of its current wave choice. */
    void rebuildLfoCurvesFromWaveParameters();

    /** Runs a pending LFO curve rebuild at once (message thread). */
    using juce::AsyncUpdater::handleUpdateNowIfNeeded;

    class CurveListener final : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit CurveListener (TessorixProcessor& p) : processor (p) {}
        void parameterChanged (const juce::String& parameterID, float newValue) override;

    private:
        TessorixProcessor& processor;
    };

    class LfoWaveListener final : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        LfoWaveListener (TessorixProcessor& p, int index) : processor (p), lfoIndex ((size_t) index) {}
        void parameterChanged (const juce::String& parameterID, float newValue) override;

    private:
        TessorixProcessor& processor;
        const size_t lfoIndex;
    };

    class DirtyListener final : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit DirtyListener (TessorixProcessor& p) : processor (p) {}
        void parameterChanged (const juce::String& parameterID, float newValue) override;

    private:
        TessorixProcessor& processor;
    };

    //==============================================================================
    // State document (ProcessorState.cpp)

    /** Adds shaperTable, lfo1Curve ... lfo3Curve, mod1Harmonics, mod2Harmonics and carHarmonics
        to a state tree, replacing existing values. Message thread. */
    void writeExtraState (juce::ValueTree& tree);

    /** Reads those properties (or their fallbacks) into the shaper steps, the LFO curves and the
        harmonic tables. Always after the schema migration. Message thread. */
    void readExtraState (const juce::ValueTree& tree);

    //==============================================================================
    juce::UndoManager undoManager { 30000, 30 };
    juce::AudioProcessorValueTreeState parameters;
    VoiceParameterBlock voiceParameters;

    bb::FMSynthesiser synth;

    // Identity of the current preset, set by the preset library and the host-state restore.
    int presetIndex = -1;
    bool isUserPreset = false;
    juce::String userPresetName;
    juce::String presetResource;

    std::vector<PresetEntry> presetList;

    /** Guards presetList and the identity against getProgramName, which a host calls on its own
        thread: the writers of the list and of the identity hold it while they change them. Never
        taken on the audio thread, never held across another call that takes it. */
    mutable juce::SpinLock presetListLock;

    juce::StringArray favorites;

    /** The global LFO curves. */
    std::array<LfoCurve, 3> lfoCurves;

    /** References of the LFO, effect and shaper parameters that the block reads itself. */
    EngineParameterRefs engineParameters;

    // The master effects, run in the order Liquid, Rubber, delay, reverb.
    StereoDelay stereoDelay;
    DattorroPlate plateReverb;
    LiquidEffect liquidEffect;
    RubberEffect rubberEffect;

    /** Whether the delay and reverb were on in the previous block (a switch-on clears the tail). */
    bool delayWasOn = false;
    bool reverbWasOn = false;

    VolumeShaper volumeShaper;

    /** Harmonic tables of MOD1, MOD2 and the carrier. */
    std::array<HarmonicTable, 3> harmonicTables;

    /** Where saves and deletions tell the online preset service; does nothing until one is set. */
    std::unique_ptr<PresetSyncHooks> presetSyncHooks = std::make_unique<PresetSyncHooks>();

    // Request flags: raised on the message thread, taken by the audio thread.
    std::atomic<std::uint8_t> previewNoteOnRequested { 0 };
    std::atomic<std::uint8_t> previewNoteOffRequested { 0 };
    std::atomic<std::uint8_t> resetRequested { 0 };

    /** Raised while a state is applied; the parameter listeners ignore changes meanwhile. */
    std::atomic<std::uint8_t> loadingState { 0 };

    std::atomic<std::int32_t> stateLoadCounter { 0 };
    std::atomic<std::uint8_t> presetDirty { 0 };
    std::atomic<std::uint8_t> dirtySuppressed { 0 };
    std::atomic<std::int64_t> changeCounter { 0 };

    /** The editor's page and zoom, kept across editor instances (-1 / 0: not yet read). */
    std::atomic<std::int32_t> openAdvancedCache { -1 };
    std::atomic<float> uiZoomCache { 0.0f };

    /** Schema version of the last migrated document when newer than ours, else 0. */
    std::atomic<std::int32_t> newerSchemaVersion { 0 };

    /** The newest output samples of each channel, for the visualiser. */
    ScopeRingBuffer scopeLeft, scopeRight;

    /** This instance's client of the preset service (sync, uploads after saves, sends). Built by
        the constructor, which installs it as the preset library's sync hooks; destroyed first. */
    std::unique_ptr<CloudPresetManager> cloudPresetManager;

private:
    void handleAsyncUpdate() override;
    void removeParameterListeners();

    std::unique_ptr<CurveListener> curveListener;
    std::array<std::unique_ptr<LfoWaveListener>, 3> waveListeners;
    std::unique_ptr<DirtyListener> dirtyListener;

    void evaluateLfos (float* mod, int numSamples, double bpm, double ppq, bool playing) noexcept;
    void runMasterEffects (juce::AudioBuffer<float>&, const float* mod, double bpm) noexcept;

    /** The block's MIDI plus the preview notes; its capacity is reserved by prepareToPlay. */
    juce::MidiBuffer blockMidi;

    void applyPresetDocument (const juce::ValueTree& document);
    void saveFavorites() const;

    juce::String displayName;
    mutable juce::SpinLock presetNameLock;

    juce::String statusMessage;
    juce::SpinLock statusLock;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TessorixProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessorixProcessor)
};
