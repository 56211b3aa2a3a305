#include "online/CloudPresetManager.h"

#include "core/MessageThread.h"
#include "online/AccountSignIn.h"

namespace
{
constexpr int shutdownWaitSliceMs = 100;
constexpr int shutdownWaitSlices = 120;
} // namespace

CloudPresetManager::CloudPresetManager (OnlineConfig config, CloudSyncGate& syncGate, std::function<void()> presetsChanged)
    : session (std::make_shared<CloudSession> (std::move (config))),
      gate (syncGate),
      onPresetsChanged (std::move (presetsChanged))
{
    if (session->isServiceConfigured())
    {
        session->loadTokenCache();

        if (! session->hasToken())
        {
            session->setToken (session->getConfig().signIn->currentToken());
            session->saveTokenCache();
        }
    }

    gateCallbackId = gate.addCallback ([this, state = session] (bool completed)
    {
        if (! state->isAlive())
            return;

        if (completed && onPresetsChanged != nullptr)
            onPresetsChanged();

        listeners.call ([completed] (Listener& l) { l.cloudSyncFinished (completed); });
    });
}

CloudPresetManager::~CloudPresetManager()
{
    // With the message thread held off, no posted result or gate broadcast is half-way through a
    // call into this object while it is marked dead.
    bb::withMessageThreadExcluded ([this]
    {
        gate.removeCallback (gateCallbackId);
        session->markDead();
    });

    session->beginShutdown();

    for (int i = 0; i < shutdownWaitSlices && session->getNumActiveOperations() > 0; ++i)
        juce::Thread::sleep (shutdownWaitSliceMs);
}

void CloudPresetManager::startSync (bool force)
{
    if (! session->isServiceConfigured() || gate.tryBegin (force) != CloudSyncGate::started)
        return;

    // TODO(sync): give every user preset a uuid here, before the pass reads the folder.

    if (! session->launch ([g = &gate] (CloudSession& s) { runSync (s, *g); }))
        gate.end (false);
}

void CloudPresetManager::runSync (CloudSession& s, CloudSyncGate& g)
{
    // TODO(sync): the pass itself (plan, uploads, fetches, applying the results). Until then a
    // pass signs in and ends unfinished.
    (void) s.ensureToken();
    s.post ([&g] { g.end (false); });
}

void CloudPresetManager::uploadAfterSave (const juce::String& uuid)
{
    // TODO(sync): upload the preset, queueing it when the service cannot be reached.
    juce::ignoreUnused (uuid);
}

void CloudPresetManager::recordDeletion (const juce::String& uuid)
{
    // TODO(sync): append the uuid to the deletion log.
    juce::ignoreUnused (uuid);
}
