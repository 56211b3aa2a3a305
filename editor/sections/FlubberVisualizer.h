#pragma once

#include "FlubberAnalysis.h"
#include "FlubberRenderer.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>

struct ScopeRingBuffer;

/**
    The Home page's audio visualiser: an OpenGL view of a glossy metaball blob inside an oval with
    axis lines, on the theme's background. The blob's size, lobes and motion follow the instance's
    output, read from the processor's two scope buffers.

    It never endangers the editor: it refuses software rasterisers (the view then stays the
    background colour), tolerates contexts without the entry points it needs, detaches its context
    when the editor has not painted for 5 s, renders the blob at a capped resolution, and logs every
    step ("Flubber GL: ..."). It takes no mouse input.

    Threads
    - Message thread: construction, destruction, paint, the 20 Hz timer (attach, detach, one frame
      per tick while the editor paints, the statistics line), and the editor's writes of
      lastActivity and uiZoom.
    - The context's render thread: context creation and closing, every frame with its analysis.
      It reads the scope buffers while the audio thread writes them, without a lock, and reads only
      atomic copies of what the message thread owns (showing, size, background colour, zoom).
*/
class FlubberVisualizer : public juce::Component,
                          public juce::OpenGLRenderer,
                          public juce::Timer
{
public:
    FlubberVisualizer (const ScopeRingBuffer& left, const ScopeRingBuffer& right);
    ~FlubberVisualizer() override;

    /** Millisecond stamp (juce::Time::getMillisecondCounter) of the editor's last paint. The
        context stays attached while this is recent. Written by the editor. */
    std::atomic<juce::uint32> lastActivity { 0 };

    /** The editor's UI zoom (at least 1); the blob's resolution follows it. Written by the editor,
        followed by triggerRepaint(). */
    std::atomic<float> uiZoom { 1.0f };

    /** Asks the context for one frame, when it is attached, with the current theme and size.
        Message thread. */
    void triggerRepaint();

    /** Fills the view with the theme's background (seen while no context draws). */
    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    void timerCallback() override;

    /** What a timer tick does with the context. */
    enum class ContextStep
    {
        shutDown,           // a software rasteriser was refused: stop the timer, detach for good
        attachAndRender,    // the editor paints: attach, then ask for a frame
        render,             // the editor paints and the context is attached: ask for a frame
        detach,             // no editor paint for more than 5 s: release the context
        none
    };

    /** The step for a tick at `now` (milliseconds; the difference wraps as the counter does). */
    static ContextStep contextStepFor (bool renderingDisabled, bool attached,
                                       juce::uint32 now, juce::uint32 lastActivity) noexcept;

    /** The editor painted within this many milliseconds: frames are drawn. */
    static constexpr juce::uint32 activeWindowMs = 500;

    /** No editor paint for longer than this: the context is released. */
    static constexpr juce::uint32 idleDetachMs = 5000;

    //==============================================================================
    // State for tests.
    bool isContextAttached() const noexcept         { return contextAttached; }
    bool isRenderingDisabled() const noexcept       { return renderingDisabled.load(); }
    int getContextsCreated() const noexcept         { return contextsCreated.load(); }
    int getContextsClosed() const noexcept          { return contextsClosed.load(); }

private:
    void updateRenderThreadCopies();
    void reportStatistics (juce::uint32 now);

    const ScopeRingBuffer& left;
    const ScopeRingBuffer& right;

    juce::OpenGLContext context;
    bool contextAttached = false;

    FlubberRenderer renderer;
    FlubberAnalysis analysis;           // render thread
    double startTime = 0.0;             // render thread: seconds, when the context was created

    std::atomic<int> contextsCreated { 0 }, contextsClosed { 0 };
    std::atomic<bool> renderingDisabled { false };

    // Copies of message-thread state for the render thread.
    std::atomic<bool> showing { false };
    std::atomic<int> viewWidth { 0 }, viewHeight { 0 };
    std::atomic<juce::uint32> backgroundArgb { 0xff000000 };

    // Statistics line (message thread).
    juce::uint32 nextReport = 0;
    int lastContextSeen = 0;
    bool statsReported = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlubberVisualizer)
};
