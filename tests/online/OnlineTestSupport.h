#pragma once

// What the online tests share: the reference preset service (tools/presetservice) started on
// 127.0.0.1 for one test, a message-thread queue that a test drains itself, a sleeper that
// records the retry waits, a sign-in that counts its renewals, and the lines the log gained.

#include "core/LogFile.h"
#include "online/AccountSignIn.h"
#include "online/HttpClient.h"
#include "online/OnlineConfig.h"
#include "online/ServiceJson.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <vector>

namespace onlinetest
{
/** A fresh folder under the test's temporary HOME. */
inline juce::File makeFolder (const juce::String& name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                      .getNonexistentChildFile (name, {}, false);
    folder.createDirectory();
    return folder;
}

/** The reference preset service on a port of its own; stopped when the object goes. */
class ReferenceService
{
public:
    ReferenceService()
        : folder (makeFolder ("preset-service"))
    {
        const auto portFile = folder.getChildFile ("port");
        started = process.start (juce::StringArray { TESSORIX_PYTHON, TESSORIX_PRESET_SERVICE,
                                                     "--port-file", portFile.getFullPathName(),
                                                     "--db", folder.getChildFile ("store.db").getFullPathName() },
                                 0);

        for (int i = 0; started && i < 400 && ! portFile.existsAsFile(); ++i)
            juce::Thread::sleep (25);

        port = portFile.loadFileAsString().getIntValue();
    }

    ~ReferenceService()
    {
        process.kill();
        process.waitForProcessToFinish (5000);
    }

    bool isRunning() const      { return started && port > 0; }

    juce::String url() const    { return "http://127.0.0.1:" + juce::String (port); }

    /** A control request (no token); the answer's JSON. */
    juce::var control (const juce::String& path, const juce::var& body = {}, const juce::String& method = "POST") const
    {
        bb::http::Request request;
        request.method = method;
        request.url = url() + path;
        request.body = body.isString() ? body.toString() : bb::json::toLine (body);
        const std::atomic<bool> never { false };
        const auto response = bb::http::perform (request, never);
        EXPECT_EQ (response.status, 200) << path << ": " << response.body;
        return bb::json::parseAnswer (response.body);
    }

    /** The recorded requests to `path` (all paths when empty), oldest first. */
    juce::Array<juce::var> requests (const juce::String& path = {}) const
    {
        juce::Array<juce::var> result;

        const auto all = control ("/control/requests", {}, "GET");

        if (const auto* list = all.getArray())
            for (const auto& r : *list)
                if (path.isEmpty() || r["path"].toString() == path)
                    result.add (r);

        return result;
    }

    /** The next requests to `path` get these answers, one each. */
    void addFaults (const juce::String& path, const juce::Array<juce::var>& faults) const
    {
        control ("/control/faults", bb::json::object ({ { "path", path }, { "faults", faults } }));
    }

    void setManifest (const juce::String& text) const       { control ("/control/manifest", juce::var (text)); }
    void createUser (const juce::String& name) const        { control ("/control/users", bb::json::object ({ { "username", name } })); }
    void revoke (const juce::String& name) const            { control ("/control/revoke", bb::json::object ({ { "username", name } })); }

    juce::String mintToken (const juce::String& user, juce::int64 expirySeconds) const
    {
        return control ("/control/token", bb::json::object ({ { "username", user }, { "exp", expirySeconds } }))["token"];
    }

    juce::var inbox (const juce::String& user) const        { return control ("/control/inbox?user=" + user, {}, "GET"); }

    /** A token for `user` from the service's stand-in sign-in. */
    juce::String signIn (const juce::String& user) const
    {
        return control ("/dev/signin", bb::json::object ({ { "username", user } }))["token"];
    }

    /** Puts a preset into the account of the token's user, as a sync from some machine would. */
    void uploadPreset (const juce::String& token, const juce::String& uuid, const juce::String& name) const
    {
        bb::http::Request r;
        r.url = url() + "/v2/presets/batch";
        r.headers = { "Content-Type: application/json", "Authorization: Bearer " + token };
        r.body = bb::json::toLine (bb::json::object ({
            { "uploads", juce::Array<juce::var> { bb::json::object ({
                  { "uuid", uuid }, { "baseRev", 0 }, { "name", name }, { "category", "Keys" }, { "pack", "User" },
                  { "hash", juce::String::repeatedString ("ab", 32) }, { "updatedAt", "" },
                  { "data", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TessorixState name=\"" + name + "\"/>" } }) } },
            { "fetch", juce::Array<juce::var>() } }));

        const std::atomic<bool> never { false };
        EXPECT_EQ (bb::http::perform (r, never).status, 200);
    }

private:
    juce::File folder;
    juce::ChildProcess process;
    bool started = false;
    int port = 0;
};

/** A fault of the reference service: an answer with this status and body. */
inline juce::var fault (int status, const juce::String& body = {})
{
    return bb::json::object ({ { "status", status }, { "body", body } });
}

/** The same fault for the next `times` requests. */
inline juce::Array<juce::var> repeated (const juce::var& f, int times)
{
    juce::Array<juce::var> faults;

    for (int i = 0; i < times; ++i)
        faults.add (f);

    return faults;
}

/** Sets environment variables for one scope. */
struct ScopedEnvironment
{
    explicit ScopedEnvironment (std::initializer_list<std::pair<const char*, juce::String>> values)
    {
        for (const auto& [name, value] : values)
        {
            names.push_back (name);
            setenv (name, value.toRawUTF8(), 1);
        }
    }

    ~ScopedEnvironment()
    {
        for (const auto* name : names)
            unsetenv (name);
    }

    std::vector<const char*> names;
};

/** The value of the first recorded header with this name, empty when there is none. */
inline juce::String header (const juce::var& request, const juce::String& name)
{
    if (const auto* headers = request["headers"].getArray())
        for (const auto& h : *headers)
            if (h[0].toString().equalsIgnoreCase (name))
                return h[1].toString();

    return {};
}

/** Functions posted to the "message thread", run when the test drains the queue. */
class MessageQueue
{
public:
    void post (std::function<void()> f)
    {
        const std::lock_guard<std::mutex> sl (lock);
        queue.push_back (std::move (f));
    }

    /** Runs what is queued, and what that queues, until nothing is left. */
    void drain()
    {
        for (;;)
        {
            std::vector<std::function<void()>> batch;
            {
                const std::lock_guard<std::mutex> sl (lock);
                std::swap (batch, queue);
            }

            if (batch.empty())
                return;

            for (auto& f : batch)
                f();
        }
    }

    /** Drains until `done` holds or `timeoutMs` passed; the final value of `done`. */
    bool runUntil (const std::function<bool()>& done, int timeoutMs = 20000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! done() && juce::Time::getMillisecondCounter() < end)
        {
            drain();
            juce::Thread::sleep (5);
        }

        drain();
        return done();
    }

    size_t size()
    {
        const std::lock_guard<std::mutex> sl (lock);
        return queue.size();
    }

private:
    std::mutex lock;
    std::vector<std::function<void()>> queue;
};

/** Records every retry wait and returns at once (unless stopped). */
class RecordingSleeper
{
public:
    bool sleep (int milliseconds, const std::atomic<bool>& stop)
    {
        const std::lock_guard<std::mutex> sl (lock);
        waits.push_back (milliseconds);
        return ! stop.load();
    }

    std::vector<int> recorded()
    {
        const std::lock_guard<std::mutex> sl (lock);
        return waits;
    }

private:
    std::mutex lock;
    std::vector<int> waits;
};

/** A sign-in whose tokens a test supplies: `initial` at construction, then one `renew` result per
    renewal, counted. */
class ScriptedSignIn final : public AccountSignIn
{
public:
    explicit ScriptedSignIn (juce::String initialToken = {}, std::function<juce::String()> renewWith = {})
        : initial (std::move (initialToken)), onRenew (std::move (renewWith)) {}

    juce::String currentToken() override                       { return initial; }
    juce::String userName() override                           { return "tester"; }

    juce::String renew (const std::atomic<bool>&) override
    {
        ++renewals;
        return onRenew != nullptr ? onRenew() : juce::String();
    }

    std::atomic<int> renewals { 0 };

private:
    const juce::String initial;
    const std::function<juce::String()> onRenew;
};

/** A configuration for one test: the service's URL, its own files folder, short time-outs, the
    test's queue as the message thread and, when given, the recording sleeper. */
inline OnlineConfig makeConfig (const juce::String& serviceUrl, std::shared_ptr<AccountSignIn> signIn,
                                MessageQueue& queue, RecordingSleeper* sleeper = nullptr)
{
    auto config = OnlineConfig::forUrls (serviceUrl, serviceUrl, std::move (signIn));
    config.appDataFolder = makeFolder ("appdata");
    config.connectTimeoutMs = 2000;
    config.requestDeadlineMs = 10000;
    config.manifestTimeoutMs = 2000;
    config.manifestDeadlineMs = 10000;
    config.postToMessageThread = [&queue] (std::function<void()> f) { queue.post (std::move (f)); };

    if (sleeper != nullptr)
        config.sleep = [sleeper] (int ms, const std::atomic<bool>& stop) { return sleeper->sleep (ms, stop); };

    return config;
}

/** The log lines written from now on. */
class LogWatch
{
public:
    LogWatch() : start (LogFile::instance().getFile().getSize()) {}

    juce::StringArray lines() const
    {
        juce::FileInputStream in (LogFile::instance().getFile());
        in.setPosition (start);
        return juce::StringArray::fromLines (in.readEntireStreamAsString().trimEnd());
    }

    /** How many new lines contain `text`. */
    int count (const juce::String& text) const
    {
        int n = 0;

        for (const auto& line : lines())
            n += line.contains (text) ? 1 : 0;

        return n;
    }

private:
    juce::int64 start;
};

/** Every file under `folder` whose bytes contain `text`. */
inline juce::Array<juce::File> filesContaining (const juce::File& folder, const juce::String& text)
{
    juce::Array<juce::File> found;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
    {
        juce::MemoryBlock bytes;
        const auto* needle = text.toRawUTF8();

        if (entry.getFile().loadFileAsData (bytes))
        {
            const auto* begin = static_cast<const char*> (bytes.getData());
            const auto* end = begin + bytes.getSize();

            if (std::search (begin, end, needle, needle + text.getNumBytesAsUTF8()) != end)
                found.add (entry.getFile());
        }
    }

    return found;
}
} // namespace onlinetest
