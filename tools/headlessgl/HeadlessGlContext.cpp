// EGL only: JUCE's GL headers and EGL's would clash in one file.
#define EGL_NO_X11 1
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "HeadlessGl.h"

#include <cstdio>

HeadlessGlContext::HeadlessGlContext()
{
    // The platform-display entry point is an extension, so it is looked up at run time.
    const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC> (
        eglGetProcAddress ("eglGetPlatformDisplayEXT"));

    if (getPlatformDisplay == nullptr)
    {
        error = "eglGetPlatformDisplayEXT is missing";
        return;
    }

    auto* dpy = getPlatformDisplay (EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;

    if (dpy == EGL_NO_DISPLAY || ! eglInitialize (dpy, &major, &minor))
    {
        error = "no surfaceless EGL display";
        return;
    }

    // Kept as soon as eglInitialize succeeds, so the destructor terminates it even if a later step
    // fails.
    display = dpy;

    if (! eglBindAPI (EGL_OPENGL_API))
    {
        error = "EGL cannot bind desktop OpenGL";
        return;
    }

    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION, 3,
        EGL_CONTEXT_MINOR_VERSION, 2,
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
        EGL_NONE
    };

    // No config is passed and no surface is made, so all drawing goes into framebuffer objects.
    auto* ctx = eglCreateContext (dpy, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);

    if (ctx == EGL_NO_CONTEXT || ! eglMakeCurrent (dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx))
    {
        // Sixteen bytes hold "0x", up to eight hex digits and the terminator; for example, error
        // 0x3009 gives "0x3009".
        char code[16];
        std::snprintf (code, sizeof (code), "0x%04x", (unsigned int) eglGetError());
        error = std::string ("no OpenGL 3.2 core context (EGL error ") + code + ")";

        if (ctx != EGL_NO_CONTEXT)
            eglDestroyContext (dpy, ctx);

        return;
    }

    // Set only here, so isValid() stays false on every failure path above.
    context = ctx;
    // Loading needs the context current, which eglMakeCurrent has just done.
    juce::gl::loadFunctions();
}

HeadlessGlContext::~HeadlessGlContext()
{
    if (context != nullptr)
    {
        eglMakeCurrent (display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext (display, context);
    }

    if (display != nullptr)
        eglTerminate (display);
}
