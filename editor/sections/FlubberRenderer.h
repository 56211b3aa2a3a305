#pragma once

#include "FlubberScene.h"

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

/** A GL string as the visualiser logs it: "n/a" when absent or empty, otherwise at most 256
    characters with every character outside 32 ... 126 replaced by "?". */
juce::String sanitiseGlString (const char* text);

/** True for a context that a software rasteriser draws: a renderer naming llvmpipe, softpipe,
    GDI Generic or the Basic Render Driver (in any case), or the vendor "Microsoft Corporation"
    (white space around it and case ignored). The visualiser refuses such contexts. */
bool isSoftwareRasteriser (const juce::String& renderer, const juce::String& vendor);

/** The pixel sizes of one frame. The blob is rendered at most at 1.2 x the UI zoom per displayed
    point (never above the display's own scale) and upscaled to the viewport. */
struct FlubberFrameSize
{
    int viewportWidth = 1, viewportHeight = 1;  // the component in pixels
    int blobWidth = 1, blobHeight = 1;          // the offscreen blob target
    float blobScale = 1.0f;                     // blob pixels per point
    float edgeScale = 1.0f;                     // the upscale factor, at least 1

    static FlubberFrameSize compute (int componentWidth, int componentHeight,
                                     double renderingScale, float uiZoom) noexcept;
};

/** Frames whose draw time is measured (with glFinish): 1 and 2, which are logged, and every 16th
    from 11 on, which go into the statistics. */
bool isLoggedDrawFrame (int frame) noexcept;
bool isSampledDrawFrame (int frame) noexcept;

/**
    The visualiser's GL work on one context at a time: the blob programs of both themes and the
    composite program, the full-screen quad, the offscreen blob target, the frame's draw calls and
    their timing, and the log lines of all of it.

    It knows nothing of components or of the audio: FlubberVisualizer feeds it from its OpenGL
    context, the tests and the snapshot tool from a headless context. Every call but the constructor,
    the destructor and the statistics runs on the thread whose GL context is current.
*/
class FlubberRenderer
{
public:
    /** Receives every log line with its LogFile level. */
    using Log = std::function<void (int level, const juce::String& line)>;

    /** The programs are built on `context` (JUCE's shader programs take their entry points
        through it; it need not be attached). */
    FlubberRenderer (const juce::OpenGLContext& context, Log log);
    ~FlubberRenderer();

    /** What the current context says about itself, sanitised; pending GL errors are drained. */
    struct ContextInfo
    {
        juce::String vendor, renderer, version, glsl, profile;
    };

    static ContextInfo readContextInfo();

    /** True when the 30 GL 2.0 and 3.0 entry points that drawing needs are all there. */
    static bool hasRequiredEntryPoints() noexcept;

    /** True when the five framebuffer-object entry points are there. */
    static bool hasFramebufferEntryPoints() noexcept;

    /** Makes a fresh context ready to draw: checks the entry points, builds the quad, the
        offscreen path with its composite program, and the blob program of the given theme.
        Returns false, after logging, when entry points are missing: frames then only clear. */
    bool prepare (int contextNumber, bool dark);

    /** Releases every GL object of the current context. Until the next prepare, frames only
        clear to the background and nothing is compiled. */
    void release();

    /** Draws straight to the framebuffer at full resolution from now on, as after a failed
        offscreen target, until the next prepare. The snapshot tool and the tests show both paths. */
    void useDirectRendering() noexcept                  { useOffscreen = false; }

    /** What a frame needs besides the scene. */
    struct FrameInput
    {
        int componentWidth = 0, componentHeight = 0;    // points
        double renderingScale = 1.0;                    // pixels per point
        float uiZoom = 1.0f;
        bool dark = false;
        juce::Colour background;
        float time = 0.0f;                              // seconds since the context started
    };

    /** Starts a frame: picks the theme's blob program, compiling it when it has not been tried on
        this context, else the other theme's. When no program can draw, clears the viewport to the
        background and returns false. */
    bool beginFrame (const FrameInput& input);

    /** Draws the frame that beginFrame accepted into the framebuffer bound now: offscreen and
        composited when the offscreen path works, else straight to it. */
    void drawFrame (const FrameInput& input, const FlubberScene& scene);

    /** Frame-time statistics as last published by the drawing thread. Any thread. */
    struct Statistics
    {
        float average = 0.0f, maximum = 0.0f;
        int count = 0;
    };

    Statistics getStatistics() const noexcept;

    /** Asks the drawing thread to restart the statistics with its next sampled frame. */
    void requestStatisticsReset() noexcept              { resetStatistics.store (true); }
    bool isStatisticsResetPending() const noexcept      { return resetStatistics.load(); }

    //==============================================================================
    // What the current context holds, for tests and tools.
    static constexpr int numBlobUniforms = 27;
    static constexpr int numCompositeUniforms = 3;

    bool hasBlobProgram (bool dark) const noexcept      { return slot (dark).program != nullptr; }
    bool hasCompositeProgram() const noexcept           { return composite.program != nullptr; }
    bool isOffscreen() const noexcept                   { return useOffscreen; }
    int getFrameCount() const noexcept                  { return frameCount; }
    unsigned int getOffscreenTexture() const noexcept   { return offscreenTexture; }

    const std::array<int, numBlobUniforms>& getBlobUniformLocations (bool dark) const noexcept  { return slot (dark).uniforms; }
    const std::array<int, numCompositeUniforms>& getCompositeUniformLocations() const noexcept  { return composite.uniforms; }
    int getBlobPositionAttribute (bool dark) const noexcept     { return slot (dark).position; }
    int getCompositePositionAttribute() const noexcept          { return composite.position; }

private:
    template <size_t numUniforms>
    struct Program
    {
        std::unique_ptr<juce::OpenGLShaderProgram> program;
        std::array<int, numUniforms> uniforms;
        int position = -1;

        Program()   { uniforms.fill (-1); }
    };

    struct BlobSlot : Program<numBlobUniforms>
    {
        const char* name;
        const char* fragmentSource;
        bool tried = false;

        BlobSlot (const char* n, const char* source) : name (n), fragmentSource (source) {}
    };

    const BlobSlot& slot (bool dark) const noexcept     { return dark ? darkSlot : lightSlot; }
    BlobSlot& slot (bool dark) noexcept                 { return dark ? darkSlot : lightSlot; }

    std::unique_ptr<juce::OpenGLShaderProgram> build (const char* fragmentSource, juce::String& error);
    bool compileBlob (BlobSlot&);
    bool compileComposite();
    template <size_t n> void lookUp (Program<n>&, const char* const (&names)[n]);
    void bindQuad (int programId, int& position);
    bool ensureOffscreenTarget (int width, int height, unsigned int hostFramebuffer);
    void deleteOffscreenTarget();
    void drawQuad();
    void setBlobUniforms (const BlobSlot&, const FrameInput&, const FlubberScene&, int width, int height,
                          bool direct, float edgeScale);
    void addSample (double milliseconds);
    void write (int level, const juce::String& line) const;

    const juce::OpenGLContext& glContext;
    Log log;

    BlobSlot lightSlot, darkSlot;
    Program<numCompositeUniforms> composite;
    BlobSlot* current = nullptr;

    int contextNumber = 0;
    bool ready = false;             // prepared, with every entry point: frames may compile and draw
    bool quadReady = false;
    bool compositeTried = false;
    bool useOffscreen = false;
    bool offscreenLogged = false;
    unsigned int vertexArray = 0, vertexBuffer = 0;
    unsigned int offscreenFramebuffer = 0, offscreenTexture = 0;
    int offscreenWidth = 0, offscreenHeight = 0;

    int frameCount = 0;
    double statTotal = 0.0;
    float statMax = 0.0f;
    int statCount = 0;

    std::atomic<float> publishedAverage { 0.0f }, publishedMax { 0.0f };
    std::atomic<int> publishedCount { 0 };
    std::atomic<bool> resetStatistics { false };

    JUCE_DECLARE_NON_COPYABLE (FlubberRenderer)
};
