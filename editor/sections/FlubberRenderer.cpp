/*
 * Draws the visualiser's blob with OpenGL inside its context. prepare uploads the full-screen quad
 * and compiles the composite program and the wanted theme's blob program; release drops every GL
 * object and clears every flag, and prepare calls it first. Each frame, beginFrame picks a
 * compiled theme program, compiling a missing one at most once per prepare, or else only clears to
 * the background. drawFrame then renders the blob either into an offscreen texture at capped
 * resolution, composited up to the viewport, or straight into the host framebuffer. Timings of
 * chosen frames are logged or folded into statistics published through atomics for getStatistics.
 */
#include "FlubberRenderer.h"

#include "FlubberShaders.h"
#include "core/LogFile.h"

#include <climits>
#include <cmath>

using namespace juce::gl;

namespace
{
    // Locations of the blob uniforms, in the order of FlubberShaders::blobUniformNames.
    enum BlobUniform
    {
        iTime, iResolution, uBgColor, uDirect, uEdgeScale,
        uBands, uNrg, uLoud, uExtremeLoud, uK,
        uCoreR, uSurfOff1, uSurfOff2,
        // uB1P, uB1R and uB5 each cover four consecutive locations, one per blob. So uB1R = 17,
        // uB5 = 21, uRo = 25 and numBlobUniforms = 27, and the names array lists 27 entries.
        uB1P, uB1R = uB1P + 4, uB5 = uB1R + 4,
        uRo = uB5 + 4, uCam,
        numBlobUniforms
    };

    // The build fails if the enum, the class constant and the names array disagree in length.
    static_assert (numBlobUniforms == FlubberRenderer::numBlobUniforms);
    static_assert (std::size (FlubberShaders::blobUniformNames) == (size_t) numBlobUniforms);

    // Indices into composite.uniforms, in the order in which lookUp fills them from
    // compositeUniformNames.
    enum CompositeUniform { cResolution, cBgColor, cBlob };

    juce::String fixed (double value, int decimals) { return juce::String (value, decimals); }

    /** Log texts with dashes and other non-ASCII characters. */
    juce::String utf8 (const char* text)            { return juce::String::fromUTF8 (text); }

    template <typename... Functions>
    bool allPresent (Functions... functions) noexcept
    {
        // Fold expression: true only when each entry point compares unequal to nullptr, so one
        // missing pointer makes it false.
        return ((functions != nullptr) && ...);
    }

    double nowMs() noexcept     { return juce::Time::getMillisecondCounterHiRes(); }

    // The full-screen quad as a triangle strip.
    constexpr float quadVertices[] = { -1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f };
}

//==============================================================================
juce::String sanitiseGlString (const char* text)
{
    if (text == nullptr || *text == 0)
        return "n/a";

    juce::String result;

    for (int i = 0; i < 256 && text[i] != 0; ++i)
    {
        const auto c = (unsigned char) text[i];
        result << (c >= 32 && c <= 126 ? (char) c : '?');
    }

    return result;
}

bool isSoftwareRasteriser (const juce::String& renderer, const juce::String& vendor)
{
    // A case-insensitive substring of the renderer name matches. Otherwise only a trimmed vendor
    // equal to Microsoft Corporation counts.
    for (const char* name : { "llvmpipe", "softpipe", "GDI Generic", "Basic Render Driver" })
        if (renderer.containsIgnoreCase (name))
            return true;

    return vendor.trim().equalsIgnoreCase ("Microsoft Corporation");
}

FlubberFrameSize FlubberFrameSize::compute (int componentWidth, int componentHeight,
                                            double renderingScale, float uiZoom) noexcept
{
    // A scale that is not positive and finite counts as 1, and so does a zoom that is not above 1.
    const double scale = renderingScale > 0.0 && std::isfinite (renderingScale) ? renderingScale : 1.0;
    const double zoom = std::isfinite (uiZoom) && uiZoom > 1.0f ? (double) uiZoom : 1.0;
    // Example: component 400 x 300, scale 2 and zoom 1 give s = min(1.2, 2) = 1.2. That makes the
    // viewport 800 x 600, the blob 480 x 360 and edgeScale 2 / 1.2 ≈ 1.67. At scale 1, s = 1, so
    // the blob matches the viewport and edgeScale is 1.
    const double s = std::min (zoom * 1.2, scale);

    FlubberFrameSize size;
    size.viewportWidth = (int) (componentWidth * scale);
    size.viewportHeight = (int) (componentHeight * scale);
    // The blob is at least 1 x 1, so the offscreen texture never gets a zero size; the viewport is
    // not clamped.
    size.blobWidth = std::max (1, (int) (componentWidth * s));
    size.blobHeight = std::max (1, (int) (componentHeight * s));
    size.blobScale = (float) s;
    size.edgeScale = (float) std::max (scale / s, 1.0);
    return size;
}

// Frames 1 and 2 are timed and logged. Sampling starts at 16 and takes every 16th frame after it
// (32, 48, ...), so no frame is both logged and sampled.
bool isLoggedDrawFrame (int frame) noexcept     { return frame == 1 || frame == 2; }
bool isSampledDrawFrame (int frame) noexcept    { return frame >= 11 && frame % 16 == 0; }

//==============================================================================
FlubberRenderer::FlubberRenderer (const juce::OpenGLContext& context, Log logToUse)
    : glContext (context),
      log (std::move (logToUse)),
      lightSlot ("light", FlubberShaders::lightBlob()),
      darkSlot ("dark", FlubberShaders::darkBlob())
{
}

FlubberRenderer::~FlubberRenderer() = default;

void FlubberRenderer::write (int level, const juce::String& line) const
{
    if (log != nullptr)
        log (level, line);
}

FlubberRenderer::ContextInfo FlubberRenderer::readContextInfo()
{
    const auto text = [] (GLenum name) { return sanitiseGlString ((const char*) glGetString (name)); };

    ContextInfo info;
    info.vendor = text (GL_VENDOR);
    info.renderer = text (GL_RENDERER);
    info.version = text (GL_VERSION);
    info.glsl = text (GL_SHADING_LANGUAGE_VERSION);

    // Contexts before 3.2 do not know the query and leave the mask at 0.
    GLint mask = 0;
    glGetIntegerv (GL_CONTEXT_PROFILE_MASK, &mask);
    const auto bits = (GLuint) mask;
    // The core bit is tested first, so a mask carrying both bits reads core.
    info.profile = (bits & GL_CONTEXT_CORE_PROFILE_BIT) != 0            ? "core"
                 : (bits & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) != 0   ? "compatibility"
                                                                        : "unknown(pre-3.2)";

    // Drains pending errors, such as one an old context raises for the unknown profile query. The
    // bound of 8 keeps the loop finite.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {}

    return info;
}

bool FlubberRenderer::hasRequiredEntryPoints() noexcept
{
    // Every GL function the quad and the shader programs call; one missing entry point disables
    // the blob.
    return allPresent (glCreateShader, glShaderSource, glCompileShader, glGetShaderiv, glGetShaderInfoLog,
                       glCreateProgram, glAttachShader, glDeleteShader, glLinkProgram, glGetProgramiv,
                       glGetProgramInfoLog, glUseProgram, glDeleteProgram, glGetUniformLocation,
                       glGetAttribLocation, glEnableVertexAttribArray, glVertexAttribPointer, glUniform1f,
                       glUniform3f, glUniform4f, glUniformMatrix3fv, glUniform1i, glActiveTexture,
                       glGenBuffers, glBindBuffer, glBufferData, glDeleteBuffers, glGenVertexArrays,
                       glBindVertexArray, glDeleteVertexArrays);
}

bool FlubberRenderer::hasFramebufferEntryPoints() noexcept
{
    return allPresent (glGenFramebuffers, glBindFramebuffer, glFramebufferTexture2D,
                       glCheckFramebufferStatus, glDeleteFramebuffers);
}

//==============================================================================
bool FlubberRenderer::prepare (int newContextNumber, bool dark)
{
    // Starting from release lets prepare run again on a new context: old objects, flags and
    // statistics go, and both themes may compile again.
    release();
    contextNumber = newContextNumber;
    statTotal = 0.0;
    statMax = 0.0f;
    statCount = 0;
    publishedAverage = 0.0f;
    publishedMax = 0.0f;
    publishedCount = 0;

    // With entry points missing, ready stays false, so every beginFrame only clears.
    if (! hasRequiredEntryPoints())
    {
        write (LogFile::error, utf8 ("Flubber: GL context lacks the 2.0/3.0 entry points the visualiser needs "
                                     "(no-driver fallback context?) \xe2\x80\x94 blob disabled, editor stays up"));
        release();
        return false;
    }

    // Uploaded once per context and left unbound here, since drawQuad binds the vertex array
    // around each draw.
    glGenVertexArrays (1, &vertexArray);
    glGenBuffers (1, &vertexBuffer);
    glBindVertexArray (vertexArray);
    glBindBuffer (GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData (GL_ARRAY_BUFFER, sizeof (quadVertices), quadVertices, GL_STATIC_DRAW);
    glBindVertexArray (0);
    quadReady = true;
    ready = true;

    // The composite program serves only the offscreen path, so it is compiled only when
    // framebuffer objects exist. useOffscreen records whether it compiled.
    if (hasFramebufferEntryPoints())
    {
        useOffscreen = compileComposite();
    }
    else
    {
        useOffscreen = false;
        write (LogFile::info, utf8 ("Flubber GL: no framebuffer-object entry points \xe2\x80\x94 blob rendered "
                                    "straight to the screen at full resolution"));
    }

    // Only the wanted theme compiles now. On failure prepare still returns true, and because the
    // failed slot is marked tried, beginFrame moves on to the other theme.
    if (! compileBlob (slot (dark)))
        write (LogFile::error, utf8 ("Flubber GL: theme shader unavailable \xe2\x80\x94 will try the other one on the first frame"));

    return true;
}

void FlubberRenderer::release()
{
    // Clearing tried lets both themes compile again after the next prepare. Resetting frameCount
    // to 0 restarts the numbering of logged and sampled frames.
    ready = false;
    quadReady = false;
    frameCount = 0;
    compositeTried = false;
    useOffscreen = false;
    offscreenLogged = false;
    current = nullptr;

    for (auto* s : { &lightSlot, &darkSlot })
    {
        s->tried = false;
        // -1 is the no-uniform location, which GL ignores in glUniform calls, so a stale slot
        // writes nothing.
        s->uniforms.fill (-1);
        s->position = -1;
    }

    composite.uniforms.fill (-1);
    composite.position = -1;

    for (auto* p : { &lightSlot.program, &darkSlot.program, &composite.program })
    {
        // Without the delete entry point a program can only be forgotten.
        if (glDeleteProgram != nullptr)
            p->reset();
        else
            p->release();
    }

    deleteOffscreenTarget();

    // Each id is deleted only when it is set and its delete entry point exists, and both ids are
    // zeroed either way.
    if (vertexBuffer != 0 && glDeleteBuffers != nullptr)
        glDeleteBuffers (1, &vertexBuffer);

    if (vertexArray != 0 && glDeleteVertexArrays != nullptr)
        glDeleteVertexArrays (1, &vertexArray);

    vertexBuffer = 0;
    vertexArray = 0;
}

//==============================================================================
std::unique_ptr<juce::OpenGLShaderProgram> FlubberRenderer::build (const char* fragmentSource, juce::String& error)
{
    auto program = std::make_unique<juce::OpenGLShaderProgram> (glContext);
    const char* failedStage = nullptr;

    // The stages run in order and the first failure names its stage; on success error is left
    // untouched.
    if (! program->addVertexShader (FlubberShaders::vertex))
        failedStage = "Flubber vertex shader error: ";
    else if (! program->addFragmentShader (fragmentSource))
        failedStage = "Flubber fragment shader error: ";
    else if (! program->link())
        failedStage = "Flubber shader link error: ";

    if (failedStage == nullptr)
        return program;

    // Each CRLF becomes two spaces, keeping a multi-line driver message on one log line.
    error = failedStage + program->getLastError().replace ("\r\n", "  ").trim();
    return nullptr;
}

// n ties the names array to the program's uniform slots, so a length mismatch fails to compile.
// The attribute is bound last, which leaves the program in use.
template <size_t n>
void FlubberRenderer::lookUp (Program<n>& p, const char* const (&names)[n])
{
    const auto id = p.program->getProgramID();

    for (size_t i = 0; i < n; ++i)
        p.uniforms[i] = glGetUniformLocation (id, names[i]);

    bindQuad ((int) id, p.position);
}

bool FlubberRenderer::compileBlob (BlobSlot& s)
{
    // Marked tried before building, so a failing shader is not recompiled every frame.
    s.tried = true;
    const auto start = nowMs();
    juce::String error;
    auto program = build (s.fragmentSource, error);
    const auto ms = nowMs() - start;
    const auto context = " ms (context #" + juce::String (contextNumber) + ")";

    if (program == nullptr)
    {
        write (LogFile::error, error);
        write (LogFile::error, "Flubber GL: " + juce::String (s.name) + " shader compile FAILED after " + fixed (ms, 1) + context);
        return false;
    }

    s.program = std::move (program);
    lookUp (s, FlubberShaders::blobUniformNames);
    write (LogFile::info, "Flubber GL: " + juce::String (s.name) + " shader compiled OK in " + fixed (ms, 1) + context);
    return true;
}

bool FlubberRenderer::compileComposite()
{
    compositeTried = true;
    const auto start = nowMs();
    juce::String error;
    auto program = build (FlubberShaders::composite(), error);
    const auto ms = nowMs() - start;

    if (program == nullptr)
    {
        // The composite line carries the message without the stage's prefix.
        const auto message = error.fromFirstOccurrenceOf (": ", false, false);
        write (LogFile::error, utf8 ("Flubber GL: composite shader compile FAILED \xe2\x80\x94 ") + message
                                   + " (context #" + juce::String (contextNumber) + ")");
        return false;
    }

    composite.program = std::move (program);
    lookUp (composite, FlubberShaders::compositeUniformNames);
    write (LogFile::info, "Flubber GL: composite shader compiled OK in " + fixed (ms, 1)
                              + " ms (context #" + juce::String (contextNumber) + ")");
    return true;
}

void FlubberRenderer::bindQuad (int programId, int& position)
{
    glBindVertexArray (vertexArray);
    glBindBuffer (GL_ARRAY_BUFFER, vertexBuffer);
    glUseProgram ((GLuint) programId);
    // Looked up per program, since two programs may place aPosition differently. The result is -1
    // when the shader lacks it, and then no attribute is enabled.
    position = glGetAttribLocation ((GLuint) programId, "aPosition");

    if (position >= 0)
    {
        glEnableVertexAttribArray ((GLuint) position);
        // Two floats per vertex, tightly packed from the start of the buffer bound above. The
        // vertex array stores this pointer and its buffer.
        glVertexAttribPointer ((GLuint) position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    }

    glBindVertexArray (0);
}

void FlubberRenderer::drawQuad()
{
    // JUCE binds a vertex array of its own around rendering: ours is bound for every draw, or a
    // core profile draws nothing.
    glBindVertexArray (vertexArray);
    // Four vertices as a triangle strip: two triangles covering clip space from -1 to 1.
    glDrawArrays (GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray (0);
}

//==============================================================================
bool FlubberRenderer::ensureOffscreenTarget (int width, int height, unsigned int hostFramebuffer)
{
    // The target is reused while its size holds; any change of blob size rebuilds it.
    if (offscreenFramebuffer != 0 && width == offscreenWidth && height == offscreenHeight)
        return true;

    deleteOffscreenTarget();

    glGenTextures (1, &offscreenTexture);
    glBindTexture (GL_TEXTURE_2D, offscreenTexture);
    // Linear filtering interpolates between texels when the texture is drawn larger than it is.
    // Clamping keeps samples at the border from wrapping to the far edge.
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Storage only, with null data; the blob pass clears it before drawing.
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture (GL_TEXTURE_2D, 0);

    glGenFramebuffers (1, &offscreenFramebuffer);
    glBindFramebuffer (GL_FRAMEBUFFER, offscreenFramebuffer);
    glFramebufferTexture2D (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, offscreenTexture, 0);
    const auto status = glCheckFramebufferStatus (GL_FRAMEBUFFER);
    // The host framebuffer is bound back at once, on success or failure.
    glBindFramebuffer (GL_FRAMEBUFFER, hostFramebuffer);

    const auto size = juce::String (width) + "x" + juce::String (height);

    // An incomplete target is reported and deleted; drawFrame then turns useOffscreen off until
    // the next prepare.
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        write (LogFile::warning, "Flubber GL: offscreen blob target " + size + " incomplete (status 0x"
                                     + juce::String::toHexString ((int) status)
                                     + utf8 (") \xe2\x80\x94 falling back to direct rendering at full resolution"));
        deleteOffscreenTarget();
        return false;
    }

    offscreenWidth = width;
    offscreenHeight = height;
    return true;
}

void FlubberRenderer::deleteOffscreenTarget()
{
    if (offscreenFramebuffer != 0 && glDeleteFramebuffers != nullptr)
        glDeleteFramebuffers (1, &offscreenFramebuffer);

    if (offscreenTexture != 0)
        glDeleteTextures (1, &offscreenTexture);

    offscreenFramebuffer = 0;
    offscreenTexture = 0;
    offscreenWidth = 0;
    offscreenHeight = 0;
}

//==============================================================================
bool FlubberRenderer::beginFrame (const FrameInput& input)
{
    // Cleared first, so drawFrame draws nothing unless this call picked a program.
    current = nullptr;

    // A refused context, or one without the entry points, compiles nothing: it only clears.
    if (ready && quadReady)
    {
        // The wanted theme is tried first, then the other. Example: dark is wanted but its compile
        // failed in prepare, so dark is skipped and light compiles here and is used.
        for (const bool dark : { input.dark, ! input.dark })
        {
            auto& s = slot (dark);

            if (s.program == nullptr && ! s.tried)
                compileBlob (s);

            if (s.program != nullptr)
            {
                current = &s;
                return true;
            }
        }
    }

    // No usable program: the whole viewport is cleared to the background and the caller is told
    // nothing will be drawn.
    const auto size = FlubberFrameSize::compute (input.componentWidth, input.componentHeight, input.renderingScale, input.uiZoom);
    glViewport (0, 0, size.viewportWidth, size.viewportHeight);
    glClearColor (input.background.getFloatRed(), input.background.getFloatGreen(), input.background.getFloatBlue(), 1.0f);
    glClear (GL_COLOR_BUFFER_BIT);
    return false;
}

void FlubberRenderer::drawFrame (const FrameInput& input, const FlubberScene& scene)
{
    if (current == nullptr)
        return;

    const auto size = FlubberFrameSize::compute (input.componentWidth, input.componentHeight, input.renderingScale, input.uiZoom);
    const auto W = size.viewportWidth, H = size.viewportHeight;

    // The counter saturates instead of overflowing. Since INT_MAX % 16 is 15, a saturated counter
    // samples no further frames.
    if (frameCount < INT_MAX)
        ++frameCount;

    if (frameCount == 1)
        write (LogFile::info, "Flubber GL: first frame on context #" + juce::String (contextNumber)
                                  + utf8 (" \xe2\x80\x94 viewport ") + juce::String (W) + "x" + juce::String (H)
                                  + " px, rendering scale " + fixed (input.renderingScale, 2) + ", component "
                                  + juce::String (input.componentWidth) + "x" + juce::String (input.componentHeight) + " pt");

    const bool logged = isLoggedDrawFrame (frameCount);
    const bool sampled = isSampledDrawFrame (frameCount);

    GLint hostFramebuffer = 0;
    // The framebuffer bound on entry receives the composite pass and is bound back after the
    // offscreen pass.
    glGetIntegerv (GL_DRAW_FRAMEBUFFER_BINDING, &hostFramebuffer);

    bool offscreen = useOffscreen && composite.program != nullptr;

    // A target that cannot be built drops to direct rendering for this and every later frame until
    // the next prepare.
    if (offscreen && ! ensureOffscreenTarget (size.blobWidth, size.blobHeight, (GLuint) hostFramebuffer))
    {
        useOffscreen = false;
        offscreen = false;
    }

    if (offscreen && ! offscreenLogged)
    {
        offscreenLogged = true;
        write (LogFile::info, "Flubber GL: blob rendered offscreen at " + juce::String (size.blobWidth) + "x"
                                  + juce::String (size.blobHeight) + " px (cap 1.20x displayed point, UI zoom "
                                  + fixed (input.uiZoom, 2) + "), composited at full resolution");
    }

    const auto& bg = input.background;
    double start = 0.0;

    if (logged || sampled)
    {
        // glFinish before the clock starts keeps earlier queued GL work out of the time. The later
        // one makes the time include the GPU finishing this draw. Only timed frames pay for these
        // stalls.
        glFinish();
        start = nowMs();
    }

    // With blending off, the shader's output replaces what is already in the target.
    glDisable (GL_BLEND);

    if (offscreen)
    {
        glBindFramebuffer (GL_FRAMEBUFFER, offscreenFramebuffer);
        glViewport (0, 0, size.blobWidth, size.blobHeight);
        // The offscreen target is cleared to transparent black; direct rendering clears to the
        // background.
        glClearColor (0.0f, 0.0f, 0.0f, 0.0f);
    }
    else
    {
        glViewport (0, 0, W, H);
        glClearColor (bg.getFloatRed(), bg.getFloatGreen(), bg.getFloatBlue(), 1.0f);
    }

    glClear (GL_COLOR_BUFFER_BIT);
    current->program->use();

    if (offscreen)
        setBlobUniforms (*current, input, scene, size.blobWidth, size.blobHeight, false, size.edgeScale);
    else
        setBlobUniforms (*current, input, scene, W, H, true, 1.0f);

    drawQuad();

    if (offscreen)
    {
        glBindFramebuffer (GL_FRAMEBUFFER, (GLuint) hostFramebuffer);
        glViewport (0, 0, W, H);
        glClearColor (bg.getFloatRed(), bg.getFloatGreen(), bg.getFloatBlue(), 1.0f);
        glClear (GL_COLOR_BUFFER_BIT);

        composite.program->use();
        // The composite samples texture unit 0 across the full viewport, and the texture is
        // unbound afterwards.
        glUniform3f (composite.uniforms[cResolution], (float) W, (float) H, 1.0f);
        glUniform3f (composite.uniforms[cBgColor], bg.getFloatRed(), bg.getFloatGreen(), bg.getFloatBlue());
        glActiveTexture (GL_TEXTURE0);
        glBindTexture (GL_TEXTURE_2D, offscreenTexture);
        glUniform1i (composite.uniforms[cBlob], 0);
        drawQuad();
        glBindTexture (GL_TEXTURE_2D, 0);
    }

    if (logged || sampled)
    {
        glFinish();
        const double ms = nowMs() - start;

        // Frames 1 and 2 are written to the log; sampled frames only feed the statistics.
        if (logged)
            write (LogFile::info, "Flubber GL: draw #" + juce::String (frameCount) + " took " + fixed (ms, 1)
                                      + " ms (context #" + juce::String (contextNumber) + ")");
        else
            addSample (ms);
    }
}

void FlubberRenderer::setBlobUniforms (const BlobSlot& s, const FrameInput& input, const FlubberScene& scene,
                                       int width, int height, bool direct, float edgeScale)
{
    // Locations come from the slot, since the light and dark programs are looked up separately.
    const auto& u = s.uniforms;
    const auto vec3 = [] (int location, const FlubberScene::Vec3& v) { glUniform3f (location, v[0], v[1], v[2]); };
    const auto vec4 = [] (int location, const std::array<float, 4>& v) { glUniform4f (location, v[0], v[1], v[2], v[3]); };

    glUniform1f (u[iTime], input.time);
    glUniform3f (u[iResolution], (float) width, (float) height, 1.0f);
    glUniform1f (u[uDirect], direct ? 1.0f : 0.0f);
    glUniform1f (u[uEdgeScale], edgeScale);
    glUniform3f (u[uBgColor], input.background.getFloatRed(), input.background.getFloatGreen(), input.background.getFloatBlue());

    vec4 (u[uBands], scene.bands);
    glUniform1f (u[uNrg], scene.energy);
    glUniform1f (u[uLoud], scene.loud);
    glUniform1f (u[uExtremeLoud], scene.extremeLoud);
    glUniform1f (u[uK], scene.k);
    vec3 (u[uCoreR], scene.coreRadii);
    vec3 (u[uSurfOff1], scene.surfaceOffset1);
    vec3 (u[uSurfOff2], scene.surfaceOffset2);

    // Four blobs: k offsets into the four-location runs that start at uB1P, uB1R and uB5.
    for (int k = 0; k < 4; ++k)
    {
        vec3 (u[(size_t) (uB1P + k)], scene.blobCentres[(size_t) k]);
        vec3 (u[(size_t) (uB1R + k)], scene.blobRadii[(size_t) k]);
        vec4 (u[(size_t) (uB5 + k)], scene.spheres[(size_t) k]);
    }

    vec3 (u[uRo], scene.cameraOrigin);
    // One 3 x 3 matrix of nine floats, passed without transposing.
    glUniformMatrix3fv (u[uCam], 1, GL_FALSE, scene.camera.data());
}

//==============================================================================
void FlubberRenderer::addSample (double ms)
{
    // Non-finite or negative timings are dropped.
    if (! std::isfinite (ms) || ms < 0.0)
        return;

    // exchange reads and clears a reset request in one step, so a request set meanwhile is not
    // lost. The statistics also restart once 100000 samples are held, before the next sample is
    // added.
    if (resetStatistics.exchange (false) || statCount > 99999)
    {
        statTotal = 0.0;
        statMax = 0.0f;
        statCount = 0;
    }

    statTotal += ms;
    statMax = std::max (statMax, (float) ms);
    ++statCount;

    // The count is stored last with release and read first with acquire. A reader therefore sees
    // an average and a maximum at least as new as that count, though a concurrent update may pair
    // them with a newer sample.
    publishedAverage.store ((float) (statTotal / statCount), std::memory_order_relaxed);
    publishedMax.store (statMax, std::memory_order_relaxed);
    publishedCount.store (statCount, std::memory_order_release);
}

FlubberRenderer::Statistics FlubberRenderer::getStatistics() const noexcept
{
    Statistics s;
    s.count = publishedCount.load (std::memory_order_acquire);
    s.average = publishedAverage.load (std::memory_order_relaxed);
    s.maximum = publishedMax.load (std::memory_order_relaxed);
    return s;
}
