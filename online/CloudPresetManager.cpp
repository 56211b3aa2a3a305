/*
 * Builds and tears down the instance's cloud client around a shared CloudSession. Construction
 * seeds the token from the cache, or else from the sign-in. It registers a gate callback holding
 * its own reference to the session, so the callback can still check isAlive. Destruction leaves
 * the gate and marks the session dead under message-thread exclusion, then shuts the session down
 * and polls its active operations.
 */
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
            // Only when the cache held no token: the sign-in's token is then written to the cache
            // at once.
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

    // Waits at most 120 slices of 100 ms, 12 s in all, then returns even if operations are still
    // running.
    for (int i = 0; i < shutdownWaitSlices && session->getNumActiveOperations() > 0; ++i)
        juce::Thread::sleep (shutdownWaitSliceMs);
}
