#pragma once

// What the sync tests share: a simulated machine (an app-data folder of its own with a cloud
// preset manager signed in to the reference service), small preset documents, and snapshots of
// folders to compare before and after a pass.

#include "OnlineTestSupport.h"

#include "online/CloudPresetManager.h"
#include "online/PresetSync.h"
#include "online/SyncFiles.h"
#include "presets/PresetDocument.h"

#include <map>

namespace juce
{
    // JUCE's message loop step on Linux (juce_events' native code; not in its public headers).
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace synctest
{
using namespace onlinetest;

/** Runs JUCE's message loop (the test's main thread) until `done` holds or `timeoutMs` passed;
    the final value of `done`. For code that posts through juce::MessageManager. */
inline bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! done() && juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (5);

    return done();
}

/** Another process (tessorix_online_child) that holds an inter-process lock from construction
    until the object goes. */
class LockHolder
{
public:
    explicit LockHolder (const juce::String& lockName, int seconds = 20)
    {
        const auto ready = makeFolder ("lock").getChildFile ("ready");
        started = process.start (juce::StringArray { TESSORIX_ONLINE_CHILD, "hold-lock", lockName,
                                                     ready.getFullPathName(), juce::String (seconds) }, 0);

        for (int i = 0; started && i < 1000 && ! ready.exists(); ++i)
            juce::Thread::sleep (10);

        holding = ready.exists();
    }

    ~LockHolder()
    {
        process.kill();
        process.waitForProcessToFinish (5000);
    }

    bool isHolding() const      { return holding; }

private:
    juce::ChildProcess process;
    bool started = false, holding = false;
};

/** A small preset document: the state root with one parameter. */
inline std::unique_ptr<juce::XmlElement> makePreset (const juce::String& name, float volume = 0.5f,
                                                     const juce::String& category = "Pad")
{
    auto document = std::make_unique<juce::XmlElement> ("TessorixState");
    document->setAttribute ("schemaVersion", 7);
    document->setAttribute ("name", name);
    document->setAttribute ("category", category);
    document->setAttribute ("pack", "User");

    auto* param = document->createNewChildElement ("PARAM");
    param->setAttribute ("id", "VOLUME");
    param->setAttribute ("value", volume);
    return document;
}

inline std::unique_ptr<juce::XmlElement> readDocument (const juce::File& file)
{
    return readPresetFile (file);
}

inline void writeDocument (const juce::XmlElement& document, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (writeXmlThroughTemporaryFile (document, file)) << file.getFullPathName();
}

/** A preset as the last sync left it: its uuid, a revision and its hash as the synced hash. */
inline void writeSyncedPreset (const juce::File& file, const juce::String& name, const juce::String& uuid, int rev = 1)
{
    auto document = makePreset (name);
    document->setAttribute ("uuid", uuid);
    document->setAttribute ("rev", rev);
    document->setAttribute ("syncedHash", bb::presetContentHash (*document));
    writeDocument (*document, file);
}

/** Changes a preset's sound in its file, as a save from the editor would (its sync bookkeeping stays). */
inline void editPreset (const juce::File& file, float volume)
{
    auto document = readDocument (file);
    ASSERT_NE (document, nullptr) << file.getFullPathName();
    document->getChildByName ("PARAM")->setAttribute ("value", volume);
    writeDocument (*document, file);
}

inline juce::String attribute (const juce::File& file, const juce::String& name)
{
    const auto document = readDocument (file);
    return document != nullptr ? document->getStringAttribute (name) : juce::String ("<unreadable>");
}

/** The sound of a preset made by makePreset. */
inline float volumeOf (const juce::File& file)
{
    const auto document = readDocument (file);
    const auto* param = document != nullptr ? document->getChildByName ("PARAM") : nullptr;
    return param != nullptr ? (float) param->getDoubleAttribute ("value") : -1.0f;
}

inline juce::String contentHash (const juce::File& file)
{
    const auto document = readDocument (file);
    return document != nullptr ? bb::presetContentHash (*document) : juce::String();
}

/** Every file under a folder, by path relative to it, with its bytes. */
using Snapshot = std::map<juce::String, juce::MemoryBlock>;

inline Snapshot snapshot (const juce::File& root, const juce::StringArray& skippedFolders = {})
{
    Snapshot files;

    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        const auto path = file.getRelativePathFrom (root);

        if (std::any_of (skippedFolders.begin(), skippedFolders.end(), [&] (const juce::String& s) { return file.isAChildOf (root.getChildFile (s)); }))
            continue;

        file.loadFileAsData (files[path]);
    }

    return files;
}

/** One machine: its own app-data folder (with Presets inside), message queue and gate, and a
    manager signed in as `user` on the service. */
struct Machine
{
    Machine (const ReferenceService& service, const juce::String& user,
             std::function<void (OnlineConfig&)> adjust = {}, const juce::String& serviceUrl = {})
        : signIn (std::make_shared<ScriptedSignIn> (service.signIn (user), [&service, user] { return service.signIn (user); }))
    {
        auto config = makeConfig (serviceUrl.isNotEmpty() ? serviceUrl : service.url(), signIn, queue, &sleeper);
        config.syncLockName = "TessorixSyncTest-" + juce::Uuid().toString();

        if (adjust != nullptr)
            adjust (config);

        appData = config.appDataFolder;
        presets = appData.getChildFile ("Presets");
        presets.createDirectory();

        gate.addCallback ([this] (bool ok) { lastPassOk = ok; });
        manager = std::make_unique<CloudPresetManager> (config, gate, [] {});
    }

    /** Runs one forced pass to its end, with the uploads it drains; its outcome. */
    bool sync()
    {
        lastPassOk = false;
        manager->startSync (true);
        EXPECT_TRUE (settle());
        return lastPassOk;
    }

    /** Drains the message queue until no pass and no operation runs. */
    bool settle()
    {
        return queue.runUntil ([this] { return ! gate.isSyncInProgress() && manager->getSession().getNumActiveOperations() == 0; });
    }

    juce::File preset (const juce::String& fileName) const   { return presets.getChildFile (fileName + ".prst"); }

    /** The user deletes a preset: the file goes, its uuid to the deletion log (as the library does). */
    void deletePreset (const juce::String& fileName)
    {
        const auto uuid = attribute (preset (fileName), "uuid");
        ASSERT_TRUE (preset (fileName).deleteFile());
        manager->recordDeletion (uuid);
    }

    bb::syncfiles::SyncState state() const   { return bb::syncfiles::loadSyncState (appData); }

    juce::StringArray presetFileNames() const
    {
        juce::StringArray names;

        for (const auto& f : presets.findChildFiles (juce::File::findFiles, false, "*.prst"))
            names.add (f.getFileNameWithoutExtension());

        names.sort (false);
        return names;
    }

    MessageQueue queue;
    RecordingSleeper sleeper;
    CloudSyncGate gate;
    std::shared_ptr<ScriptedSignIn> signIn;
    juce::File appData, presets;
    std::unique_ptr<CloudPresetManager> manager;
    bool lastPassOk = false;
};
} // namespace synctest
