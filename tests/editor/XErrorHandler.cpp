// An X error handler for tests that put windows on screen. A test program is no JUCE application,
// so JUCE leaves Xlib's default handler in place, which exits the process on the first harmless
// error (under Xvfb there is no window manager, and atoms such as WM_STATE do not exist). As a
// DAW does, the tests install one that counts and carries on.

#include <X11/Xlib.h>

#include <atomic>

namespace editortest
{
    static std::atomic<int> xErrors { 0 };

    static int countXError (Display*, XErrorEvent*)
    {
        xErrors.fetch_add (1, std::memory_order_relaxed);
        return 0;
    }

    void installXErrorHandler()
    {
        XSetErrorHandler (countXError);
    }
}
