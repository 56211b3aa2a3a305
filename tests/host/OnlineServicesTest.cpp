// The built module in the command-line host, pointed at the reference preset service on the
// loopback interface: it signs in, checks for an update and sends a preset, as a user would.

#include "HostHarness.h"

#include "../online/OnlineTestSupport.h"

#include <sys/stat.h>

using namespace onlinetest;

namespace
{
const juce::String presetUuid = "c0ffee00c0ffee00c0ffee00c0ffee00";
} // namespace

TEST (OnlineServices, TheModuleInAHostSignsInChecksForAnUpdateAndSendsAPreset)
{
   #if ! TESSORIX_TEST_HOOKS_BUILT
    GTEST_SKIP() << "built without TESSORIX_TEST_HOOKS";
   #endif

    ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    service.createUser ("bob");
    service.setManifest ("{\"version\":\"1.0.8\",\"url\":\"https://brellmar.example/tessorix\","
                         "\"windowsUrl\":\"https://brellmar.example/download/tessorix\",\"notes\":\"\"}");
    service.uploadPreset (service.signIn ("alice"), presetUuid, "Glass Keys");
    service.control ("/control/requests/clear");

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto appData = home.getChildFile (".config/Brellmar/Tessorix");
    const auto logFile = home.getChildFile (".config/Tessorix/logs/tessorix.log");

    hosttest::ScratchFolder scratch;
    hosttest::HostResult result;
    {
        const ScopedEnvironment env { { "TESSORIX_SERVICE_URL", service.url() },
                                      { "TESSORIX_SITE_URL", service.url() },
                                      { "TESSORIX_ACCOUNT", "alice" },
                                      { "TESSORIX_TEST_UPDATE_CHECK", "1" },
                                      { "TESSORIX_TEST_SEND", "bob:" + presetUuid } };

        result = hosttest::runHost ("render", { scratch.file ("out.wav").getFullPathName(), "--seconds", "3", "--realtime" });
    }

    ASSERT_EQ (result.exitCode, 0) << result.output;

    // Signed in, and the token cached for the owner only.
    EXPECT_FALSE (service.requests ("/dev/signin").isEmpty());
    const auto cache = appData.getChildFile ("cloud_token.dat");
    struct stat info {};
    ASSERT_EQ (::stat (cache.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);

    // Checked for an update once, and found one.
    const auto manifests = service.requests ("/updates/tessorix.json");
    ASSERT_EQ (manifests.size(), 1);
    EXPECT_EQ (manifests[0]["method"].toString(), "GET");
    EXPECT_TRUE (appData.getChildFile ("update_state.json").existsAsFile());

    // Sent the preset with the signed-in token.
    const auto sends = service.requests ("/sharing/send");
    ASSERT_EQ (sends.size(), 1);
    EXPECT_EQ (sends[0]["body"].toString(), "{\"recipientUsername\":\"bob\",\"presetUuid\":\"" + presetUuid + "\"}");
    EXPECT_EQ (header (sends[0], "Content-Type"), "application/json");
    const auto token = header (sends[0], "Authorization").fromFirstOccurrenceOf ("Bearer ", false, false);
    EXPECT_FALSE (token.isEmpty());

    const auto inbox = service.inbox ("bob");
    ASSERT_EQ (inbox.getArray()->size(), 1);
    EXPECT_EQ (inbox[0]["sender"].toString(), "alice");
    EXPECT_EQ (inbox[0]["presetUuid"].toString(), presetUuid);

    const auto log = logFile.loadFileAsString();
    EXPECT_TRUE (log.contains ("Update available: v1.0.8 (running v1.0.7)"));
    EXPECT_TRUE (log.contains ("Preset sent to @bob"));

    // The token is in no file under HOME, the log included (the cache holds it obfuscated).
    EXPECT_TRUE (filesContaining (home, token).isEmpty());
}

TEST (OnlineServices, TheModuleInAHostSyncsTheUsersPresetsAsItStarts)
{
    // The host builds an instance for its description of the module and throws it away before it
    // builds the one that plays; the start-up pass still runs.
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());

    const auto presets = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Brellmar/Tessorix/Presets");
    ASSERT_TRUE (presets.createDirectory());
    ASSERT_TRUE (juce::File (juce::String (TESSORIX_SOURCE_DIR) + "/resources/Bright EP.prst").copyFileTo (presets.getChildFile ("My EP.prst")));

    hosttest::ScratchFolder scratch;
    hosttest::HostResult result;
    {
        const ScopedEnvironment env { { "TESSORIX_SERVICE_URL", service.url() }, { "TESSORIX_ACCOUNT", "alice" } };
        result = hosttest::runHost ("render", { scratch.file ("out.wav").getFullPathName(), "--seconds", "3", "--realtime" });
    }

    ASSERT_EQ (result.exitCode, 0) << result.output;

    // (The thrown-away instance may have planned, or even uploaded, before it went.)
    EXPECT_FALSE (service.requests ("/v2/presets/sync").isEmpty());
    const auto uploads = service.requests ("/v2/presets/batch");
    ASSERT_FALSE (uploads.isEmpty());
    EXPECT_TRUE (uploads.getLast()["body"].toString().contains ("\"name\":\"Bright EP\""));

    // The preset is synced: the service's revision is recorded in its file.
    const auto synced = juce::parseXML (presets.getChildFile ("My EP.prst"));
    ASSERT_NE (synced, nullptr);
    EXPECT_GE (synced->getIntAttribute ("rev"), 1);
}
