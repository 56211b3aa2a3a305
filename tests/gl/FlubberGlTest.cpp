// The visualiser's GL code on a headless OpenGL 3.2 core context (EGL, surfaceless Mesa): its
// programs compile and link with every uniform found, and both drawing paths draw what they should.

#include "HeadlessGl.h"
#include "editor/sections/FlubberAnalysis.h"
#include "editor/sections/FlubberRenderer.h"
#include "editor/sections/FlubberShaders.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    // Given to every frame as FrameInput::background, so wherever nothing is drawn, or a frame
    // only clears, the target matches this colour exactly.
    const juce::Colour background { 0xffe0e5ec };

    /** The scene of a silent output at time t. */
    FlubberScene silentScene (float t = 0.0f)
    {
        // Analysing one all-zero window yields the scene of a silent output.
        FlubberAnalysis analysis;
        // The braces zero every sample, and the same buffer is passed for both inputs of analyse.
        const std::array<float, FlubberAnalysis::windowSize> silence {};
        analysis.analyse (silence.data(), silence.data());
        // The scene is built from the analysis's spectrum and wave grid at time t, so a test can
        // change any field afterwards.
        return FlubberScene::compute (analysis.spectrum().data(), analysis.waveGrid().data(), t);
    }

    /** A scene with a tiny core and tiny ellipsoids at the centre, one sphere (5) at `sphereCentre`,
        seen from (0, 0, 3.5) along -z. */
    FlubberScene sphereScene (float loud, FlubberScene::Vec3 sphereCentre)
    {
        // Starts from the silent scene and shrinks everything at the centre, so a probe at
        // sphereCentre sees only the sphere.
        auto scene = silentScene();
        scene.loud = loud;
        // Zero extremeLoud so that loud alone decides whether the sphere joins.
        scene.extremeLoud = 0.0f;
        scene.coreRadii = { 0.04f, 0.04f, 0.04f };

        for (size_t k = 0; k < 4; ++k)
        {
            scene.blobCentres[k] = { 0.0f, 0.0f, 0.0f };
            scene.blobRadii[k] = { 0.02f, 0.02f, 0.02f };
        }

        scene.spheres[0] = { sphereCentre[0], sphereCentre[1], sphereCentre[2], 0.12f };
        // The second sphere is tiny and well below the probe, so it cannot reach the probed pixel.
        scene.spheres[1] = { 0.0f, -0.7f, 0.0f, 0.01f };
        scene.cameraOrigin = { 0.0f, 0.0f, 3.5f };
        // Identity with z flipped: from (0, 0, 3.5) the camera looks along -z toward the origin.
        scene.camera = { 1, 0, 0, 0, 1, 0, 0, 0, -1 };
        return scene;
    }

    /** The pixel (from the top) at which a point of the plane z = 0 appears in sphereScene. */
    juce::Point<int> projected (FlubberScene::Vec3 p, int width, int height)
    {
        // Both axes are scaled by the height, which keeps the aspect. For (0.6, 0.3) at 160 x 108:
        // u ≈ 0.2229 and v ≈ 0.1114, so x = (int) (80 + 24.07) = 104 and y = 107 - (int) (54 +
        // 12.03) = 41.
        const float u = p[0] * 1.3f / 3.5f, v = p[1] * 1.3f / 3.5f;
        return { (int) (0.5f * (float) width + u * (float) height),
                 height - 1 - (int) (0.5f * (float) height + v * (float) height) };
    }

    // The largest difference over red, green and blue; alpha is ignored because the colour is
    // opaque.
    int difference (HeadlessFramebuffer::Pixel p, juce::Colour c)
    {
        return std::max ({ std::abs (p.r - c.getRed()), std::abs (p.g - c.getGreen()), std::abs (p.b - c.getBlue()) });
    }

    // This overload includes alpha, so the two rendering paths must also agree on coverage.
    int difference (HeadlessFramebuffer::Pixel p, HeadlessFramebuffer::Pixel q)
    {
        return std::max ({ std::abs (p.r - q.r), std::abs (p.g - q.g), std::abs (p.b - q.b), std::abs (p.a - q.a) });
    }
}

// One headless context serves the whole suite; each test gets a fresh renderer, juceContext and
// log.
class FlubberGl : public ::testing::Test
{
protected:
    // Created once, before any test's renderer issues GL calls, and shared by every test.
    static void SetUpTestSuite()    { headless = std::make_unique<HeadlessGlContext>(); }
    static void TearDownTestSuite() { headless.reset(); }

    // If the context could not be made, each test stops here with the context's own error text.
    void SetUp() override       { ASSERT_TRUE (headless->isValid()) << headless->getError(); }
    // Releases the renderer's GL objects while the suite's context still exists; that context is
    // destroyed only after the last test.
    void TearDown() override    { renderer.release(); }

    // With the default scale of 1 the component size equals the viewport in pixels; dark picks
    // which blob program the frame needs.
    static FlubberRenderer::FrameInput frame (int width, int height, double scale = 1.0, bool dark = false)
    {
        FlubberRenderer::FrameInput input;
        input.componentWidth = width;
        input.componentHeight = height;
        input.renderingScale = scale;
        input.dark = dark;
        input.background = background;
        return input;
    }

    /** Draws one frame into the target; false when no program drew. */
    bool draw (HeadlessFramebuffer& target, const FlubberRenderer::FrameInput& input, const FlubberScene& scene)
    {
        // The target is bound first, so the clear and the draw both land in it.
        target.bind();

        // When beginFrame refuses, the frame has only cleared;
        // WithoutAPreparedContextFramesOnlyClear checks that the target is then entirely
        // background.
        if (! renderer.beginFrame (input))
            return false;

        renderer.drawFrame (input, scene);
        return true;
    }

    // Matches by prefix, because the logged lines end in timings that change from run to run.
    bool logged (const juce::String& start) const
    {
        for (const auto& line : lines)
            if (line.startsWith (start))
                return true;

        return false;
    }

    static inline std::unique_ptr<HeadlessGlContext> headless;

    juce::OpenGLContext juceContext;    // never attached: it only lends JUCE's shader programs their entry points
    // Collects every line the renderer logs through its callback; tests clear it to look at a
    // single draw.
    juce::StringArray lines;
    // Declared after juceContext and lines, so both exist when the renderer is built; the callback
    // ignores its int argument.
    FlubberRenderer renderer { juceContext, [this] (int, const juce::String& line) { lines.add (line); } };
};

TEST_F (FlubberGl, ProgramsLinkWithEveryUniformFound)
{
    const auto info = FlubberRenderer::readContextInfo();
    EXPECT_EQ (info.profile, "core");
    EXPECT_TRUE (FlubberRenderer::hasRequiredEntryPoints());
    EXPECT_TRUE (FlubberRenderer::hasFramebufferEntryPoints());

    // The first argument is the context number that appears in the log ("context #3" further
    // down); false prepares only the light program.
    ASSERT_TRUE (renderer.prepare (1, false));
    EXPECT_TRUE (renderer.hasBlobProgram (false));
    EXPECT_TRUE (renderer.hasCompositeProgram());
    EXPECT_TRUE (renderer.isOffscreen());
    EXPECT_FALSE (renderer.hasBlobProgram (true)) << "the other theme's program waits for a frame that needs it";

    // A switch to the dark theme compiles the dark program on the next frame.
    HeadlessFramebuffer target (16, 16);
    // A dark frame makes the renderer compile the dark program on demand.
    ASSERT_TRUE (draw (target, frame (16, 16, 1.0, true), silentScene()));
    EXPECT_TRUE (renderer.hasBlobProgram (true));

    for (const bool dark : { false, true })
    {
        const auto& locations = renderer.getBlobUniformLocations (dark);

        // GL gives -1 for a uniform it cannot find, so every location must be at least 0.
        for (size_t i = 0; i < locations.size(); ++i)
            EXPECT_GE (locations[i], 0) << (dark ? "dark " : "light ") << FlubberShaders::blobUniformNames[i];

        EXPECT_GE (renderer.getBlobPositionAttribute (dark), 0);
    }

    for (size_t i = 0; i < renderer.getCompositeUniformLocations().size(); ++i)
        EXPECT_GE (renderer.getCompositeUniformLocations()[i], 0) << FlubberShaders::compositeUniformNames[i];

    EXPECT_GE (renderer.getCompositePositionAttribute(), 0);

    for (const auto* start : { "Flubber GL: composite shader compiled OK in ", "Flubber GL: light shader compiled OK in ",
                               "Flubber GL: dark shader compiled OK in " })
        EXPECT_TRUE (logged (start)) << start << "\n" << lines.joinIntoString ("\n");

    // Checks every logged line, not only the three expected ones, for error text.
    for (const auto& line : lines)
        EXPECT_FALSE (line.containsIgnoreCase ("error") || line.contains ("FAILED")) << line;
}

TEST_F (FlubberGl, OffscreenAndDirectPathsDrawTheSamePicture)
{
    // At scale 1 the offscreen target has the viewport's size, so compositing the premultiplied blob
    // over the axes must give what the direct path draws, up to the 8-bit target's rounding.
    constexpr int w = 160, h = 108;
    HeadlessFramebuffer target (w, h);
    const auto scene = silentScene();

    ASSERT_TRUE (renderer.prepare (1, false));
    ASSERT_TRUE (draw (target, frame (w, h), scene));
    const auto offscreen = target.readPixels();

    // The same renderer and target, switched to the direct path, so only the path differs between
    // the two captures.
    renderer.useDirectRendering();
    ASSERT_TRUE (draw (target, frame (w, h), scene));
    const auto direct = target.readPixels();

    int largest = 0;

    for (size_t i = 0; i < direct.size(); ++i)
        largest = std::max (largest, difference (offscreen[i], direct[i]));

    // Up to 3 levels per channel are allowed for the 8-bit target's rounding.
    EXPECT_LE (largest, 3);

    for (const auto* pixels : { &offscreen, &direct })
    {
        // Row-major lookup, y * w + x.
        const auto at = [&] (int x, int y) { return (*pixels)[(size_t) (y * w + x)]; };

        EXPECT_EQ (difference (at (0, 0), background), 0) << "outside the oval";
        EXPECT_EQ (at (0, 0).a, 255);
        EXPECT_LE (difference (at (15, 30), background), 1) << "inside the oval, off the axes and the blob";
        EXPECT_GE (difference (at (15, h / 2), background), 4) << "on the horizontal axis";
        EXPECT_GE (difference (at (w / 2, h / 2), background), 30) << "the blob";
    }
}

TEST_F (FlubberGl, OffscreenBlobIsPremultipliedAndTransparentWhereNothingIsHit)
{
    // Linear upscaling of the offscreen blob must not darken its edge: every texel the blob does not
    // cover is transparent black, and covered texels carry premultiplied colour.
    constexpr int w = 96, h = 64;
    HeadlessFramebuffer target (w, h);
    // Prepared for the dark theme, matching the dark frames drawn below.
    ASSERT_TRUE (renderer.prepare (1, true));

    // Reads the offscreen texture straight from GL as RGBA bytes, then unbinds it so later draws
    // do not find it still bound.
    const auto texels = [&]
    {
        std::vector<HeadlessFramebuffer::Pixel> pixels ((size_t) (w * h));
        std::vector<juce::uint8> bytes (pixels.size() * 4);
        juce::gl::glBindTexture (juce::gl::GL_TEXTURE_2D, renderer.getOffscreenTexture());
        juce::gl::glGetTexImage (juce::gl::GL_TEXTURE_2D, 0, juce::gl::GL_RGBA, juce::gl::GL_UNSIGNED_BYTE, bytes.data());
        juce::gl::glBindTexture (juce::gl::GL_TEXTURE_2D, 0);

        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = { bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3] };

        return pixels;
    };

    auto lookingAway = silentScene();
    // x and z are flipped, so the camera looks away from the blob and nothing is hit; every texel
    // must then be zero.
    lookingAway.camera = { -1, 0, 0, 0, 1, 0, 0, 0, 1 };
    ASSERT_TRUE (draw (target, frame (w, h, 1.0, true), lookingAway));
    ASSERT_NE (renderer.getOffscreenTexture(), 0u);

    for (const auto& t : texels())
        ASSERT_EQ (t.r + t.g + t.b + t.a, 0);

    ASSERT_TRUE (draw (target, frame (w, h, 1.0, true), silentScene()));
    const auto blob = texels();
    int covered = 0;

    for (const auto& t : blob)
    {
        // Premultiplied: no colour channel exceeds alpha, with 1 level of slack for rounding.
        ASSERT_TRUE (t.r <= t.a + 1 && t.g <= t.a + 1 && t.b <= t.a + 1);
        covered += t.a > 0 ? 1 : 0;
    }

    // 96 x 64 / 20 = 307, so at least about 5 % of texels must be covered.
    EXPECT_GT (covered, w * h / 20);
    EXPECT_EQ (blob.front().a, 0) << "outside the oval";
    // The centre texel (48, 32) must be fully opaque.
    EXPECT_EQ (blob[(size_t) (h / 2 * w + w / 2)].a, 255) << "the middle of the blob";
}

TEST_F (FlubberGl, LoudSpheresJoinOnlyAboveTheThreshold)
{
    constexpr int w = 160, h = 108;
    HeadlessFramebuffer target (w, h);
    const FlubberScene::Vec3 centre { 0.6f, 0.3f, 0.0f };
    const auto probe = projected (centre, w, h);

    ASSERT_TRUE (renderer.prepare (1, false));
    // Direct rendering, so the probed pixel is the final picture at the target's own size.
    renderer.useDirectRendering();

    struct Case { float loud; bool sphereShown; };

    // The two values sit on either side of the joining threshold, 0.35 hidden and 0.3501 shown.
    for (const auto c : { Case { 0.35f, false }, Case { 0.3501f, true } })
    {
        ASSERT_TRUE (draw (target, frame (w, h), sphereScene (c.loud, centre)));
        const auto d = difference (target.pixelAt (probe.x, probe.y), background);

        if (c.sphereShown)
            EXPECT_GE (d, 30) << "loud " << c.loud;
        else
            EXPECT_LE (d, 1) << "loud " << c.loud;
    }
}

TEST_F (FlubberGl, FramesLogTheirSizesAndFirstDrawTimes)
{
    // A component of 80 x 54 points at rendering scale 2 and UI zoom 1: the blob is rendered at
    // 1.2 pixels per point and composited at 2.
    HeadlessFramebuffer target (160, 108);
    // Context number 3, the number the first log line below must show.
    ASSERT_TRUE (renderer.prepare (3, false));

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (draw (target, frame (80, 54, 2.0), silentScene()));

    // Built from UTF-8 bytes and placed between the parts of the expected log line.
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    EXPECT_TRUE (lines.contains ("Flubber GL: first frame on context #3" + dash + "viewport 160x108 px, rendering scale 2.00, component 80x54 pt"))
        << lines.joinIntoString ("\n");
    // 80 x 54 points at 1.2 pixels per point gives 96 x 64.8, logged as 96 x 64.
    EXPECT_TRUE (lines.contains ("Flubber GL: blob rendered offscreen at 96x64 px (cap 1.20x displayed point, UI zoom 1.00), composited at full resolution"));
    EXPECT_TRUE (logged ("Flubber GL: draw #1 took "));
    EXPECT_TRUE (logged ("Flubber GL: draw #2 took "));
    // Only the first two draws log their time; the third does not.
    EXPECT_FALSE (logged ("Flubber GL: draw #3 "));
    EXPECT_EQ (renderer.getFrameCount(), 3);
}

TEST_F (FlubberGl, WithoutAPreparedContextFramesOnlyClear)
{
    // A refused context is never prepared; a closed one is released. Neither compiles anything.
    HeadlessFramebuffer target (32, 24);

    // Covers both ways of being unprepared: never prepared, and prepared then released.
    for (const bool preparedThenReleased : { false, true })
    {
        if (preparedThenReleased)
        {
            ASSERT_TRUE (renderer.prepare (1, false));
            renderer.release();
        }

        // Cleared so that only this draw's lines are checked.
        lines.clear();
        EXPECT_FALSE (draw (target, frame (32, 24), silentScene()));
        EXPECT_TRUE (lines.isEmpty()) << lines.joinIntoString ("\n");
        EXPECT_FALSE (renderer.hasBlobProgram (false) || renderer.hasBlobProgram (true));

        // Every pixel is background: the refused frame cleared the target and drew nothing.
        for (const auto& p : target.readPixels())
            ASSERT_EQ (difference (p, background), 0);
    }
}

TEST_F (FlubberGl, EverySixteenthFrameFromElevenOnIsSampled)
{
    HeadlessFramebuffer target (16, 16);
    ASSERT_TRUE (renderer.prepare (1, false));

    const auto drawUpTo = [&] (int frameNumber)
    {
        // ASSERT inside the lambda returns from the lambda only, so a failed draw ends this loop
        // while the test goes on.
        while (renderer.getFrameCount() < frameNumber)
            ASSERT_TRUE (draw (target, frame (16, 16), silentScene()));
    };

    drawUpTo (15);
    // No sample has been taken through frame 15.
    EXPECT_EQ (renderer.getStatistics().count, 0);

    drawUpTo (31);
    EXPECT_EQ (renderer.getStatistics().count, 1);

    const auto stats = renderer.getStatistics();
    EXPECT_TRUE (std::isfinite (stats.average) && stats.average >= 0.0f);
    // With one sample, the maximum equals the average.
    EXPECT_EQ (stats.maximum, stats.average);

    // A reported set starts over with the next sample.
    renderer.requestStatisticsReset();
    drawUpTo (32);
    EXPECT_EQ (renderer.getStatistics().count, 1);
    // The pending reset is consumed by the next draw, and the count starts again from that draw's
    // sample.
    EXPECT_FALSE (renderer.isStatisticsResetPending());

    drawUpTo (48);
    EXPECT_EQ (renderer.getStatistics().count, 2);
}
