// A sync pass of 1000 user presets against the reference preset service (tools/presetservice) on
// 127.0.0.1: the first pass of a machine, which uploads all of them in batches of 25, and a pass
// with nothing changed, which sends only its plan. The presets are real saved presets in a
// temporary HOME; the service is the Python reference, so the first figure includes its SQLite
// writes. Each run checks what the passes sent.

#include "core/TessorixProcessor.h"
#include "online/AccountSignIn.h"
#include "online/CloudPresetManager.h"
#include "online/HttpClient.h"
#include "online/ServiceJson.h"
#include "presets/AppData.h"
#include "presets/PresetDocument.h"
#include "common/TemporaryHome.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <mutex>
#include <optional>

namespace
{
    constexpr int numUserPresets = 1000;

    /** A temporary HOME with 1000 saved presets (never synced) and the reference service on a
        port of its own; made once per run, stopped and deleted at exit. */
    class Fixture
    {
    public:
        static Fixture& get()
        {
            static Fixture fixture;
            return fixture;
        }

        juce::String url() const    { return "http://127.0.0.1:" + juce::String (port); }

        /** A fresh app-data folder holding a copy of the presets. */
        juce::File freshAppData()
        {
            const auto folder = home.getNonexistentChildFile ("appdata", {}, false);
            templatePresets.copyDirectoryTo (folder.getChildFile ("Presets"));
            return folder;
        }

        /** How many requests to `path` the service has recorded since the last call. */
        int takeRequestCount (const juce::String& path)
        {
            const auto all = control ("GET", "/control/requests");
            control ("POST", "/control/requests/clear");
            int n = 0;

            if (const auto* list = all.getArray())
                for (const auto& r : *list)
                    n += r["path"].toString() == path ? 1 : 0;

            return n;
        }

    private:
        Fixture()
        {
            home = makeTemporaryHome();
            setenv ("NO_PROXY", "127.0.0.1,localhost", 1);

            // One preset saved the way a user saves it, written again under other names, each a
            // preset of its own (the sync gives each its uuid).
            {
                TessorixProcessor processor;
                processor.scheduleDelayedCall = [] (int, std::function<void()>) {};

                if (! processor.saveUserPreset ("Template", "Pad"))
                    std::exit (2);
            }

            const auto saved = readPresetFile (getPresetsFolder().getChildFile ("Template.prst"));

            if (saved == nullptr)
                std::exit (2);

            saved->removeAttribute ("uuid");
            templatePresets = home.getChildFile ("template");
            templatePresets.createDirectory();

            for (int i = 0; i < numUserPresets; ++i)
            {
                const auto name = "User " + juce::String (i).paddedLeft ('0', 4);
                saved->setAttribute ("name", name);
                writeXmlThroughTemporaryFile (*saved, templatePresets.getChildFile (name + ".prst"));
            }

            const auto portFile = home.getChildFile ("port");

            if (! service.start (juce::StringArray { TESSORIX_PYTHON, TESSORIX_PRESET_SERVICE, "--port-file", portFile.getFullPathName(),
                                                     "--db", home.getChildFile ("store.db").getFullPathName() }, 0))
                std::exit (3);

            for (int i = 0; i < 400 && ! portFile.existsAsFile(); ++i)
                juce::Thread::sleep (25);

            port = portFile.loadFileAsString().getIntValue();

            if (port <= 0)
                std::exit (4);
        }

        ~Fixture()
        {
            service.kill();
            home.deleteRecursively();
        }

        juce::var control (const juce::String& method, const juce::String& path)
        {
            bb::http::Request request;
            request.method = method;
            request.url = url() + path;
            request.maxAnswerBytes = 256 * 1024 * 1024;
            const std::atomic<bool> never { false };
            return bb::json::parseAnswer (bb::http::perform (request, never).body);
        }

        juce::ScopedJuceInitialiser_GUI juce;
        juce::File home, templatePresets;
        juce::ChildProcess service;
        int port = 0;
    };

    /** One machine signed in as `user`: its own folder, gate and message queue, which sync()
        drains itself. */
    class Machine
    {
    public:
        Machine (const juce::String& user)
        {
            auto& fixture = Fixture::get();
            auto config = OnlineConfig::forUrls (fixture.url(), {}, std::make_shared<LoopbackAccountSignIn> (fixture.url(), user));
            config.appDataFolder = fixture.freshAppData();
            config.syncLockName = "TessorixBench-" + juce::Uuid().toString();
            config.postToMessageThread = [this] (std::function<void()> f)
            {
                const std::lock_guard<std::mutex> sl (lock);
                posted.push_back (std::move (f));
            };

            gate.addCallback ([this] (bool ok) { lastOk = ok; });
            manager = std::make_unique<CloudPresetManager> (config, gate, [] {});
        }

        /** One forced pass to its end; false when it did not complete. */
        bool sync()
        {
            lastOk = false;
            manager->startSync (true);

            while (gate.isSyncInProgress() || manager->getSession().getNumActiveOperations() > 0)
            {
                std::vector<std::function<void()>> batch;
                {
                    const std::lock_guard<std::mutex> sl (lock);
                    std::swap (batch, posted);
                }

                for (auto& f : batch)
                    f();

                juce::Thread::sleep (1);
            }

            return lastOk;
        }

    private:
        std::mutex lock;
        std::vector<std::function<void()>> posted;
        CloudSyncGate gate;
        bool lastOk = false;
        std::unique_ptr<CloudPresetManager> manager;
    };

    // A machine's first pass: every preset gets a uuid and goes up, 25 a batch.
    void BM_FirstSyncOf1000Presets (benchmark::State& state)
    {
        auto& fixture = Fixture::get();

        std::optional<Machine> machine;

        for (auto _ : state)
        {
            state.PauseTiming();
            machine.reset();
            machine.emplace ("first-" + juce::Uuid().toString());
            fixture.takeRequestCount ({});
            state.ResumeTiming();

            const bool completed = machine->sync();

            state.PauseTiming();
            const auto batches = fixture.takeRequestCount ("/v2/presets/batch");
            state.ResumeTiming();

            if (! completed || batches != numUserPresets / 25)
            {
                state.SkipWithError ("the pass did not complete, or did not upload in 40 batches");
                break;
            }
        }

        state.counters["presets"] = numUserPresets;
    }

    // A pass with nothing changed on either side: the plan, and no upload or fetch.
    void BM_SecondSyncWithNothingChanged (benchmark::State& state)
    {
        auto& fixture = Fixture::get();
        Machine machine ("second-" + juce::Uuid().toString());

        if (! machine.sync())
            state.SkipWithError ("the first pass did not complete");

        fixture.takeRequestCount ({});

        for (auto _ : state)
        {
            if (! machine.sync())
            {
                state.SkipWithError ("the pass did not complete");
                break;
            }
        }

        if (fixture.takeRequestCount ("/v2/presets/batch") != 0)
            state.SkipWithError ("a pass with nothing changed sent a batch");

        state.counters["presets"] = numUserPresets;
    }
}

BENCHMARK (BM_FirstSyncOf1000Presets)->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (3)->UseRealTime();
BENCHMARK (BM_SecondSyncWithNothingChanged)->Unit (benchmark::kMillisecond)->Iterations (5)->Repetitions (3)->UseRealTime();
