/*
 * Tests the update checker against a local reference service. It covers version parsing and
 * comparison, the web-link filter, how the browser is started, manifest parsing, the once-a-day
 * limit, skipping, snoozing and requeueing an offer, how failed fetches are logged, and cancelling
 * a check when the checker is destroyed. Most tests build a CheckerRig for each scenario: it wires
 * a fresh checker to the service, with its own message queue and a clock that the test sets.
 * check() starts a check and polls until it ends. Rigs given the same folder share the stored
 * state, so a later rig sees an earlier rig's skip or snooze.
 */
#include "OnlineTestSupport.h"

#include "online/SafeLink.h"
#include "online/UpdateChecker.h"

#include <fcntl.h>
#include <unistd.h>

using namespace onlinetest;

namespace
{
// One hour in milliseconds (3600 × 1000), the same unit as the rig's clock and lastCheckMs.
constexpr juce::int64 hour = 3600000;
// The path on the service that the checker fetches; tests count requests to it and attach faults
// to it.
const juce::String manifestPath = "/updates/tessorix.json";

// Builds a one-line JSON manifest. Both links default to https, so a test varies only the version,
// or passes an http or refused windowsUrl to check how that one field is handled.
juce::String manifest (const juce::String& version, const juce::String& windowsUrl = "https://brellmar.example/download/tessorix",
                       const juce::String& url = "https://brellmar.example/tessorix")
{
    return bb::json::toLine (bb::json::object ({ { "version", version }, { "url", url },
                                                 { "windowsUrl", windowsUrl }, { "notes", "Faster voices." } }));
}

/** A checker of its own on the service, with a clock the test moves. */
struct CheckerRig
{
    // An empty folder leaves config.appDataFolder as makeConfig set it; tests that need state to
    // carry over pass a folder.
    explicit CheckerRig (const ReferenceService& service, const juce::File& folder = {})
    {
        auto config = makeConfig (service.url(), std::make_shared<ScriptedSignIn>(), queue);
        // The checker's clock reads the atomic now, so a test moves time by storing into now
        // instead of waiting. The lambda captures this, and checker is declared last, so it is
        // destroyed before the now it reads.
        config.now = [this] { return now.load(); };

        if (folder != juce::File())
            config.appDataFolder = folder;

        // The running version is fixed at 1.0.7; every comparison and log line in these tests is
        // relative to it.
        checker = std::make_unique<bb::UpdateChecker> (config, "1.0.7");
    }

    /** Starts the check and waits for it to end. */
    void check()
    {
        checker->startCheck();
        // Polls for at most 2000 × 5 ms = 10 s; the assertion after it fails the test instead of
        // hanging if the check never ends.
        for (int i = 0; i < 2000 && checker->isCheckRunning(); ++i)
            juce::Thread::sleep (5);
        ASSERT_FALSE (checker->isCheckRunning());
    }

    MessageQueue queue;
    // A fixed start time in milliseconds, so results never depend on the wall clock.
    std::atomic<juce::int64> now { 1800000000000 };
    std::unique_ptr<bb::UpdateChecker> checker;
};
} // namespace

TEST (UpdateChecker, VersionComparison)
{
    struct Case { const char* version; bool parses; bool newer; };

    const Case cases[] = {
        { "1.0.8", true, true },          { "v1.1", true, true },           { "V2", true, true },
        { " 1.0.7.1 ", true, true },      { "1.0.7", true, false },         { "1.0.7.0", true, false },
        { "1.0.07", true, false },        { "0.9.9", true, false },         { "1.0.6", true, false },
        { "2.0-beta", false, false },     { "1..8", false, false },         { "1.2.3.4.5.6.7.8.9", false, false },
        { "", false, false },             { "v", false, false },            { "1234567890.0", false, false },
        { "1.0.x", false, false },        { "1.0.7.", false, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (bb::parseVersion (c.version).has_value(), c.parses) << c.version;
        EXPECT_EQ (bb::isNewerVersion (c.version, "1.0.7"), c.newer) << c.version;
    }

    // Leading zeros are dropped from the parsed parts: v1.0.07 yields {1, 0, 7}.
    EXPECT_EQ (*bb::parseVersion ("v1.0.07"), (std::vector<int> { 1, 0, 7 }));
}

// Only lowercase https links made of plain URL characters pass. The refused cases contain
// characters a shell would interpret, quotes, spaces, a backslash, a bad percent escape, user
// info, a host starting with a hyphen, a port above 65535, no host at all, or another scheme.
TEST (UpdateChecker, OnlyStrictlyFormedHttpsLinksAreKept)
{
    struct Case { const char* link; bool safe; };

    const Case cases[] = {
        { "https://brellmar.example/download/tessorix-1.0.8.exe", true },
        { "https://cdn.brellmar.example:8443/a/b?x=1&y=%20z#part", true },
        { "http://brellmar.example/download", false },
        { "HTTPS://brellmar.example/download", false },
        { "https://brellmar.example/$(touch /tmp/pwned)", false },
        { "https://brellmar.example/`id`", false },
        { "https://brellmar.example/\"; rm -rf ~; \"", false },
        { "https://brellmar.example/it's", false },
        { "https://brellmar.example/a b", false },
        { "https://brellmar.example/a\\b", false },
        { "https://brellmar.example/%zz", false },
        { "https://user@brellmar.example/", false },
        { "https://-brellmar.example/", false },
        { "https://brellmar.example:99999/", false },
        { "https://", false },
        { "javascript:alert(1)", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (bb::isSafeWebLink (c.link), c.safe) << c.link;

    // A trailing newline is refused, and so is a link longer than 2048 characters; openWebLink
    // reports failure for a link that isSafeWebLink refuses.
    EXPECT_FALSE (bb::isSafeWebLink ("https://brellmar.example/\n"));
    EXPECT_FALSE (bb::isSafeWebLink ("https://brellmar.example/" + juce::String::repeatedString ("a", 2048)));
    EXPECT_FALSE (bb::openWebLink ("https://brellmar.example/$(id)"));
}

// A script named xdg-open, placed first on PATH, records its argument count, its first argument
// and the descriptors open in its process. It writes to a temporary name and renames the result,
// so the test never reads a half-written report.
TEST (UpdateChecker, TheBrowserGetsTheLinkAsOneArgumentAndNoneOfTheHostsFiles)
{
    // A stand-in xdg-open on PATH writes down its arguments and its open descriptors.
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto report = folder.getFile().getChildFile ("report.txt");
    const auto script = folder.getFile().getChildFile ("xdg-open");
    ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\n"
                                         "{ echo \"$#\"; echo \"$1\"; ls /proc/$$/fd; } > \"$0.tmp\"\n"
                                         "mv \"$0.tmp\" \"" + report.getFullPathName() + "\"\n",
                                         false, false, "\n"));
    ASSERT_TRUE (script.setExecutePermission (true));

    // A descriptor of the host's that is not closed on exec, as many are.
    const int hostFile = ::dup2 (::open ("/dev/null", O_RDONLY), 200);
    ASSERT_EQ (hostFile, 200);

    // PATH is changed only around startXdgOpen and is restored before any assertion can end the
    // test early.
    const juce::String oldPath (std::getenv ("PATH"));
    ::setenv ("PATH", (folder.getFile().getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    // A space, a semicolon and command substitution: the script must receive this as one unchanged
    // argument, which fails if anything splits or interprets it. startXdgOpen is called directly,
    // so the link filter does not stop it.
    const juce::String link ("https://brellmar.example/a b;$(touch pwned)");
    const auto started = bb::startXdgOpen (link);
    ::setenv ("PATH", oldPath.toRawUTF8(), 1);
    ASSERT_TRUE (started);

    // Waits up to 500 × 10 ms = 5 s for the renamed report.
    for (int i = 0; i < 500 && ! report.existsAsFile(); ++i)
        juce::Thread::sleep (10);

    juce::StringArray lines;
    lines.addLines (report.loadFileAsString());
    ::close (hostFile);

    ASSERT_GE (lines.size(), 3) << report.loadFileAsString();
    // One argument, equal to the link; descriptor 200 is absent, and descriptor 2 is present,
    // which shows the listing was read at all.
    EXPECT_EQ (lines[0], "1");
    EXPECT_EQ (lines[1], link);
    EXPECT_FALSE (lines.contains ("200")) << report.loadFileAsString();
    EXPECT_TRUE (lines.contains ("2"));
}

// parseManifest trims the surrounding text and the version, keeps notes, and empties a windowsUrl
// that the link filter refuses. The manifest stays valid while its page url is https, but with
// both links http it is rejected.
TEST (UpdateChecker, ManifestParsing)
{
    const auto offer = bb::parseManifest (" " + manifest (" 1.0.8 ") + " ");
    ASSERT_TRUE (offer.has_value());
    EXPECT_EQ (offer->version, "1.0.8");
    EXPECT_EQ (offer->getWindowsUrl(), "https://brellmar.example/download/tessorix");
    EXPECT_EQ (offer->notes, "Faster voices.");

    // An http or hostile download link is emptied; the https page keeps the manifest valid.
    for (const auto* link : { "http://brellmar.example/download", "https://brellmar.example/`id`" })
    {
        const auto parsed = bb::parseManifest (manifest ("1.0.8", link));
        ASSERT_TRUE (parsed.has_value()) << link;
        EXPECT_TRUE (parsed->windowsUrl.isEmpty()) << link;
    }

    EXPECT_FALSE (bb::parseManifest (manifest ("1.0.8", "http://a.example", "http://b.example")).has_value());
    // A malformed version, a JSON array instead of an object, and truncated JSON are each
    // rejected.
    EXPECT_FALSE (bb::parseManifest (manifest ("2.0-beta")).has_value());
    EXPECT_FALSE (bb::parseManifest ("[\"1.0.8\"]").has_value());
    EXPECT_FALSE (bb::parseManifest ("{\"version\":").has_value());

    // CR LF becomes LF, and control characters such as BEL and ESC are removed while the printable
    // rest of an escape sequence stays, so notes cannot carry terminal control codes.
    const auto notes = bb::parseManifest (bb::json::toLine (bb::json::object ({
        { "version", "1.0.8" }, { "windowsUrl", "https://a.example/d" }, { "notes", "Line one\r\nLine\x07 two\x1b[31m" } })));
    ASSERT_TRUE (notes.has_value());
    EXPECT_EQ (notes->notes, "Line one\nLine two[31m");
}

// The manifest is 1.0.6, which is older than 1.0.7, so only request counts and stored times matter
// here. A lastCheckMs of 0 means never checked. A check older than a day, or stamped in the
// future, fetches and stores now; one 23 hours old does neither.
TEST (UpdateChecker, ChecksAtMostOnceADay)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    service.setManifest (manifest ("1.0.6"));

    struct Case { const char* what; juce::int64 lastCheckAgo; bool requests; };
    const Case cases[] = {
        { "never checked",       0,         true  },
        { "23 hours ago",        23 * hour, false },
        { "25 hours ago",        25 * hour, true  },
        { "a time in the future", -2 * hour, true },
    };

    for (const auto& c : cases)
    {
        // Clears the service's request log, so each case counts only its own fetches.
        service.control ("/control/requests/clear");
        CheckerRig rig (service);
        // For the future case lastCheckAgo is negative, so lastCheck = now + 2 h.
        const auto lastCheck = c.lastCheckAgo == 0 ? juce::int64 (0) : rig.now - c.lastCheckAgo;
        // The state is written before the check starts, so the check reads it.
        rig.checker->updateState ([&] (bb::UpdateChecker::State& s) { s.lastCheckMs = lastCheck; });

        rig.check();
        EXPECT_EQ (service.requests (manifestPath).size(), c.requests ? 1 : 0) << c.what;
        EXPECT_EQ (rig.checker->loadState().lastCheckMs, c.requests ? rig.now.load() : lastCheck) << c.what;

        // A second start in the same process does nothing.
        rig.check();
        EXPECT_EQ (service.requests (manifestPath).size(), c.requests ? 1 : 0) << c.what;
    }
}

// Rigs share one folder and so one stored state. pollResult hands an offer out once; requeueResult
// puts it back unless its version is skipped or a snooze is running. Later checks leave out the
// skipped version but offer a newer one.
TEST (UpdateChecker, OfferSkipSnoozeAndRequeue)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    service.setManifest (manifest ("1.0.8"));
    const auto folder = makeFolder ("update-offer");

    juce::int64 lastNow = 0;
    // Each call sets the clock 25 hours after the previous check, so the once-a-day limit never
    // blocks it; lastNow carries the time from one rig to the next.
    const auto checkAgain = [&] (CheckerRig& rig)
    {
        rig.now = lastNow + 25 * hour;
        lastNow = rig.now;
        rig.check();
    };

    {
        const LogWatch log;
        CheckerRig rig (service, folder);
        checkAgain (rig);
        EXPECT_EQ (log.count ("Update available: v1.0.8 (running v1.0.7)"), 1);

        const auto offer = rig.checker->pollResult();
        ASSERT_TRUE (offer.has_value());
        EXPECT_EQ (offer->version, "1.0.8");
        EXPECT_FALSE (rig.checker->pollResult().has_value());       // taken once

        rig.checker->requeueResult (*offer);                         // the editor closed while showing it
        EXPECT_TRUE (rig.checker->pollResult().has_value());

        rig.checker->skipVersion ("1.0.8");
        EXPECT_EQ (log.count ("Update v1.0.8 skipped by user"), 1);
        // After skipVersion, requeueResult no longer puts the 1.0.8 offer back.
        rig.checker->requeueResult (*offer);
        EXPECT_FALSE (rig.checker->pollResult().has_value());
    }

    {
        // A later check finds the skipped version: no offer, no line. A newer one is offered.
        const LogWatch log;
        CheckerRig rig (service, folder);
        checkAgain (rig);
        EXPECT_FALSE (rig.checker->pollResult().has_value());
        EXPECT_EQ (log.count ("Update available"), 0);

        service.setManifest (manifest ("1.0.9"));
        // next reads the same folder, so it knows 1.0.8 is skipped, but 1.0.9 is a different,
        // newer version.
        CheckerRig next (service, folder);
        checkAgain (next);
        const auto offer = next.checker->pollResult();
        ASSERT_TRUE (offer.has_value());
        EXPECT_EQ (offer->version, "1.0.9");

        // Snoozed: no offer for seven days, from a poll or a check.
        next.checker->snooze();
        EXPECT_EQ (log.count ("Update reminder snoozed"), 1);
        // The deadline is taken from the checker's clock at the moment snooze() runs.
        EXPECT_EQ (next.checker->loadState().snoozeUntilMs, next.now + bb::UpdateChecker::snoozeMs);
        next.checker->requeueResult (*offer);
        EXPECT_FALSE (next.checker->pollResult().has_value());

        // during reads the stored deadline; its clock is only 25 hours after next's, well inside
        // the snooze.
        CheckerRig during (service, folder);
        checkAgain (during);
        EXPECT_FALSE (during.checker->pollResult().has_value());

        // Moving the clock exactly to snoozeUntilMs ends the snooze, so the deadline itself counts
        // as expired.
        next.now = next.now + bb::UpdateChecker::snoozeMs;
        next.checker->requeueResult (*offer);
        EXPECT_TRUE (next.checker->pollResult().has_value());
    }

    // The state file: the three keys in order, over several lines, with CR LF line ends.
    const auto text = folder.getChildFile ("update_state.json").loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n"));
    // With every CR LF pair removed no LF remains, so no line ends with LF alone.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    EXPECT_LT (text.indexOf ("lastCheckMs"), text.indexOf ("skippedVersion"));
    EXPECT_LT (text.indexOf ("skippedVersion"), text.indexOf ("snoozeUntilMs"));
}

// Each case expects exactly one INFO line or none. Failed fetches log an HTTP status; the
// oversized body is logged as status 0. Malformed manifests log a rejection. A version that is not
// newer, or a manifest with no usable download link, is silent. Every case still stores the check
// time and gives no offer.
TEST (UpdateChecker, NoManifestOrABadOneIsOneInformationLine)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());

    struct Case { const char* what; juce::String manifestText; juce::var fault; juce::String line; };
    const Case cases[] = {
        { "none published",    {}, {},                                                     "Update check: no manifest (HTTP 404)" },
        { "server error",      manifest ("1.0.8"), bb::json::object ({ { "status", 500 } }), "Update check: no manifest (HTTP 500)" },
        { "empty answer",      manifest ("1.0.8"), bb::json::object ({ { "status", 200 } }), "Update check: no manifest (HTTP 200)" },
        { "larger than 64 KiB", manifest ("1.0.8"), bb::json::object ({ { "size", 70000 } }), "Update check: no manifest (HTTP 0)" },
        { "a redirect",        manifest ("1.0.8"), bb::json::object ({ { "redirect", "https://elsewhere.example/m.json" } }),
                               "Update check: no manifest (HTTP 302)" },
        { "malformed version", manifest ("2.0-beta"), {},                                  "Update check: manifest rejected (malformed)" },
        { "not JSON",          "<html>", {},                                                "Update check: manifest rejected (malformed)" },
        { "not newer",         manifest ("1.0.7"), {},                                      {} },
        { "no download link",  manifest ("1.0.8", "http://brellmar.example/d"), {},         {} },
    };

    for (const auto& c : cases)
    {
        // An empty manifest means nothing is published, which the service answers with 404.
        service.setManifest (c.manifestText);

        // A void fault leaves the service's normal answer in place.
        if (! c.fault.isVoid())
            service.addFaults (manifestPath, { c.fault });

        const LogWatch log;
        CheckerRig rig (service);
        rig.check();

        const auto lines = log.lines();
        EXPECT_EQ (lines.size(), c.line.isEmpty() ? 0 : 1) << c.what;

        if (c.line.isNotEmpty() && ! lines.isEmpty())
        {
            // Only the end of the line is compared, because each log line starts with a prefix
            // before the level tag.
            EXPECT_TRUE (lines[0].endsWith ("[INFO ] " + c.line)) << c.what << ": " << lines[0];
        }
        EXPECT_FALSE (rig.checker->pollResult().has_value()) << c.what;
        // A failed or rejected check still stores lastCheckMs, so the next attempt waits a day
        // like any other.
        EXPECT_EQ (rig.checker->loadState().lastCheckMs, rig.now.load()) << c.what;
    }
}

// A hang fault makes the service hold the manifest request. Destroying the checker while it waits
// must take under 1000 ms and leave no state file.
TEST (UpdateChecker, DestructionCancelsARunningCheck)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    service.addFaults (manifestPath, { bb::json::object ({ { "hang", 30 } }) });

    CheckerRig rig (service);
    const auto stateFile = rig.checker->getStateFile();
    rig.checker->startCheck();

    // Waits up to 400 × 5 ms = 2 s for the service to see the request, so the reset happens while
    // the check is in flight.
    for (int i = 0; i < 400 && service.requests (manifestPath).isEmpty(); ++i)
        juce::Thread::sleep (5);

    const auto start = juce::Time::getMillisecondCounter();
    rig.checker.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);
    EXPECT_FALSE (stateFile.exists());      // a cancelled check stores nothing
}
