#include "OnlineTestSupport.h"

#include <thread>

using namespace onlinetest;

namespace
{
const std::atomic<bool> notCancelled { false };

bb::http::Request post (const juce::String& url, const juce::String& body = "{}")
{
    bb::http::Request r;
    r.url = url;
    r.body = body;
    r.connectTimeoutMs = 1000;
    r.deadlineMs = 5000;
    return r;
}
} // namespace

TEST (HttpClient, UrlRules)
{
    struct Case { const char* url; bool allowed; bool base; bool loopback; };

    const Case cases[] = {
        { "https://presets.example.com",           true,  true,  false },
        { "https://presets.example.com/api/v2",    true,  true,  false },
        { "https://presets.example.com/",          true,  false, false },   // trailing "/"
        { "https://presets.example.com?x=1",       true,  false, false },
        { "https://presets.example.com#top",       true,  false, false },
        { "http://127.0.0.1:8080",                 true,  true,  true  },
        { "http://localhost:1",                    true,  true,  true  },
        { "http://[::1]:5000",                     true,  true,  true  },
        { "http://presets.example.com",            false, false, false },   // http only to loopback
        { "http://127.0.0.2",                      false, false, false },
        { "http://127.0.0.1@evil.example.com",     false, false, false },   // user name, and not loopback
        { "https://user:secret@presets.example.com", false, false, false },
        { "https://evil.example.com\\@presets.example.com", false, false, false },
        { "file:///etc/passwd",                    false, false, false },
        { "ftp://presets.example.com",             false, false, false },
        { "https://",                              false, false, false },
        { "https://pre sets.example.com",          false, false, false },
        { "",                                      false, false, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (bb::http::isAllowedUrl (c.url), c.allowed) << c.url;
        EXPECT_EQ (bb::http::isAcceptableBaseUrl (c.url), c.base) << c.url;
        EXPECT_EQ (bb::http::isLoopbackUrl (c.url), c.loopback) << c.url;
    }
}

TEST (HttpClient, SendsTheHeadersInOrderAndTheBodyAsGiven)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());

    // Large enough that curl would otherwise ask "Expect: 100-continue".
    const auto body = "{\"data\":\"" + juce::String::repeatedString ("ab", 1 << 20) + "\"}";

    auto request = post (service.url() + "/v2/presets/sync", body);
    request.headers = { "Content-Type: application/json", "Authorization: Bearer abc.def.ghi" };
    EXPECT_EQ (bb::http::perform (request, notCancelled).status, 401);

    const auto recorded = service.requests ("/v2/presets/sync");
    ASSERT_EQ (recorded.size(), 1);
    EXPECT_EQ (recorded[0]["method"].toString(), "POST");
    EXPECT_EQ (recorded[0]["body"].toString(), body);
    EXPECT_EQ (header (recorded[0], "Expect"), "");

    juce::StringArray names;
    for (const auto& h : *recorded[0]["headers"].getArray())
        names.add (h[0].toString());

    EXPECT_LT (names.indexOf ("Content-Type"), names.indexOf ("Authorization"));
    EXPECT_EQ (header (recorded[0], "Authorization"), "Bearer abc.def.ghi");

    // A header line carrying a line break is never sent.
    request.headers = { "Authorization: Bearer x\r\nX-Injected: 1" };
    EXPECT_EQ (bb::http::perform (request, notCancelled).status, 0);
    EXPECT_EQ (service.requests ("/v2/presets/sync").size(), 1);
}

TEST (HttpClient, DoesNotFollowARedirect)
{
    ReferenceService service, elsewhere;
    ASSERT_TRUE (service.isRunning() && elsewhere.isRunning());

    service.addFaults ("/sharing/send", { bb::json::object ({ { "redirect", elsewhere.url() + "/sharing/send" } }) });

    auto request = post (service.url() + "/sharing/send");
    request.headers = { "Authorization: Bearer abc.def.ghi" };
    EXPECT_EQ (bb::http::perform (request, notCancelled).status, 302);
    EXPECT_TRUE (elsewhere.requests().isEmpty());
}

TEST (HttpClient, AnAnswerThatDoesNotArriveWholeIsNoAnswer)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());

    const auto path = juce::String ("/v2/presets/batch");
    const auto body = juce::String::repeatedString ("x", 100);

    struct Case { const char* what; juce::var fault; };
    const Case cases[] = {
        { "hang before the headers", bb::json::object ({ { "hang", 30 } }) },
        { "drip-fed beyond the deadline", bb::json::object ({ { "drip", 0.1 }, { "body", body } }) },
        { "closed mid-body", bb::json::object ({ { "close_after", 50 }, { "body", body } }) },
        { "longer Content-Length than body", bb::json::object ({ { "length", 500 }, { "body", body } }) },
        { "larger than the cap", bb::json::object ({ { "size", 5000 } }) },
    };

    for (const auto& c : cases)
    {
        service.addFaults (path, { c.fault });

        auto request = post (service.url() + path);
        request.deadlineMs = 2000;
        request.maxAnswerBytes = 4096;

        const auto start = juce::Time::getMillisecondCounter();
        const auto response = bb::http::perform (request, notCancelled);
        EXPECT_EQ (response.status, 0) << c.what;
        EXPECT_TRUE (response.body.isEmpty()) << c.what;
        EXPECT_LT (juce::Time::getMillisecondCounter() - start, 4000u) << c.what;
    }

    // An answer of its own arrives whole, error statuses included.
    service.addFaults (path, { bb::json::object ({ { "status", 503 }, { "body", "busy" } }) });
    const auto busy = bb::http::perform (post (service.url() + path), notCancelled);
    EXPECT_EQ (busy.status, 503);
    EXPECT_EQ (busy.body, "busy");

    // Nothing listening.
    const juce::String closedPort = "http://127.0.0.1:1";
    EXPECT_EQ (bb::http::perform (post (closedPort + path), notCancelled).status, 0);
}

TEST (HttpClient, ACancelEndsARequestInFlightAtOnce)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    service.addFaults ("/sharing/send", { bb::json::object ({ { "hang", 30 } }) });

    std::atomic<bool> cancelled { false };
    std::thread canceller ([&] { juce::Thread::sleep (300); cancelled = true; });

    auto request = post (service.url() + "/sharing/send");
    request.connectTimeoutMs = 20000;
    request.deadlineMs = 20000;

    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_EQ (bb::http::perform (request, cancelled).status, 0);
    const auto elapsed = juce::Time::getMillisecondCounter() - start;
    canceller.join();

    EXPECT_GE (elapsed, 250u);
    EXPECT_LT (elapsed, 1000u);
}
