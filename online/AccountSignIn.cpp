/*
 * Implements the loopback sign-in. renew posts the user name to the local service's /dev/signin
 * and stores the returned token under a lock, and currentToken reads it under the same lock. This
 * lets background renewals and message-thread reads each see a whole string.
 */
#include "online/AccountSignIn.h"

#include "online/HttpClient.h"
#include "online/ServiceJson.h"

LoopbackAccountSignIn::LoopbackAccountSignIn (juce::String url, juce::String userName)
    : serviceUrl (std::move (url)), user (std::move (userName))
{
}

juce::String LoopbackAccountSignIn::currentToken()
{
    const juce::ScopedLock sl (lock);
    return token;
}

juce::String LoopbackAccountSignIn::renew (const std::atomic<bool>& cancelled)
{
    // Any URL off the loopback interface is refused before a request is built.
    if (! bb::http::isLoopbackUrl (serviceUrl))
        return {};

    bb::http::Request request;
    request.url = serviceUrl + "/dev/signin";
    request.headers.add ("Content-Type: application/json");
    request.body = bb::json::toLine (bb::json::object ({ { "username", user } }));
    request.maxAnswerBytes = 64 * 1024;

    const auto response = bb::http::perform (request, cancelled);

    // A non-200 answer returns empty and leaves the held token untouched.
    if (response.status != 200)
        return {};

    const auto fresh = bb::json::getString (bb::json::parseAnswer (response.body), "token");

    const juce::ScopedLock sl (lock);
    token = fresh;
    return token;
}
