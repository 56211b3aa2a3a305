// What a DAW sees when it scans and loads the built module.

#include "HostHarness.h"

using namespace hosttest;

// The host's "factory" command prints the module's exports and factory entries as key and value
// text. Each check compares one key with exact text, so any change in vendor, version or class
// data fails here.
TEST (Module, FactoryAnswersLikeATessorixInstrument)
{
    const auto r = runHost ("factory");
    ASSERT_EQ (r.exitCode, 0) << r.output;

    EXPECT_EQ (r.value ("export ModuleEntry"), "yes");
    EXPECT_EQ (r.value ("export ModuleExit"), "yes");
    EXPECT_EQ (r.value ("export GetPluginFactory"), "yes");
    EXPECT_EQ (r.value ("factory vendor"), "Brellmar Audio");
    // Exactly two classes, read below as class 0 and class 1, so the factory's class order has to
    // match the rows of the table.
    EXPECT_EQ (r.value ("classes"), "2");

    struct Expected { const char* category; const char* cid; };
    const Expected classes[] = {
        // Audio module and controller, each ID's words big-endian in the Linux (non-COM) layout.
        { "Audio Module Class",         "ABCDEF019182FAEB4B727978516F6C74" },
        { "Component Controller Class", "ABCDEF011234ABCD4B727978516F6C74" },
    };

    for (int i = 0; i < 2; ++i)
    {
        const auto prefix = "class " + juce::String (i) + " ";
        SCOPED_TRACE (prefix);
        // Every field except category and cid is expected to be the same for both classes;
        // SCOPED_TRACE tags any failure with the class prefix.
        EXPECT_EQ (r.value (prefix + "name"), "Tessorix");
        EXPECT_EQ (r.value (prefix + "category"), classes[i].category);
        EXPECT_EQ (r.value (prefix + "cid"), classes[i].cid);
        EXPECT_EQ (r.value (prefix + "cid codes"), "Kryx Qolt");
        EXPECT_EQ (r.value (prefix + "subcategories"), "Instrument|Synth");
        EXPECT_EQ (r.value (prefix + "vendor"), "Brellmar Audio");
        EXPECT_EQ (r.value (prefix + "version"), "1.0.7");
        EXPECT_EQ (r.value (prefix + "sdk"), "VST 3.7.2");
        EXPECT_EQ (r.value (prefix + "flags"), "2");
    }
}

TEST (Module, InstanceShowsBusesProgramsTailAndParameters)
{
    // The "info" command reports what the instance itself answers about its buses, program lists,
    // latency, tail and parameters.
    const auto r = runHost ("info");
    ASSERT_EQ (r.exitCode, 0) << r.output;

    EXPECT_EQ (r.value ("name"), "Tessorix");
    EXPECT_EQ (r.value ("vendor"), "Brellmar Audio");
    EXPECT_EQ (r.value ("version"), "1.0.7");
    EXPECT_EQ (r.value ("category"), "Instrument|Synth");
    EXPECT_EQ (r.value ("is instrument"), "yes");

    // One stereo output "Output" and no audio input; MIDI in on 16 channels and no MIDI out.
    EXPECT_EQ (r.value ("audio input buses"), "0");
    EXPECT_EQ (r.value ("audio output buses"), "1");
    EXPECT_EQ (r.value ("audio output bus 0"), "\"Output\" channels 2");
    EXPECT_EQ (r.value ("event input buses"), "1");
    EXPECT_EQ (r.value ("event input bus 0"), "\"MIDI Input\" channels 16");
    EXPECT_EQ (r.value ("event output buses"), "0");

    EXPECT_EQ (r.value ("program lists"), "1");
    EXPECT_EQ (r.value ("program list 0"), "\"Factory Presets\" programs 1");
    EXPECT_EQ (r.value ("program list 0 program 0"), "\"Init\"");

    EXPECT_EQ (r.value ("latency samples"), "0");
    // Values are compared as text, so the tail has to print as "12" with no fraction.
    EXPECT_EQ (r.value ("tail seconds"), "12");

    // Our 286, JUCE's "Bypass" and its 16 x 130 "MIDI CC" parameters.
    EXPECT_EQ (r.value ("parameters"), juce::String ("2367"));

    const auto params = r.linesStartingWith ("parameter ");
    // Each parameter is printed on its own "parameter " line, and their count has to agree with
    // the total reported above.
    ASSERT_EQ (params.size(), 2367);

    int automatable = 0, hidden = 0, hiddenAutomatable = 0, midiCc = 0, bypass = 0;
    for (const auto& line : params)
    {
        // Field 2 is the name, and field 3 reads "automatable" for automatable parameters; a line
        // with fewer than four fields stops the test.
        const auto fields = juce::StringArray::fromTokens (line, "\t", "");
        ASSERT_GE (fields.size(), 4) << line;
        const auto& name = fields[2];
        const bool isAutomatable = fields[3] == "automatable";

        automatable += isAutomatable ? 1 : 0;
        midiCc += name.startsWith ("MIDI CC ") ? 1 : 0;
        bypass += name == "Bypass" ? 1 : 0;

        // Names under these four prefixes count as hidden.
        const bool isHidden = name.startsWith ("MOD1_H") || name.startsWith ("MOD2_H")
                              || name.startsWith ("CAR_H") || name.startsWith ("SHAPER_S");
        hidden += isHidden ? 1 : 0;
        hiddenAutomatable += (isHidden && isAutomatable) ? 1 : 0;
    }

    EXPECT_EQ (bypass, 1);
    // One MIDI CC parameter per controller per channel gives 16 × 130 = 2080, and 286 + 1 + 2080 =
    // 2367, the total above.
    EXPECT_EQ (midiCc, 16 * 130);
    EXPECT_EQ (hidden, 128);
    EXPECT_EQ (hiddenAutomatable, 0);
    // Also 286 − 158 = 128, the same number as the hidden count.
    EXPECT_EQ (automatable, 158 + 1); // ours and "Bypass"
}

TEST (Module, BypassedInstanceOutputsSilence)
{
    ScratchFolder scratch;
    const auto wav = scratch.file ("bypassed.wav");

    // The expected length of 3 × 48000 = 144000 samples holds only if the render runs at 48 kHz
    // when no rate is given.
    const auto r = runHost ("render", { wav.getFullPathName(), "--bypass", "--seconds", "3" });
    ASSERT_EQ (r.exitCode, 0) << r.output;

    juce::AudioBuffer<float> audio;
    ASSERT_TRUE (readWav (wav, audio));
    ASSERT_EQ (audio.getNumChannels(), 2);
    ASSERT_EQ (audio.getNumSamples(), 3 * 48000);
    // The magnitude over both channels must be exactly zero, so even one tiny nonzero sample
    // fails.
    EXPECT_EQ (audio.getMagnitude (0, audio.getNumSamples()), 0.0f);
}
