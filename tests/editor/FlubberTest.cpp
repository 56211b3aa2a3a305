// The visualiser's GL-free code: the refusal of software rasterisers, the analysis of the output,
// the scene it becomes, the frame sizes and timing, and when the context is attached.

#include "editor/sections/FlubberAnalysis.h"
#include "editor/sections/FlubberRenderer.h"
#include "editor/sections/FlubberScene.h"
#include "editor/sections/FlubberVisualizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using Block = std::array<float, FlubberAnalysis::windowSize>;

    // Fills every sample of a window-sized block with one value; the tests use it both as audio
    // input to analyse and directly as a spectrum or wave grid for compute.
    Block constant (float value)
    {
        Block b;
        b.fill (value);
        return b;
    }

    // The analysis must already have run: the scene is built from its current spectrum and wave
    // grid at time t, in that argument order.
    FlubberScene sceneOf (const FlubberAnalysis& a, float t)
    {
        return FlubberScene::compute (a.spectrum().data(), a.waveGrid().data(), t);
    }

    // Euclidean length, used below to bound blob and sphere centres and to check that the camera's
    // up vector has unit length.
    float length (const FlubberScene::Vec3& v)     { return std::sqrt (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

    // Compares component by component within 2e-5, so a failure names the vector and the index
    // that drifted.
    void expectNear (const FlubberScene::Vec3& v, FlubberScene::Vec3 expected, const char* what)
    {
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR (v[i], expected[i], 2.0e-5f) << what << "[" << i << "]";
    }
}

TEST (FlubberRefusal, SoftwareRasterisersAreRefusedAndHardwareAccepted)
{
    struct Case { const char* renderer; const char* vendor; bool refused; };

    // Renderer names match without regard to case, even nested inside another renderer's name
    // (zink over llvmpipe). The vendor is trimmed and matched without regard to case but as a
    // whole, so "Microsoft Corporation Inc" is accepted.
    const Case cases[] = {
        { "llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa/X.org", true },
        { "LLVMPIPE", "Mesa", true },
        { "softpipe", "Mesa", true },
        { "zink (llvmpipe (LLVM 15.0.7, 256 bits))", "Collabora Ltd", true },
        { "D3D12 (Microsoft Basic Render Driver)", "Microsoft Corporation", true },
        { "GDI Generic", "Microsoft Corporation", true },
        { "Some Renderer", " microsoft corporation ", true },
        { "NVIDIA GeForce RTX 3060/PCIe/SSE2", "NVIDIA Corporation", false },
        { "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "Intel", false },
        { "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)", "AMD", false },
        { "Some Renderer", "Microsoft Corporation Inc", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isSoftwareRasteriser (c.renderer, c.vendor), c.refused) << c.renderer << " / " << c.vendor;
}

TEST (FlubberRefusal, GlStringsAreLoggedSafely)
{
    EXPECT_EQ (sanitiseGlString (nullptr), "n/a");
    EXPECT_EQ (sanitiseGlString (""), "n/a");
    EXPECT_EQ (sanitiseGlString ("Mesa\tX\xc3\xa9\n"), "Mesa?X???");
    // Long strings are cut to 256 characters.
    EXPECT_EQ (sanitiseGlString (std::string (300, 'a').c_str()).length(), 256);
}

TEST (FlubberAnalysis, SilenceAndDirectCurrent)
{
    FlubberAnalysis analysis;
    const auto silence = constant (0.0f);
    // Silence maps every spectrum bin to 0 and every wave-grid point to 0.5, the middle of the
    // grid's range.
    analysis.analyse (silence.data(), silence.data());

    for (size_t i = 0; i < 512; ++i)
    {
        ASSERT_EQ (analysis.spectrum()[i], 0.0f) << "-100 dB and below map to 0";
        ASSERT_EQ (analysis.waveGrid()[i], 0.5f);
    }

    // One frame at 1 on both channels: under the Hann window only bins 0, 1 and 511 see it (each
    // above -30 dB, so 1 before smoothing).
    analysis.reset();
    // The reset clears the smoothing state, so the expected bins start from zero rather than from
    // the silent frame.
    const auto one = constant (1.0f);
    analysis.analyse (one.data(), one.data());
    // 0.8^1.5 is about 0.71554, so one smoothed step from 0 towards 1 reaches 0.28446, checked
    // below.
    const float smoothedOne = 1.0f - std::pow (0.8f, 1.5f);

    for (size_t i = 0; i < 512; ++i)
    {
        if (i == 0 || i == 1 || i == 511)
            EXPECT_NEAR (analysis.spectrum()[i], smoothedOne, 1.0e-5f) << i;
        else
            EXPECT_LT (analysis.spectrum()[i], 0.01f) << i;

        // A sample of 1 on both channels sits at 0.70717 on the grid, above the 0.5 of silence.
        ASSERT_NEAR (analysis.waveGrid()[i], 0.70717f, 1.0e-5f);
    }

    EXPECT_NEAR (smoothedOne, 0.28446f, 1.0e-5f);
}

TEST (FlubberAnalysis, SamplesThatAreNotNumbersLeaveNoTrace)
{
    FlubberAnalysis analysis;
    auto left = constant (0.0f), right = constant (0.0f);
    // NaN in one channel and infinity in the other, at different positions; every output bin must
    // still be finite.
    left[100] = std::numeric_limits<float>::quiet_NaN();
    right[200] = std::numeric_limits<float>::infinity();
    analysis.analyse (left.data(), right.data());

    for (size_t i = 0; i < 512; ++i)
    {
        ASSERT_TRUE (std::isfinite (analysis.spectrum()[i]));
        ASSERT_TRUE (std::isfinite (analysis.waveGrid()[i]));
    }
}

TEST (FlubberScene, SilenceAtTimeZero)
{
    FlubberAnalysis analysis;
    const auto silence = constant (0.0f);
    analysis.analyse (silence.data(), silence.data());
    const auto scene = sceneOf (analysis, 0.0f);

    EXPECT_EQ (scene.energy, 0.0f);
    EXPECT_EQ (scene.loud, 0.0f);
    EXPECT_EQ (scene.extremeLoud, 0.0f);
    // With no loudness, k keeps its base value 0.48 × 0.18 = 0.0864.
    EXPECT_NEAR (scene.k, 0.0864f, 1.0e-6f);

    expectNear (scene.coreRadii, { 0.51127f, 0.55201f, 0.47531f }, "core radii");
    expectNear (scene.blobCentres[0], { 0.0f, 0.1452f, 0.15550f }, "ellipsoid 1");
    expectNear (scene.blobRadii[0], { 0.24f, 0.1824f, 0.2112f }, "ellipsoid 1 radii");
    expectNear (scene.cameraOrigin, { 0.0f, 0.7f, 3.5f }, "camera");

    const auto& m = scene.camera;
    expectNear ({ m[0], m[1], m[2] }, { 1.0f, 0.0f, 0.0f }, "right");
    // Forward is the unit vector from the camera at (0, 0.7, 3.5) to the origin: (0, −0.7, −3.5) /
    // 3.5693 gives (0, −0.19612, −0.98058). Up is perpendicular to it in the same plane.
    expectNear ({ m[3], m[4], m[5] }, { 0.0f, 0.98058f, -0.19612f }, "up");
    expectNear ({ m[6], m[7], m[8] }, { 0.0f, -0.19612f, -0.98058f }, "forward");
}

TEST (FlubberScene, LoudnessFollowsTheMeanBandLevel)
{
    struct Case { float level; float loud; float extremeLoud; float k; };

    // loud rises as four times the mean level and caps at 1, so 0.125 gives 0.5. k = 0.48 × (0.35
    // × loud + 0.18): 0.0864 at silence, 0.2544 at full loudness.
    const Case cases[] = {
        { 0.0f,   0.0f, 0.0f, 0.0864f },
        { 0.125f, 0.5f, 0.0f, 0.48f * (0.35f * 0.5f + 0.18f) },
        { 0.25f,  1.0f, 1.0f, 0.2544f },    // saturated from a mean band level of 0.25
        { 1.0f,   1.0f, 1.0f, 0.2544f },
    };

    for (const auto& c : cases)
    {
        const auto spectrum = constant (c.level), grid = constant (0.5f);
        // A flat wave grid at 0.5 keeps the waveform out of the loudness figures being checked.
        const auto scene = FlubberScene::compute (spectrum.data(), grid.data(), 3.0f);

        EXPECT_NEAR (scene.energy, c.level * 0.999f, 0.002f) << c.level;
        EXPECT_NEAR (scene.loud, c.loud, 0.005f) << c.level;
        EXPECT_NEAR (scene.extremeLoud, c.extremeLoud, 0.005f) << c.level;
        EXPECT_NEAR (scene.k, c.k, 0.001f) << c.level;
    }
}

TEST (FlubberScene, CentresStayWithinReachAtAnyLevel)
{
    // The loudest spectrum and the widest waveform, at many times.
    const auto spectrum = constant (1.0f);
    Block grid;

    // Runs of eight ones and eight zeros give the grid its largest swing.
    for (size_t i = 0; i < grid.size(); ++i)
        grid[i] = (i / 8) % 2 == 0 ? 1.0f : 0.0f;

    // Steps of 0.37 s over a minute land on many unrelated phases of the motion.
    for (float t = 0.0f; t < 60.0f; t += 0.37f)
    {
        const auto scene = FlubberScene::compute (spectrum.data(), grid.data(), t);

        for (const auto& c : scene.blobCentres)
            ASSERT_LE (length (c), FlubberScene::maxCentreDistance + 1.0e-5f) << t;

        for (const auto& s : scene.spheres)
            ASSERT_LE (length ({ s[0], s[1], s[2] }), FlubberScene::maxCentreDistance + 1.0e-5f) << t;

        // The camera basis stays orthonormal.
        const auto& m = scene.camera;
        // Right and forward stay perpendicular, and up stays of unit length, at every sampled
        // time.
        EXPECT_NEAR (m[0] * m[6] + m[1] * m[7] + m[2] * m[8], 0.0f, 1.0e-5f);
        EXPECT_NEAR (length ({ m[3], m[4], m[5] }), 1.0f, 1.0e-5f);
    }
}

TEST (FlubberScene, NoiseVanishesOnTheLattice)
{
    // The noise is zero at every integer lattice point, including negative ones, bounded by 1.5
    // between them, and not flat there.
    EXPECT_EQ (flubberNoise3D (0, 0, 0), 0.0f);
    EXPECT_EQ (flubberNoise3D (100, 100, 100), 0.0f);
    EXPECT_EQ (flubberNoise3D (-3, 7, 12), 0.0f);

    float largest = 0.0f;

    for (float x = 0.05f; x < 4.0f; x += 0.1f)
    {
        const float n = flubberNoise3D (x, 0.5f * x, 0.3f + x);
        ASSERT_LE (std::abs (n), 1.5f);
        largest = std::max (largest, std::abs (n));
    }

    EXPECT_GT (largest, 0.05f);
}

TEST (FlubberFrame, BlobResolutionIsCappedByZoomAndDisplay)
{
    struct Case { double scale; float zoom; int blobWidth, blobHeight; float edgeScale; };

    // The cases fit a blob factor equal to the smaller of the display scale and 1.2 times the
    // zoom. At scale 2 and zoom 1 that is 1.2, so 565 × 1.2 = 678, and edgeScale is 2 / 1.2. At
    // scale 1.5 and zoom 1.25 both give 1.5, so 847.5 truncates to 847. A zoom below 1 or NaN
    // counts as 1.
    const Case cases[] = {
        { 1.0, 1.0f,  565, 380, 1.0f },
        { 2.0, 1.0f,  678, 456, 2.0f / 1.2f },
        { 2.0, 2.0f,  1130, 760, 1.0f },
        { 1.5, 1.25f, 847, 570, 1.0f },
        { 2.0, 0.5f,  678, 456, 2.0f / 1.2f },     // a zoom below 1 counts as 1
        { 2.0, std::numeric_limits<float>::quiet_NaN(), 678, 456, 2.0f / 1.2f },
    };

    for (const auto& c : cases)
    {
        const auto size = FlubberFrameSize::compute (565, 380, c.scale, c.zoom);
        EXPECT_EQ (size.viewportWidth, (int) (565 * c.scale));
        EXPECT_EQ (size.viewportHeight, (int) (380 * c.scale));
        EXPECT_EQ (size.blobWidth, c.blobWidth) << c.scale << " " << c.zoom;
        EXPECT_EQ (size.blobHeight, c.blobHeight) << c.scale << " " << c.zoom;
        EXPECT_NEAR (size.edgeScale, c.edgeScale, 1.0e-5f) << c.scale << " " << c.zoom;
    }

    // A zero-sized view still yields a blob of at least 1 × 1.
    const auto empty = FlubberFrameSize::compute (0, 0, 1.0, 1.0f);
    EXPECT_EQ (empty.blobWidth, 1);
    EXPECT_EQ (empty.blobHeight, 1);
}

TEST (FlubberFrame, TimedFrames)
{
    std::vector<int> logged, sampled;

    // Only frames 1 and 2 are logged; every sixteenth frame is sampled.
    for (int frame = 1; frame <= 70; ++frame)
    {
        if (isLoggedDrawFrame (frame))  logged.push_back (frame);
        if (isSampledDrawFrame (frame)) sampled.push_back (frame);
    }

    EXPECT_EQ (logged, (std::vector<int> { 1, 2 }));
    EXPECT_EQ (sampled, (std::vector<int> { 16, 32, 48, 64 }));
    // INT_MAX − 15 = 2^31 − 16 is a multiple of 16, so sampling holds up to the top of the int
    // range.
    EXPECT_TRUE (isSampledDrawFrame (std::numeric_limits<int>::max() - 15));
}

TEST (FlubberContext, AttachedWhileTheEditorPaintsAndReleasedWhenIdle)
{
    using Step = FlubberVisualizer::ContextStep;
    struct Case { bool disabled, attached; juce::uint32 now, lastPaint; Step step; };

    // Disabled always shuts down. Within 500 ms of the last paint the context is attached if
    // needed and renders. Past 5000 ms an attached context is detached. In between, and when idle
    // and detached, nothing happens. In the wrapped case 0x100 − 0xfffffff0 is 272 ms in unsigned
    // arithmetic, so it still renders.
    const Case cases[] = {
        { true,  true,  1000, 1000,  Step::shutDown },
        { true,  false, 1000, 1000,  Step::shutDown },
        { false, false, 1500, 1000,  Step::attachAndRender },
        { false, true,  1500, 1000,  Step::render },
        { false, true,  1501, 1000,  Step::none },
        { false, true,  6000, 1000,  Step::none },
        { false, true,  6001, 1000,  Step::detach },
        { false, false, 6001, 1000,  Step::none },
        { false, true,  0x100, 0xfffffff0, Step::render },   // the millisecond counter wrapped
    };

    for (const auto& c : cases)
        EXPECT_EQ (FlubberVisualizer::contextStepFor (c.disabled, c.attached, c.now, c.lastPaint), c.step)
            << c.disabled << c.attached << " " << c.now << " " << c.lastPaint;
}
