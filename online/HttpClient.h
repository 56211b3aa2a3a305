#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>

/**
    The one HTTP layer of the online services: a single request to the preset service or the web
    site, and what may be asked of it.

    Every request is bounded: a connection time-out, a deadline for the whole attempt, a cap on the
    answer's size, and a cancel flag that another thread may raise (tested every 50 ms, so a
    request in flight ends within about that long). Redirects are never followed (they would carry
    the bearer token elsewhere); only https, and http to the loopback interface, are spoken.

    Status 0 means that no whole answer arrived: no connection, a time-out, the deadline, a
    cancellation, an answer larger than the cap, or a body cut short. Any thread; requests share
    nothing.
*/
namespace bb::http
{
struct Request
{
    juce::String method { "POST" };         ///< "POST" (body sent) or "GET"
    juce::String url;
    juce::StringArray headers;              ///< "Name: value" lines, sent in this order
    juce::String body;                      ///< sent as UTF-8 with a POST

    int connectTimeoutMs = 10000;           ///< also the time the answer may stall
    int deadlineMs = 60000;                 ///< the whole attempt
    std::size_t maxAnswerBytes = 16 * 1024 * 1024;
};

struct Response
{
    int status = 0;                         ///< HTTP status; 0 = no whole answer
    juce::String body;                      ///< the answer as text (empty when not valid UTF-8)
};

/** Performs one request on the calling thread. A URL that isAllowedUrl refuses, or a header
    line holding a control character, is not sent (status 0). */
Response perform (const Request&, const std::atomic<bool>& cancelled);

/** True for a URL that may be requested: "https://" with a host, or "http://" whose host is
    127.0.0.1, localhost or [::1]; no user name or password in it. */
bool isAllowedUrl (const juce::String& url);

/** True for a base URL of a service: an allowed URL without query, fragment or trailing "/". */
bool isAcceptableBaseUrl (const juce::String& url);

/** True when the URL's host is 127.0.0.1, localhost or [::1]. */
bool isLoopbackUrl (const juce::String& url);
} // namespace bb::http
