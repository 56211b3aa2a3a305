/*
 * Fetches a release manifest from the configured site at most once per checkIntervalMs, on a
 * thread from OnlineThreads, and hands a newer version to the caller through pollResult. All state
 * lives in a Shared object held by shared_ptr, and the launched job holds its own reference, so
 * the object survives the checker if the job outlasts the destructor's wait. The job stores the
 * result under resultLock and raises resultReady, which pollResult consumes. The last check time,
 * a skipped version and a snooze deadline persist in update_state.json. They are re-read before a
 * result is stored and again before it is returned, so a skip or snooze made meanwhile suppresses
 * it.
 */
#include "online/UpdateChecker.h"

#include "core/LogFile.h"
#include "online/HttpClient.h"
#include "online/OnlineThreads.h"
#include "online/SafeLink.h"
#include "online/ServiceJson.h"
#include "presets/AppData.h"

namespace bb
{
namespace
{
constexpr const char* manifestPath = "/updates/tessorix.json";
constexpr int maxVersionParts = 8;
constexpr int maxVersionPartDigits = 9;
constexpr int maxNotesLength = 2000;
// A larger state file is ignored and reads as the default state.
constexpr int maxStateFileBytes = 64 * 1024;
// The destructor waits at most 60 slices of 100 ms, which is 6 seconds, for a running check to
// finish.
constexpr int shutdownWaitSliceMs = 100;
constexpr int shutdownWaitSlices = 60;

void logInfo (const juce::String& text)
{
    LogFile::instance().write (LogFile::info, text);
}

/** Notes keep their line breaks; every other control character goes. */
juce::String cleanNotes (const juce::String& notes)
{
    juce::StringArray lines;

    // Each line is cleaned separately so the breaks between lines survive. The joined text is
    // trimmed and capped again, since many short lines can add up past the limit.
    for (const auto& line : juce::StringArray::fromLines (notes))
        lines.add (cleanServiceText (line, maxNotesLength));

    return lines.joinIntoString ("\n").trim().substring (0, maxNotesLength);
}
} // namespace

//==================================================================================================
std::optional<std::vector<int>> parseVersion (const juce::String& text)
{
    // A leading v or V is dropped, and "v1.2.10" parses to [1, 2, 10]. A part holding anything but
    // digits, as in "1.2a", rejects the whole text.
    auto version = text.trim();

    if (version.startsWithChar ('v') || version.startsWithChar ('V'))
        version = version.substring (1).trim();

    if (version.isEmpty())
        return std::nullopt;

    juce::StringArray parts;
    parts.addTokens (version, ".", {});

    if (parts.size() < 1 || parts.size() > maxVersionParts)
        return std::nullopt;

    std::vector<int> numbers;

    for (const auto& part : parts)
    {
        const auto digits = part.trim();

        // At most nine digits keeps each part below 1000000000, within int range, so getIntValue
        // cannot overflow.
        if (digits.isEmpty() || digits.length() > maxVersionPartDigits || ! digits.containsOnly ("0123456789"))
            return std::nullopt;

        numbers.push_back (digits.getIntValue());
    }

    return numbers;
}

bool isNewerVersion (const juce::String& a, const juce::String& b)
{
    const auto first = parseVersion (a);
    const auto second = parseVersion (b);

    // An unparseable version on either side is never newer, so nothing is offered.
    if (! first || ! second)
        return false;

    // Missing parts count as 0, so 1.2 is not newer than 1.2.0, and 1.10 beats 1.9 because parts
    // compare as numbers.
    for (size_t i = 0; i < std::max (first->size(), second->size()); ++i)
    {
        const auto x = i < first->size() ? (*first)[i] : 0;
        const auto y = i < second->size() ? (*second)[i] : 0;

        if (x != y)
            return x > y;
    }

    return false;
}

std::optional<UpdateInfo> parseManifest (const juce::String& text)
{
    const auto manifest = json::parseAnswer (text.trim());

    if (! manifest.isObject())
        return std::nullopt;

    UpdateInfo info;
    info.version = json::getString (manifest, "version").trim();
    info.url = json::getString (manifest, "url").trim();
    info.windowsUrl = json::getString (manifest, "windowsUrl").trim();
    info.notes = cleanNotes (json::getString (manifest, "notes"));

    if (! parseVersion (info.version))
        return std::nullopt;

    // A link that isSafeWebLink rejects is cleared rather than failing the manifest. The manifest
    // is refused only when neither link remains.
    for (auto* link : { &info.url, &info.windowsUrl })
        if (! isSafeWebLink (*link))
            link->clear();

    if (info.url.isEmpty() && info.windowsUrl.isEmpty())
        return std::nullopt;

    return info;
}

//==================================================================================================
struct UpdateChecker::Shared
{
    Shared (OnlineConfig c, juce::String version)
        : config (std::move (c)), runningVersion (std::move (version)) {}

    const OnlineConfig config;
    const juce::String runningVersion;

    // stateLock serializes the read-modify-write of the state file; resultLock guards pending,
    // whose arrival resultReady announces.
    juce::CriticalSection stateLock, resultLock;
    UpdateInfo pending;
    // started lets startCheck launch one check per object; jobs counts launched checks not yet
    // finished.
    std::atomic<bool> resultReady { false }, started { false }, cancel { false };
    std::atomic<int> jobs { 0 };

    juce::File stateFile() const
    {
        return config.appDataFolder.getChildFile ("update_state.json");
    }

    State loadState() const
    {
        State state;
        const auto file = stateFile();

        // A missing or oversize file yields zero times and an empty skipped version, which
        // runCheck reads as never checked.
        if (! file.existsAsFile() || file.getSize() > maxStateFileBytes)
            return state;

        const auto stored = json::parseAnswer (file.loadFileAsString());
        state.lastCheckMs = json::getInt64 (stored, "lastCheckMs");
        state.skippedVersion = json::getString (stored, "skippedVersion");
        state.snoozeUntilMs = json::getInt64 (stored, "snoozeUntilMs");
        return state;
    }

    // Loading, changing and writing all happen under stateLock, so a skip, a snooze and a check's
    // time stamp each build on the previous write.
    void updateState (const std::function<void (State&)>& change)
    {
        const juce::ScopedLock sl (stateLock);
        auto state = loadState();
        change (state);

        const auto text = juce::JSON::toString (json::object ({ { "lastCheckMs", state.lastCheckMs },
                                                                { "skippedVersion", state.skippedVersion },
                                                                { "snoozeUntilMs", state.snoozeUntilMs } }),
                                                false, 15);
        (void) writeSettingsFile (stateFile(), text, "update state");
    }

    void runCheck()
    {
        const auto now = config.now();
        const auto state = loadState();

        // The now >= lastCheckMs test means a stored time later than the clock, for example after
        // the clock was set back, does not block a check.
        if (state.lastCheckMs > 0 && now >= state.lastCheckMs && now - state.lastCheckMs < checkIntervalMs)
            return;

        http::Request request;
        request.method = "GET";
        request.url = config.siteUrl + manifestPath;
        request.connectTimeoutMs = config.manifestTimeoutMs;
        request.deadlineMs = config.manifestDeadlineMs;
        request.maxAnswerBytes = config.maxManifestBytes;

        const auto response = http::perform (request, cancel);

        // A cancelled check records no time, so a later check is not held back by it.
        if (cancel.load())
            return;

        // The time is stored even when the request fails, so a failing site is asked at most once
        // per interval.
        updateState ([now] (State& s) { s.lastCheckMs = now; });

        if (response.status != 200 || response.body.isEmpty())
        {
            logInfo ("Update check: no manifest (HTTP " + juce::String (response.status) + ")");
            return;
        }

        const auto info = parseManifest (response.body);

        if (! info)
        {
            logInfo ("Update check: manifest rejected (malformed)");
            return;
        }

        // Only a newer version that has a Windows link is offered.
        if (! isNewerVersion (info->version, runningVersion) || info->windowsUrl.isEmpty())
            return;

        // The state is re-read after the network wait, so a skip or snooze made during it applies.
        const auto latest = loadState();

        if (latest.skippedVersion == info->version || now < latest.snoozeUntilMs)
            return;

        {
            const juce::ScopedLock sl (resultLock);
            pending = *info;
        }

        resultReady.store (true);
        logInfo ("Update available: v" + cleanServiceText (info->version, 64) + " (running v" + runningVersion + ")");
    }
};

//==================================================================================================
UpdateChecker& UpdateChecker::instance()
{
    static UpdateChecker checker (OnlineConfig::defaults(), LogFile::versionText);
    return checker;
}

UpdateChecker::UpdateChecker (OnlineConfig config, juce::String runningVersion)
{
    // Created before this checker is complete, so destroyed after it: the thread of a check is
    // joined only once the checker has cancelled it.
    (void) OnlineThreads::instance();

    shared = std::make_shared<Shared> (std::move (config), std::move (runningVersion));
}

UpdateChecker::~UpdateChecker()
{
    // Cancel is raised first so the request can end early. The wait then gives up after 6 s and
    // the destructor returns; the job's own reference keeps Shared alive.
    shared->cancel.store (true);

    for (int i = 0; i < shutdownWaitSlices && shared->jobs.load() > 0; ++i)
        juce::Thread::sleep (shutdownWaitSliceMs);
}

void UpdateChecker::startCheck()
{
    if (shared->config.siteUrl.isEmpty() || shared->started.exchange (true))
        return;

    // jobs is raised before the launch, so isCheckRunning and the destructor count the job from
    // the start; it is lowered again when the launch fails.
    ++shared->jobs;

    // The job lowers jobs after runCheck returns, by any of its paths.
    if (! OnlineThreads::instance().launch ([s = shared] { s->runCheck(); --s->jobs; }))
        --shared->jobs;
}

std::optional<UpdateInfo> UpdateChecker::pollResult()
{
    // exchange clears the flag, so each stored result is returned at most once unless
    // requeueResult puts it back.
    if (! shared->resultReady.exchange (false))
        return std::nullopt;

    UpdateInfo info;
    {
        const juce::ScopedLock sl (shared->resultLock);
        info = shared->pending;
    }

    const auto state = shared->loadState();

    // A skip or snooze recorded since the check suppresses the result.
    if (state.skippedVersion == info.version || shared->config.now() < state.snoozeUntilMs)
        return std::nullopt;

    return info;
}

// The result given back is returned by the next pollResult, again subject to skip and snooze.
void UpdateChecker::requeueResult (const UpdateInfo& info)
{
    {
        const juce::ScopedLock sl (shared->resultLock);
        shared->pending = info;
    }

    shared->resultReady.store (true);
}

void UpdateChecker::skipVersion (const juce::String& version)
{
    shared->updateState ([&version] (State& s) { s.skippedVersion = version; });
    logInfo ("Update v" + cleanServiceText (version, 64) + " skipped by user");
}

void UpdateChecker::snooze()
{
    const auto until = shared->config.now() + snoozeMs;
    shared->updateState ([until] (State& s) { s.snoozeUntilMs = until; });
    logInfo ("Update reminder snoozed");
}

UpdateChecker::State UpdateChecker::loadState() const
{
    return shared->loadState();
}

void UpdateChecker::updateState (const std::function<void (State&)>& change)
{
    shared->updateState (change);
}

juce::File UpdateChecker::getStateFile() const
{
    return shared->stateFile();
}

bool UpdateChecker::isCheckRunning() const noexcept
{
    return shared->jobs.load() > 0;
}
} // namespace bb
