/*
 * Sends one bounded HTTP request through libcurl's multi interface on the calling thread. perform
 * first refuses a bad method, a URL that isAllowedUrl rejects, or a header line with a control
 * character. It then builds the handles inside CurlHandles, whose destructor detaches and frees
 * them on each later return. The answer is collected by AnswerSink, which stops the transfer past
 * the byte cap, while the loop alternates curl_multi_perform with short polls so the cancel flag
 * is tested between them. The URL checks share splitUrl, so a check and a request read a URL the
 * same way.
 */
#include "online/HttpClient.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string>

// libcurl directly rather than through juce::URL: JUCE's stream follows redirects unless told not
// to, has no deadline for a whole attempt and no cap on what it reads, and its cancel() can leave
// the reading thread in a select() for up to a second. Here every wait is a poll of at most 50 ms
// between tests of the cancel flag.

namespace bb::http
{
namespace
{
constexpr int pollSliceMs = 50;

// curl_global_init must run once before other curl use; call_once makes the first caller on any
// thread do it and makes concurrent callers wait until it has finished.
void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once (once, [] { curl_global_init (CURL_GLOBAL_DEFAULT); });
}

// Rejects C0 controls and DEL anywhere in a header line, so a CR or LF cannot end the line early
// and start another header; an empty line passes.
bool hasControlCharacter (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return true;

    return false;
}

// What splitUrl found: parsed stays false when the URL was refused or libcurl could not parse it,
// and the strings are then empty.
struct UrlParts
{
    bool parsed = false;
    juce::String scheme, host, user, password;
};

/** Splits a URL with libcurl's own parser, so that the checks below see exactly what a request
    would use. Only printable ASCII without blanks or backslashes gets that far. */
UrlParts splitUrl (const juce::String& url)
{
    UrlParts parts;

    for (auto p = url.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p <= 0x20 || *p >= 0x7f || *p == '\\')
            return parts;

    initialiseCurlOnce();
    std::unique_ptr<CURLU, decltype (&curl_url_cleanup)> handle (curl_url(), curl_url_cleanup);

    // A handle that cannot be allocated, or a URL that libcurl refuses, leaves parsed false.
    if (handle == nullptr || curl_url_set (handle.get(), CURLUPART_URL, url.toRawUTF8(), 0) != CURLUE_OK)
        return parts;

    // A part the URL lacks makes curl_url_get fail and yields an empty string, so a URL without a
    // user or password reads as empty there; curl_free accepts the null pointer left in that case.
    const auto get = [&handle] (CURLUPart part)
    {
        juce::String value;
        char* text = nullptr;

        if (curl_url_get (handle.get(), part, &text, 0) == CURLUE_OK && text != nullptr)
            value = juce::String::fromUTF8 (text);

        curl_free (text);
        return value;
    };

    parts.parsed = true;
    parts.scheme = get (CURLUPART_SCHEME).toLowerCase();
    parts.host = get (CURLUPART_HOST).toLowerCase();
    parts.user = get (CURLUPART_USER);
    parts.password = get (CURLUPART_PASSWORD);
    return parts;
}

bool isLoopbackHost (const juce::String& host)
{
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

struct AnswerSink
{
    juce::MemoryBlock data;
    std::size_t cap = 0;
    bool overflowed = false;

    // Refusing a chunk makes libcurl end the transfer with a write error, and overflowed lets
    // perform tell that case apart. With cap 100 and 60 bytes held, a 50-byte chunk is refused.
    static size_t write (char* bytes, size_t size, size_t count, void* user)
    {
        auto& sink = *static_cast<AnswerSink*> (user);
        const auto numBytes = size * count;

        if (sink.data.getSize() + numBytes > sink.cap)
        {
            sink.overflowed = true;
            return 0;   // makes libcurl abort the transfer
        }

        sink.data.append (bytes, numBytes);
        return numBytes;
    }
};

// Owns the handles of one request. The destructor removes the easy handle from the multi handle
// before freeing either, and it copes with either init having returned null.
struct CurlHandles
{
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    curl_slist* headers = nullptr;
    // Set only after curl_multi_add_handle succeeded, so the destructor removes only a handle that
    // was actually added.
    bool added = false;

    ~CurlHandles()
    {
        if (added)
            curl_multi_remove_handle (multi, easy);

        curl_slist_free_all (headers);

        if (easy != nullptr)
            curl_easy_cleanup (easy);

        if (multi != nullptr)
            curl_multi_cleanup (multi);
    }
};
} // namespace

bool isAllowedUrl (const juce::String& url)
{
    const auto parts = splitUrl (url);

    if (! parts.parsed || parts.host.isEmpty() || parts.user.isNotEmpty() || parts.password.isNotEmpty())
        return false;

    return parts.scheme == "https" || (parts.scheme == "http" && isLoopbackHost (parts.host));
}

bool isAcceptableBaseUrl (const juce::String& url)
{
    return isAllowedUrl (url) && ! url.containsAnyOf ("?#") && ! url.endsWithChar ('/');
}

bool isLoopbackUrl (const juce::String& url)
{
    const auto parts = splitUrl (url);
    return parts.parsed && isLoopbackHost (parts.host);
}

Response perform (const Request& request, const std::atomic<bool>& cancelled)
{
    Response response;
    const bool isPost = request.method == "POST";

    // The method test is case-sensitive, so "post" is refused; a flag that is already raised
    // returns before any handle is made.
    if ((! isPost && request.method != "GET") || ! isAllowedUrl (request.url) || cancelled.load())
        return response;

    for (const auto& line : request.headers)
        if (hasControlCharacter (line))
            return response;

    initialiseCurlOnce();
    CurlHandles curl;

    if (curl.easy == nullptr || curl.multi == nullptr)
        return response;

    for (const auto& line : request.headers)
        curl.headers = curl_slist_append (curl.headers, line.toRawUTF8());

    // No "Expect: 100-continue" for large bodies: it only adds a round trip.
    curl.headers = curl_slist_append (curl.headers, "Expect:");

    if (curl.headers == nullptr)
        return response;

    AnswerSink sink;
    sink.cap = request.maxAnswerBytes;

    // The body string stays alive until perform returns, because CURLOPT_POSTFIELDS keeps a
    // pointer to the data rather than copying it.
    const std::string url = request.url.toStdString();
    const std::string body = request.body.toStdString();
    // Rounds the connect time-out up to whole seconds for the stall limit: an answer slower than
    // 100 bytes per second for that long is aborted. 10000 ms gives 10 s, 1500 ms gives 2 s, and
    // zero or less gives 1 s.
    const long stallSeconds = juce::jmax (1L, ((long) request.connectTimeoutMs + 999) / 1000);

    auto* easy = curl.easy;
    // Each option must be accepted or nothing is sent. Allowing only http and https and not
    // following Location back up the URL check. NOSIGNAL keeps the time-outs from relying on
    // signals in a threaded program. MAXFILESIZE lets libcurl refuse early an answer whose
    // announced size is over the cap, while the sink limits the bytes themselves.
    bool ok = curl_easy_setopt (easy, CURLOPT_URL, url.c_str()) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, (long) request.connectTimeoutMs) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_TIMEOUT_MS, (long) request.deadlineMs) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_LOW_SPEED_LIMIT, 100L) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_LOW_SPEED_TIME, stallSeconds) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t) request.maxAnswerBytes) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_HTTPHEADER, curl.headers) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, &AnswerSink::write) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_WRITEDATA, &sink) == CURLE_OK;

    // The explicit size sends the body by its byte length instead of measuring it up to a zero
    // byte.
    if (isPost)
        ok = ok && curl_easy_setopt (easy, CURLOPT_POST, 1L) == CURLE_OK
                && curl_easy_setopt (easy, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) body.size()) == CURLE_OK
                && curl_easy_setopt (easy, CURLOPT_POSTFIELDS, body.c_str()) == CURLE_OK;
    else
        ok = ok && curl_easy_setopt (easy, CURLOPT_HTTPGET, 1L) == CURLE_OK;

    if (! ok || curl_multi_add_handle (curl.multi, easy) != CURLM_OK)
        return response;

    curl.added = true;

    // Each round tests the flag, advances the transfer and then waits up to pollSliceMs for
    // activity; running drops to 0 once the transfer has ended, whether it succeeded or failed.
    for (;;)
    {
        if (cancelled.load())
            return response;

        int running = 0;

        if (curl_multi_perform (curl.multi, &running) != CURLM_OK)
            return response;

        if (running == 0)
            break;

        if (curl_multi_poll (curl.multi, nullptr, 0, pollSliceMs, nullptr) != CURLM_OK)
            return response;
    }

    CURLcode result = CURLE_FAILED_INIT;
    int remaining = 0;

    // The outcome is taken from the CURLMSG_DONE message for this handle; without such a message,
    // result stays CURLE_FAILED_INIT and the status stays 0.
    while (auto* message = curl_multi_info_read (curl.multi, &remaining))
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
            result = message->data.result;

    long status = 0;

    // A failed transfer, an overflow or a missing status code leaves status 0, even when part of a
    // body was received.
    if (result != CURLE_OK || sink.overflowed
        || curl_easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
        return response;

    response.status = (int) status;

    const auto* bytes = static_cast<const char*> (sink.data.getData());
    const auto numBytes = sink.data.getSize();

    // An empty or invalid UTF-8 body leaves body empty but keeps the HTTP status, so a 500 with
    // undecodable text still reports 500.
    if (numBytes > 0 && juce::CharPointer_UTF8::isValidString (bytes, (int) numBytes))
        response.body = juce::String::fromUTF8 (bytes, (int) numBytes);

    return response;
}
} // namespace bb::http
