#include "FlubberVisualizer.h"

#include "FlubberScene.h"
#include "core/LogFile.h"
#include "core/dsp/ScopeRingBuffer.h"
#include "editor/Theme.h"

#if defined (__SANITIZE_ADDRESS__)
 #include <dlfcn.h>
 #include <link.h>

 #include <string>
 #include <string_view>
 #include <vector>
#endif

namespace
{
    void writeLog (int level, const juce::String& line)
    {
        LogFile::instance().write (level, line);
    }

    juce::String quoted (const juce::String& s)     { return "\"" + s + "\""; }

    double nowSeconds() noexcept    { return juce::Time::getMillisecondCounterHiRes() * 0.001; }

   #if defined (__SANITIZE_ADDRESS__)
    /** Leak-checking builds only: keeps Mesa's DRI driver (swrast_dri.so under Xvfb, or whichever
        *_dri.so serves the display) loaded until the process exits.

        Mesa unloads the driver when the program's GL display closes, while the driver's own data
        may still point at blocks it allocated (with Debian 12's Mesa 22.3.6-1+deb12u2, a block
        of 128 bytes on some machines). LeakSanitizer checks at exit and scans only what is
        loaded then: it would call such a block a leak "from <unknown module>", which no
        suppression can name. Loaded, the driver's data is scanned like any other library's, so
        its blocks count as reachable, and a leak of the program's own still fails the run. */
    void keepGlDriverLoaded()
    {
        std::vector<std::string> drivers;

        dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* found)
        {
            if (const std::string_view path (info->dlpi_name != nullptr ? info->dlpi_name : ""); path.ends_with ("_dri.so"))
                static_cast<std::vector<std::string>*> (found)->emplace_back (path);

            return 0;
        }, &drivers);

        // Outside the iteration, which holds the loader's lock. The handle is never closed.
        for (const auto& path : drivers)
            (void) dlopen (path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
   #endif
}

FlubberVisualizer::FlubberVisualizer (const ScopeRingBuffer& leftToUse, const ScopeRingBuffer& rightToUse)
    : left (leftToUse),
      right (rightToUse),
      renderer (context, writeLog)
{
    context.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    context.setRenderer (this);
    context.setComponentPaintingEnabled (false);
    context.setContinuousRepainting (false);
    context.attachTo (*this);
    contextAttached = true;

    setInterceptsMouseClicks (false, false);
    updateRenderThreadCopies();

    const auto now = juce::Time::getMillisecondCounter();
    lastActivity = now;
    nextReport = now + 2000;
    startTimerHz (20);
}

FlubberVisualizer::~FlubberVisualizer()
{
    stopTimer();

    // Detaching closes the context on its render thread, which still uses the members below.
    context.detach();
    contextAttached = false;
}

void FlubberVisualizer::triggerRepaint()
{
    // The frame asked for follows a theme switch or a new zoom at once, not a tick later.
    updateRenderThreadCopies();

    if (contextAttached)
        context.triggerRepaint();
}

//==============================================================================
void FlubberVisualizer::paint (juce::Graphics& g)
{
    const auto background = themePalette[ThemeColour::background];
    backgroundArgb = background.getARGB();
    g.fillAll (background);
}

void FlubberVisualizer::resized()                   { updateRenderThreadCopies(); }
void FlubberVisualizer::visibilityChanged()         { updateRenderThreadCopies(); }
void FlubberVisualizer::parentHierarchyChanged()    { updateRenderThreadCopies(); }

void FlubberVisualizer::updateRenderThreadCopies()
{
    showing = isShowing();
    viewWidth = getWidth();
    viewHeight = getHeight();
    backgroundArgb = themePalette[ThemeColour::background].getARGB();
}

//==============================================================================
void FlubberVisualizer::newOpenGLContextCreated()
{
    analysis.reset();
    const int number = ++contextsCreated;
    const auto info = FlubberRenderer::readContextInfo();

   #if defined (__SANITIZE_ADDRESS__)
    keepGlDriverLoaded();
   #endif

    writeLog (LogFile::info, "Flubber GL: context #" + juce::String (number)
                                 + juce::String::fromUTF8 (" created \xe2\x80\x94 renderer=") + quoted (info.renderer)
                                 + " vendor=" + quoted (info.vendor) + " version=" + quoted (info.version)
                                 + " glsl=" + quoted (info.glsl) + " profile=" + info.profile);

    if (isSoftwareRasteriser (info.renderer, info.vendor))
    {
        writeLog (LogFile::warning, juce::String::fromUTF8 ("Flubber GL: software rasteriser refused \xe2\x80\x94 renderer=")
                                        + quoted (info.renderer) + " vendor=" + quoted (info.vendor)
                                        + "; visualiser disabled for this editor, context will be detached");
        renderer.release();
        renderingDisabled = true;
        return;
    }

    // Buffer swaps need not wait for the display's refresh: frames are paced by the timer.
    context.setSwapInterval (0);
    renderer.prepare (number, themeIsDark.load());
    startTime = nowSeconds();
}

void FlubberVisualizer::renderOpenGL()
{
    if (! showing.load (std::memory_order_relaxed))
        return;

    FlubberRenderer::FrameInput input;
    input.componentWidth = viewWidth.load (std::memory_order_relaxed);
    input.componentHeight = viewHeight.load (std::memory_order_relaxed);
    input.renderingScale = context.getRenderingScale();
    input.uiZoom = uiZoom.load (std::memory_order_relaxed);
    input.dark = themeIsDark.load();
    input.background = juce::Colour (backgroundArgb.load (std::memory_order_relaxed));
    input.time = (float) (nowSeconds() - startTime);

    if (! renderer.beginFrame (input))
        return;

    analysis.analyse (left, right);
    renderer.drawFrame (input, FlubberScene::compute (analysis.spectrum().data(), analysis.waveGrid().data(), input.time));
}

void FlubberVisualizer::openGLContextClosing()
{
    const int closed = ++contextsClosed;
    writeLog (LogFile::info, "Flubber GL: context closing (" + juce::String (closed) + " closed / "
                                 + juce::String (contextsCreated.load()) + " created)");
    renderer.release();
}

//==============================================================================
FlubberVisualizer::ContextStep FlubberVisualizer::contextStepFor (bool disabled, bool attached,
                                                                  juce::uint32 now, juce::uint32 lastActivityMs) noexcept
{
    if (disabled)
        return ContextStep::shutDown;

    const juce::uint32 idle = now - lastActivityMs;

    if (idle <= activeWindowMs)
        return attached ? ContextStep::render : ContextStep::attachAndRender;

    return attached && idle > idleDetachMs ? ContextStep::detach : ContextStep::none;
}

void FlubberVisualizer::timerCallback()
{
    updateRenderThreadCopies();
    const auto now = juce::Time::getMillisecondCounter();

    switch (contextStepFor (renderingDisabled.load(), contextAttached, now, lastActivity.load()))
    {
        case ContextStep::shutDown:
            stopTimer();
            context.detach();
            contextAttached = false;
            return;

        case ContextStep::attachAndRender:
            context.attachTo (*this);
            contextAttached = true;
            context.triggerRepaint();
            break;

        case ContextStep::render:
            context.triggerRepaint();
            break;

        case ContextStep::detach:
            context.detach();
            contextAttached = false;
            break;

        case ContextStep::none:
            break;
    }

    reportStatistics (now);
}

void FlubberVisualizer::reportStatistics (juce::uint32 now)
{
    const int created = contextsCreated.load();

    if (created != lastContextSeen)
    {
        lastContextSeen = created;

        if (! statsReported)
            nextReport = now + 2000;
    }

    const auto stats = renderer.getStatistics();

    if ((juce::int32) (now - nextReport) >= 0 && ! renderer.isStatisticsResetPending() && stats.count > 0)
    {
        writeLog (LogFile::info, "Flubber GL: frame time avg " + juce::String (stats.average, 2) + " ms, max "
                                     + juce::String (stats.maximum, 2) + " ms over " + juce::String (stats.count)
                                     + " sampled frames (context #" + juce::String (created) + ")");
        statsReported = true;
        renderer.requestStatisticsReset();
        nextReport = now + 60000;
    }
}
