#include "OnlineTestSupport.h"

#include "online/AccountToken.h"
#include "online/CloudPresetManager.h"

using namespace onlinetest;

namespace
{
juce::int64 secondsFromNow (int seconds)
{
    return juce::Time::currentTimeMillis() / 1000 + seconds;
}

/** A manager on the service, signed in as `user`, with its own gate and the test's queue. */
struct ManagerRig
{
    ManagerRig (const ReferenceService& service, std::shared_ptr<ScriptedSignIn> s, RecordingSleeper* sleeper = nullptr,
                std::function<void (OnlineConfig&)> adjust = {})
        : signIn (std::move (s))
    {
        auto config = makeConfig (service.url(), signIn, queue, sleeper);

        if (adjust != nullptr)
            adjust (config);

        manager = std::make_unique<CloudPresetManager> (config, gate, [] {});
    }

    /** Sends and waits for the reply; false when none came. */
    bool send (const juce::String& uuid, const juce::String& recipient)
    {
        replied = false;
        manager->sendPresetToUser (uuid, recipient, [this] (bool ok, const juce::String& m) { replied = true; lastOk = ok; lastMessage = m; });
        return queue.runUntil ([this] { return replied; });
    }

    MessageQueue queue;
    CloudSyncGate gate;
    std::shared_ptr<ScriptedSignIn> signIn;
    std::unique_ptr<CloudPresetManager> manager;

    bool replied = false, lastOk = false;
    juce::String lastMessage;
};
} // namespace

TEST (CloudRequests, TransientStatuses)
{
    for (int status : { 0, 408, 429, 500, 502, 503, 599 })
        EXPECT_TRUE (CloudSession::isTransientStatus (status)) << status;

    for (int status : { 200, 201, 302, 400, 401, 403, 404, 600, -1 })
        EXPECT_FALSE (CloudSession::isTransientStatus (status)) << status;
}

TEST (CloudRequests, ARequestCarriesTheJsonTypeThenTheBearerToken)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    const auto token = service.mintToken ("alice", secondsFromNow (3600));

    MessageQueue queue;
    auto session = std::make_shared<CloudSession> (makeConfig (service.url(), std::make_shared<ScriptedSignIn>(), queue));
    const juce::String body = "{\"protocol\":2,\"cursor\":0,\"presets\":[],\"tombstones\":[]}";

    EXPECT_EQ (session->request ("/v2/presets/sync", body).status, 401);    // no token, no header
    session->setToken (token);
    const auto plan = session->request ("/v2/presets/sync", body);
    EXPECT_EQ (plan.status, 200);
    EXPECT_TRUE (bb::json::parseAnswer (plan.body).hasProperty ("serverCursor"));

    const auto recorded = service.requests ("/v2/presets/sync");
    ASSERT_EQ (recorded.size(), 2);
    EXPECT_EQ (header (recorded[0], "Authorization"), "");
    EXPECT_EQ (recorded[1]["body"].toString(), body);

    juce::StringArray sent;
    for (const auto& h : *recorded[1]["headers"].getArray())
        if (h[0].toString() == "Content-Type" || h[0].toString() == "Authorization")
            sent.add (h[0].toString() + ": " + h[1].toString());

    EXPECT_EQ (sent, juce::StringArray ("Content-Type: application/json", "Authorization: Bearer " + token));
}

TEST (CloudRequests, RetriesTransientAnswersOnTheBackOffSchedule)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());

    MessageQueue queue;
    RecordingSleeper sleeper;
    auto session = std::make_shared<CloudSession> (makeConfig (service.url(), std::make_shared<ScriptedSignIn>(), queue, &sleeper));
    const juce::String path = "/v2/presets/batch";

    // Five transient answers: five requests, four waits within their ranges, the last answer kept.
    service.addFaults (path, { fault (503), fault (429), fault (500), fault (408), fault (503, "still busy") });
    const auto last = session->requestWithRetry (path, "{}");
    EXPECT_EQ (last.status, 503);
    EXPECT_EQ (last.body, "still busy");
    EXPECT_EQ (service.requests (path).size(), 5);

    const auto waits = sleeper.recorded();
    const std::pair<int, int> ranges[] = { { 450, 550 }, { 900, 1100 }, { 1800, 2200 }, { 3600, 4400 } };
    ASSERT_EQ (waits.size(), 4u);

    for (size_t i = 0; i < waits.size(); ++i)
    {
        EXPECT_GE (waits[i], ranges[i].first) << i;
        EXPECT_LE (waits[i], ranges[i].second) << i;
    }

    // A transient answer, then an answer that is not: two requests, one wait.
    service.addFaults (path, { fault (502), fault (404, "gone") });
    EXPECT_EQ (session->requestWithRetry (path, "{}").status, 404);
    EXPECT_EQ (service.requests (path).size(), 7);
    EXPECT_EQ (sleeper.recorded().size(), 5u);
}

TEST (CloudRequests, RetriesForRealWithAShortBase)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());

    MessageQueue queue;
    auto config = makeConfig (service.url(), std::make_shared<ScriptedSignIn>(), queue);
    config.retryBaseMs = 10;
    auto session = std::make_shared<CloudSession> (config);

    service.addFaults ("/v2/presets/batch", repeated (fault (503), 4));

    const auto start = juce::Time::getMillisecondCounter();
    const auto response = session->requestWithRetry ("/v2/presets/batch", "{}");
    const auto elapsed = juce::Time::getMillisecondCounter() - start;

    EXPECT_EQ (response.status, 401);   // the fifth attempt reached the service itself
    EXPECT_EQ (service.requests ("/v2/presets/batch").size(), 5);
    EXPECT_GE (elapsed, 9u + 18u + 36u + 72u);
    EXPECT_LT (elapsed, 3000u);
}

TEST (CloudRequests, ARefusedTokenIsRenewedOnceAndTheRequestRepeated)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    service.createUser ("bob");

    // A token the service has revoked; the sign-in hands out a good one.
    const auto revoked = service.mintToken ("alice", secondsFromNow (3600));
    service.revoke ("alice");
    const auto good = service.mintToken ("alice", secondsFromNow (3600));

    ManagerRig rig (service, std::make_shared<ScriptedSignIn> (revoked, [good] { return good; }));
    ASSERT_TRUE (rig.send ("0123456789abcdef0123456789abcdef", "bob"));

    const auto sends = service.requests ("/sharing/send");
    ASSERT_EQ (sends.size(), 2);
    EXPECT_EQ (header (sends[0], "Authorization"), "Bearer " + revoked);
    EXPECT_EQ (header (sends[1], "Authorization"), "Bearer " + good);
    EXPECT_EQ (rig.signIn->renewals.load(), 1);
    EXPECT_EQ (bb::accounttoken::readCache (rig.manager->getSession().getTokenCacheFile()), good);

    // When the repeat is refused too, that answer stands: still one renewal per request.
    service.revoke ("alice");
    ASSERT_TRUE (rig.send ("0123456789abcdef0123456789abcdef", "bob"));
    EXPECT_EQ (service.requests ("/sharing/send").size(), 4);
    EXPECT_EQ (rig.signIn->renewals.load(), 2);
    EXPECT_EQ (rig.lastMessage, "unauthorized");     // the answer's "error"
}

TEST (CloudRequests, ConstructionTakesTheCacheElseTheSignInsToken)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    const auto cached = service.mintToken ("alice", secondsFromNow (3600));
    const auto fromSignIn = service.mintToken ("alice", secondsFromNow (7200));

    MessageQueue queue;
    CloudSyncGate gate;
    auto config = makeConfig (service.url(), std::make_shared<ScriptedSignIn> (fromSignIn), queue);
    const auto cacheFile = config.appDataFolder.getChildFile ("cloud_token.dat");

    bb::accounttoken::writeCache (cacheFile, cached);
    {
        CloudPresetManager manager (config, gate, {});
        EXPECT_EQ (manager.getSession().getTokenExpiryMs(), bb::accounttoken::readExpiryMs (cached));
    }
    EXPECT_EQ (bb::accounttoken::readCache (cacheFile), cached);

    // A cache from another machine decodes to garbage: the sign-in's token replaces it.
    const juce::MemoryBlock bytes (cached.toRawUTF8(), cached.getNumBytesAsUTF8());
    const auto foreign = bb::accounttoken::applyKey (bytes, juce::String::repeatedString ("5a", 32));
    cacheFile.replaceWithData (foreign.getData(), foreign.getSize());
    {
        CloudPresetManager manager (config, gate, {});
        EXPECT_EQ (manager.getSession().getTokenExpiryMs(), bb::accounttoken::readExpiryMs (fromSignIn));
    }
    EXPECT_EQ (bb::accounttoken::readCache (cacheFile), fromSignIn);

    // Without a service URL nothing is read, asked for or written.
    auto off = makeConfig ({}, std::make_shared<ScriptedSignIn> (fromSignIn), queue);
    CloudPresetManager inert (off, gate, {});
    EXPECT_FALSE (inert.getSession().hasToken());
    EXPECT_FALSE (off.appDataFolder.getChildFile ("cloud_token.dat").exists());
}

TEST (CloudRequests, DestructionEndsRunningWorkPromptly)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    service.createUser ("bob");
    const auto token = service.mintToken ("alice", secondsFromNow (3600));

    struct Case
    {
        const char* what;
        juce::Array<juce::var> faults;
        int retryBaseMs;
    };

    const Case cases[] = {
        { "a request that hangs",                  { bb::json::object ({ { "hang", 30 } }) }, 500 },
        { "a wait between retries",                repeated (fault (503), 5), 20000 },
        { "a 401 on its way while shutting down",  { bb::json::object ({ { "delay", 2 }, { "status", 401 } }) }, 500 },
    };

    for (const auto& c : cases)
    {
        service.control ("/control/requests/clear");
        service.control ("/control/faults/clear");
        service.addFaults ("/sharing/send", c.faults);

        auto signIn = std::make_shared<ScriptedSignIn> (token, [] { return juce::String ("renewed.token.x"); });
        ManagerRig rig (service, signIn, nullptr, [&c] (OnlineConfig& config) { config.retryBaseMs = c.retryBaseMs; });

        bool replied = false;
        rig.manager->sendPresetToUser ("0123456789abcdef0123456789abcdef", "bob", [&] (bool, const juce::String&) { replied = true; });

        // Let the request reach the service, and for the retry case the wait begin.
        for (int i = 0; i < 400 && service.requests ("/sharing/send").isEmpty(); ++i)
            juce::Thread::sleep (5);
        juce::Thread::sleep (200);

        const auto start = juce::Time::getMillisecondCounter();
        rig.manager.reset();
        EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u) << c.what;

        rig.queue.drain();
        EXPECT_FALSE (replied) << c.what;
        EXPECT_EQ (service.requests ("/sharing/send").size(), 1) << c.what;
        EXPECT_EQ (signIn->renewals.load(), 0) << c.what;
    }

    // With nothing running, destruction does not sleep at all.
    ManagerRig idle (service, std::make_shared<ScriptedSignIn> (token));
    const auto start = juce::Time::getMillisecondCounter();
    idle.manager.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 100u);    // one wait would be 100 ms
}

TEST (CloudRequests, TheTokenIsWrittenNowhereButItsCacheAndNeverLogged)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    service.createUser ("bob");
    const auto token = service.mintToken ("alice", secondsFromNow (3600));

    const LogWatch log;
    {
        RecordingSleeper sleeper;
        ManagerRig rig (service, std::make_shared<ScriptedSignIn> (token, [token] { return token; }), &sleeper);
        EXPECT_TRUE (rig.manager->getSession().getTokenCacheFile().existsAsFile());

        // Refusals whose log lines quote the service's answer, and a refused token.
        service.addFaults ("/sharing/send", { fault (404, "{\"message\":\"no\"}"), fault (500, "oops"), fault (401) });
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE (rig.send ("0123456789abcdef0123456789abcdef", i < 2 ? "bob" : "nobody"));
    }

    EXPECT_GT (log.lines().size(), 1);
    EXPECT_EQ (log.count (token), 0);
    EXPECT_EQ (log.count (token.fromLastOccurrenceOf (".", false, false)), 0);

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EXPECT_TRUE (filesContaining (home, token).isEmpty());
    EXPECT_TRUE (filesContaining (home, token.fromLastOccurrenceOf (".", false, false)).isEmpty());
}

TEST (CloudPresetManager, EveryManagerHearsTheEndOfEveryPassWhileItLives)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    const auto token = service.mintToken ("alice", secondsFromNow (3600));

    struct Counter final : CloudPresetManager::Listener
    {
        void cloudSyncFinished (bool completed) override    { results.add (completed); }
        juce::Array<bool> results;
    };

    MessageQueue queue;
    CloudSyncGate gate;
    int rescansA = 0, rescansB = 0;
    Counter listenerA, listenerB;

    auto a = std::make_unique<CloudPresetManager> (makeConfig (service.url(), std::make_shared<ScriptedSignIn> (token), queue),
                                                   gate, [&] { ++rescansA; });
    CloudPresetManager b (makeConfig (service.url(), std::make_shared<ScriptedSignIn> (token), queue), gate, [&] { ++rescansB; });
    a->addListener (&listenerA);
    b.addListener (&listenerB);

    // A pass started by one instance ends for both (this one ends unfinished, on the message thread:
    // the service refuses its plan).
    service.addFaults ("/v2/presets/sync", { fault (403), fault (403) });
    a->startSync (true);
    EXPECT_TRUE (gate.isSyncInProgress());
    EXPECT_TRUE (queue.runUntil ([&] { return ! gate.isSyncInProgress(); }));
    EXPECT_EQ (listenerA.results, juce::Array<bool> (false));
    EXPECT_EQ (listenerB.results, juce::Array<bool> (false));

    // A completed pass also rescans the presets of every instance.
    ASSERT_EQ (gate.tryBegin (true), CloudSyncGate::started);
    gate.end (true);
    EXPECT_EQ (rescansA, 1);
    EXPECT_EQ (rescansB, 1);

    // The 10-minute rule holds back the next unforced start.
    a->startSync (false);
    EXPECT_TRUE (queue.runUntil ([&] { return ! gate.isSyncInProgress(); }));
    b.startSync (false);
    EXPECT_FALSE (gate.isSyncInProgress());

    // A destroyed manager hears nothing more.
    a->removeListener (&listenerA);
    a.reset();
    ASSERT_EQ (gate.tryBegin (true), CloudSyncGate::started);
    gate.end (true);
    EXPECT_EQ (rescansA, 1);
    EXPECT_EQ (rescansB, 2);
    EXPECT_EQ (listenerB.results.size(), 4);

    // Without a service, no pass starts at all.
    CloudPresetManager off (makeConfig ({}, std::make_shared<ScriptedSignIn> (token), queue), gate, {});
    off.startSync (true);
    EXPECT_FALSE (gate.isSyncInProgress());
}
