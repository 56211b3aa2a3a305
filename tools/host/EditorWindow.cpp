// The `editor` command: opens the plug-in's own editor in a real top-level window, as a DAW does,
// while another thread renders audio through the instance; optionally clicks into it through the
// X server's input path, captures what the X server shows, and closes and reopens it.

#include "HostCommands.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace host
{
namespace
{
std::atomic<int> xErrorCount { 0 };

/** Counts X errors and carries on. Under Xvfb, with no window manager, a plug-in's copy of JUCE
    can leave Xlib's default handler installed, which ends the whole process on the first harmless
    BadAtom; DAWs install their own handler for the same reason. */
int countXError (Display*, XErrorEvent*)
{
    ++xErrorCount;
    return 0;
}

/** Renders blocks through the instance at the pace of real time, looping the built-in phrase, on
    a thread of its own (the host's audio thread) until stopped. */
class AudioThread
{
public:
    AudioThread (juce::AudioPluginInstance& p, const RunOptions& o) : instance (p), options (o)
    {
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    int blocks() const noexcept  { return numBlocks.load(); }
    float peak() const noexcept  { return peakLevel.load(); }

private:
    void run()
    {
        const auto phrase = builtInPhrase();
        const double phraseSeconds = 3.5;
        const int channels = juce::jmax (2, instance.getTotalNumOutputChannels());
        juce::AudioBuffer<float> block (channels, options.blockSize);
        juce::MidiBuffer midi;
        const auto start = std::chrono::steady_clock::now();
        juce::int64 position = 0;
        int nextEvent = 0;

        while (! stop)
        {
            const auto phraseStart = (juce::int64) (phraseSeconds * options.sampleRate);
            if (position >= phraseStart)
            {
                position = 0;
                nextEvent = 0;
            }

            midi.clear();
            while (nextEvent < phrase.getNumEvents())
            {
                const auto& message = phrase.getEventPointer (nextEvent)->message;
                const auto at = (juce::int64) std::llround (message.getTimeStamp() * options.sampleRate);
                if (at >= position + options.blockSize)
                    break;
                midi.addEvent (message, (int) juce::jmax ((juce::int64) 0, at - position));
                ++nextEvent;
            }

            block.clear();
            instance.processBlock (block, midi);
            position += options.blockSize;

            peakLevel = juce::jmax (peakLevel.load(), block.getMagnitude (0, block.getNumSamples()));
            const auto rendered = ++numBlocks;
            const auto due = start + std::chrono::duration<double> ((double) rendered * options.blockSize / options.sampleRate);
            std::this_thread::sleep_until (due);
        }
    }

    juce::AudioPluginInstance& instance;
    const RunOptions& options;
    std::atomic<bool> stop { false };
    std::atomic<int> numBlocks { 0 };
    std::atomic<float> peakLevel { 0.0f };
    std::thread thread;
};

/** A top-level window holding the plug-in's editor, sized by it. */
class HostWindow : public juce::DocumentWindow
{
public:
    explicit HostWindow (juce::AudioProcessorEditor& editor)
        : juce::DocumentWindow ("Tessorix", juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&editor, true);
        setTopLeftPosition (0, 0);
        setVisible (true);
    }

    void closeButtonPressed() override {}
};

/** The X server's own picture of a screen area (the editor and anything over it, menus included). */
juce::Image captureScreenArea (Display* display, juce::Rectangle<int> area)
{
    const auto root = DefaultRootWindow (display);
    XImage* xImage = XGetImage (display, root, area.getX(), area.getY(), (unsigned) area.getWidth(),
                                (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (xImage == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    auto channel = [] (unsigned long pixel, unsigned long mask)
    {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) { mask >>= 1; ++shift; }
        return (juce::uint8) (((pixel >> shift) & mask) * 255 / juce::jmax (1ul, mask));
    };

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (xImage, x, y);
            image.setPixelAt (x, y, juce::Colour (channel (pixel, xImage->red_mask), channel (pixel, xImage->green_mask),
                                                  channel (pixel, xImage->blue_mask)));
        }

    XDestroyImage (xImage);
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return image.isValid() && out.openedOk() && png.writeImageToStream (image, out);
}

/** A left click at a point of the screen through the XTEST extension: the same input path as a
    user's mouse. */
void clickAt (Display* display, juce::Point<int> screenPoint)
{
    XTestFakeMotionEvent (display, -1, screenPoint.x, screenPoint.y, CurrentTime);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XFlush (display);
}

void pump (double seconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) std::lround (seconds * 1000.0));
}

bool samePicture (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || a.getBounds() != b.getBounds())
        return false;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;

    return true;
}

/** A loaded machine maps, paints and answers clicks late: these waits keep the message loop
    running until the X server shows what is due, and give up after a few seconds. */
constexpr double patienceSeconds = 5.0;

void waitUntilViewable (Display* display, juce::Component& editor)
{
    for (double waited = 0.0; waited < patienceSeconds; waited += 0.05)
    {
        if (auto* peer = editor.getPeer())
        {
            XWindowAttributes attributes {};
            XSync (display, False);
            if (XGetWindowAttributes (display, (::Window) peer->getNativeHandle(), &attributes) != 0
                && attributes.map_state == IsViewable)
                return;
        }

        pump (0.05);
    }
}

/** The picture once two captures a tenth of a second apart agree. */
juce::Image settledPicture (Display* display, juce::Rectangle<int> area)
{
    auto picture = captureScreenArea (display, area);

    for (double waited = 0.0; waited < patienceSeconds; waited += 0.1)
    {
        pump (0.1);
        auto next = captureScreenArea (display, area);
        if (samePicture (picture, next))
            break;

        picture = std::move (next);
    }

    return picture;
}

/** Clicks, then waits until the picture shows the click's answer (or the wait runs out, for a
    click that changes nothing) and has settled. */
void clickAndWait (Display* display, juce::Point<int> screenPoint, juce::Rectangle<int> area)
{
    const auto before = captureScreenArea (display, area);
    clickAt (display, screenPoint);
    pump (0.4);

    for (double waited = 0.0; waited < patienceSeconds && samePicture (before, captureScreenArea (display, area)); waited += 0.1)
        pump (0.1);

    (void) settledPicture (display, area);
}
} // namespace

int openEditor (const RunOptions& options)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::cerr << "editor: no X display (run under xvfb-run)\n";
        return 1;
    }

    auto instance = prepareInstance (options);
    if (instance == nullptr)
    {
        XCloseDisplay (display);
        return 1;
    }

    if (! instance->hasEditor())
    {
        std::cerr << "editor: the plug-in has no editor\n";
        XCloseDisplay (display);
        return 1;
    }

    int failures = 0;
    juce::Array<double> openMs;

    {
        AudioThread audio (*instance, options);

        for (int cycle = 1; cycle <= options.editorCycles; ++cycle)
        {
            const auto started = juce::Time::getMillisecondCounterHiRes();
            std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
            if (editor == nullptr)
            {
                std::cerr << "editor: cycle " << cycle << ": the plug-in created no editor\n";
                ++failures;
                break;
            }

            XSetErrorHandler (countXError);
            auto window = std::make_unique<HostWindow> (*editor);
            openMs.add (juce::Time::getMillisecondCounterHiRes() - started);

            const int blocksBefore = audio.blocks();
            pump (options.editorOpenSeconds);
            if (cycle == 1)
                waitUntilViewable (display, *editor);

            const auto area = editor->getScreenBounds();
            if (cycle == 1)
                std::cout << "editor size: " << area.getWidth() << " x " << area.getHeight() << "\n";

            if (cycle == 1 && options.capture != juce::File())
            {
                if (writePng (settledPicture (display, area), options.capture))
                    std::cout << "captured " << options.capture.getFullPathName() << "\n";
                else
                    ++failures, std::cerr << "editor: cannot capture to " << options.capture.getFullPathName() << "\n";
            }

            for (const auto point : options.clicks)
            {
                const juce::Point<int> screenPoint { area.getX() + area.getWidth() * point.x / 920,
                                                     area.getY() + area.getHeight() * point.y / 615 };
                if (cycle == 1)
                    clickAndWait (display, screenPoint, area);
                else
                    clickAt (display, screenPoint), pump (0.4);
            }

            if (cycle == 1 && ! options.clicks.isEmpty() && options.captureClicked != juce::File())
            {
                if (writePng (settledPicture (display, area), options.captureClicked))
                    std::cout << "captured " << options.captureClicked.getFullPathName() << "\n";
                else
                    ++failures, std::cerr << "editor: cannot capture to " << options.captureClicked.getFullPathName() << "\n";
            }

            if (options.clickMenu)
            {
                // The settings menu button sits at the right end of the header, 896, 17 of 920 x 615.
                clickAt (display, { area.getX() + area.getWidth() * 896 / 920, area.getY() + area.getHeight() * 17 / 615 });
                pump (0.4);

                if (cycle == 1 && options.captureMenu != juce::File())
                {
                    const auto withMenu = area.withHeight (area.getHeight() + 40);
                    if (writePng (settledPicture (display, withMenu), options.captureMenu))
                        std::cout << "captured " << options.captureMenu.getFullPathName() << "\n";
                    else
                        ++failures, std::cerr << "editor: cannot capture to " << options.captureMenu.getFullPathName() << "\n";
                }
            }

            if (audio.blocks() == blocksBefore)
            {
                std::cerr << "editor: cycle " << cycle << ": no audio block was rendered while the editor was open\n";
                ++failures;
            }

            // Closed as a DAW closes it: the window goes, then the view is removed and released.
            window->clearContentComponent();
            window.reset();
            editor.reset();
            XSetErrorHandler (countXError);
            pump (0.05);
        }

        std::cout << "audio blocks rendered: " << audio.blocks() << "\n"
                  << "audio peak: " << audio.peak() << "\n";
    }

    instance->releaseResources();
    instance.reset();
    XCloseDisplay (display);

    if (! openMs.isEmpty())
    {
        auto sorted = openMs;
        sorted.sort();
        std::cout << "editor cycles: " << openMs.size() << "\n"
                  << "editor open ms (median): " << sorted[sorted.size() / 2] << "\n";
    }
    std::cout << "x errors ignored: " << xErrorCount.load() << "\n";

    return failures == 0 ? 0 : 1;
}
} // namespace host
