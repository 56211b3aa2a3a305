#include "OnlineTestSupport.h"

using namespace onlinetest;

TEST (OnlineConfig, TheEnvironmentMayOnlyPointAtTheLoopbackInterface)
{
    // This build has no built-in URLs: without the environment both services are off.
    {
        const auto config = OnlineConfig::defaults();
        EXPECT_TRUE (config.serviceUrl.isEmpty());
        EXPECT_TRUE (config.siteUrl.isEmpty());
        EXPECT_TRUE (config.signIn->renew (std::atomic<bool> { false }).isEmpty());
    }

    struct Case { const char* url; bool taken; };
    const Case cases[] = {
        { "http://127.0.0.1:5000",         true  },
        { "http://localhost:5000/api",     true  },
        { "https://presets.example.com",   false },   // not loopback
        { "http://127.0.0.1:5000/",        false },   // trailing "/"
        { "http://127.0.0.1:5000?x=1",     false },
        { "file:///etc/passwd",            false },
    };

    for (const auto& c : cases)
    {
        const ScopedEnvironment env { { "TESSORIX_SERVICE_URL", c.url }, { "TESSORIX_SITE_URL", c.url } };
        const LogWatch log;
        const auto config = OnlineConfig::defaults();

        EXPECT_EQ (config.serviceUrl, c.taken ? juce::String (c.url) : juce::String()) << c.url;
        EXPECT_EQ (config.siteUrl, c.taken ? juce::String (c.url) : juce::String()) << c.url;
        EXPECT_EQ (log.count ("Online services: ignoring TESSORIX_SERVICE_URL"), c.taken ? 0 : 1) << c.url;
    }
}

TEST (OnlineConfig, ALoopbackServiceAndAnAccountNameSignIn)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());

    const ScopedEnvironment env { { "TESSORIX_SERVICE_URL", service.url() }, { "TESSORIX_ACCOUNT", "alice" } };
    const auto config = OnlineConfig::defaults();
    ASSERT_EQ (config.serviceUrl, service.url());
    EXPECT_EQ (config.signIn->userName(), "alice");
    EXPECT_TRUE (config.signIn->currentToken().isEmpty());

    const auto token = config.signIn->renew (std::atomic<bool> { false });
    EXPECT_FALSE (token.isEmpty());
    EXPECT_EQ (config.signIn->currentToken(), token);

    // The token is one the service accepts.
    bb::http::Request plan;
    plan.url = service.url() + "/v2/presets/sync";
    plan.headers = { "Content-Type: application/json", "Authorization: Bearer " + token };
    plan.body = "{\"protocol\":2,\"cursor\":0,\"presets\":[],\"tombstones\":[]}";
    EXPECT_EQ (bb::http::perform (plan, std::atomic<bool> { false }).status, 200);

    // Without the account name, the default sign-in stays: no token.
    unsetenv ("TESSORIX_ACCOUNT");
    EXPECT_TRUE (OnlineConfig::defaults().signIn->renew (std::atomic<bool> { false }).isEmpty());
}
