#pragma once

#include "online/OnlineConfig.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

/** An offered update, from the maker's update manifest. */
struct UpdateInfo
{
    juce::String version, url, windowsUrl, notes;

    /** The download page that the update overlay opens (through bb::openWebLink). */
    const juce::String& getWindowsUrl() const noexcept     { return windowsUrl; }
};

namespace bb
{
/** The manifest's offer: a JSON object with the texts "version", "url", "windowsUrl" and "notes"
    (each trimmed). Empty when it is not an object or the version does not parse. A link that is not
    a strictly formed https link (bb::isSafeWebLink) is emptied, and with both links empty there is
    no offer. The notes have their control characters other than line breaks removed and are cut to
    2000 characters. */
std::optional<UpdateInfo> parseManifest (const juce::String& text);

/** "1.2.3" (an optional leading "v" or "V", 1 to 8 parts of 1 to 9 digits) as its numbers. */
std::optional<std::vector<int>> parseVersion (const juce::String& text);

/** True when `a` is a later version than `b` (missing parts count as 0); false when either does
    not parse. */
bool isNewerVersion (const juce::String& a, const juce::String& b);

/**
    Looks up, at most once a day and once per process, whether the maker's web site offers a newer
    version than the running one, and keeps the user's choices (skip a version, remind later).

    The first editor of the process calls startCheck(); the check runs on a background thread and
    leaves its offer under a lock, which the editor's timer takes with pollResult(). The time of
    the last check, the skipped version and the reminder time persist in update_state.json.

    Every member but the destructor is called on the message thread. The checker's state is shared
    with its thread, and destroying the checker cancels a running check and waits for it (100 ms at
    a time, at most 6 s; in practice it ends within about 100 ms).
*/
class UpdateChecker
{
public:
    struct State
    {
        juce::int64 lastCheckMs = 0;        ///< wall-clock time of the last check; 0 = never
        juce::String skippedVersion;        ///< the version the user chose to skip; empty = none
        juce::int64 snoozeUntilMs = 0;      ///< no offer before this time; 0 = none
    };

    static constexpr juce::int64 checkIntervalMs = 86400000;     // a day
    static constexpr juce::int64 snoozeMs = 604800000;           // a week

    /** The process-wide checker (OnlineConfig::defaults(), the plug-in's version), created on first
        use and destroyed when the module is unloaded. */
    static UpdateChecker& instance();

    /** A checker of its own (tests): its configuration and the version it counts as running. */
    UpdateChecker (OnlineConfig config, juce::String runningVersion);
    ~UpdateChecker();

    /** Starts the check on a background thread, once per checker; later calls do nothing. Without
        a site URL nothing is started. */
    void startCheck();

    /** The offer found by the check, once: empty when there is none, or when the user has since
        skipped its version or snoozed the reminder. */
    std::optional<UpdateInfo> pollResult();

    /** Puts an offer back for the next editor (the editor closed while showing it). */
    void requeueResult (const UpdateInfo& info);

    /** Offers of this version are no longer shown. */
    void skipVersion (const juce::String& version);

    /** No offer for the next seven days. */
    void snooze();

    /** The state file as it stands; missing or unreadable values read as 0 and empty. */
    State loadState() const;

    /** Reads the state, applies the change and writes it back, serialised with other changes. */
    void updateState (const std::function<void (State&)>& change);

    juce::File getStateFile() const;

    /** True while the check's thread runs. */
    bool isCheckRunning() const noexcept;

private:
    struct Shared;
    std::shared_ptr<Shared> shared;

    JUCE_DECLARE_NON_COPYABLE (UpdateChecker)
};
} // namespace bb
