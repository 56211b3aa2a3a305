#pragma once

#include <juce_core/juce_core.h>

/** What the preset library asks of the online preset service. The processor holds one; this base
    version does nothing, and the cloud preset manager installs its own once it exists. All calls
    arrive on the message thread. */
class PresetSyncHooks
{
public:
    virtual ~PresetSyncHooks() = default;

    /** A user preset with this uuid was just written: upload it. */
    virtual void uploadAfterSave (const juce::String& uuid) { juce::ignoreUnused (uuid); }

    /** A user preset with this uuid was deleted by the user: remember it in the deletion log. */
    virtual void recordDeletion (const juce::String& uuid) { juce::ignoreUnused (uuid); }

    /** The signed-in account's user name, written as a saved preset's author; empty when unknown. */
    virtual juce::String getAccountUserName() { return {}; }
};
