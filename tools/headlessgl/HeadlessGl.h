#pragma once

#include <juce_opengl/juce_opengl.h>

#include <string>
#include <vector>

/**
    A desktop OpenGL 3.2 core context without a window system or a display: EGL on Mesa's
    surfaceless platform (llvmpipe on a machine without a GPU). The visualiser's GL code runs on it
    unchanged, for tests and for the snapshot tool.

    The constructor makes the context current on the calling thread and loads JUCE's GL entry
    points; isValid() tells whether that worked (getError() says why not).
*/
class HeadlessGlContext
{
public:
    HeadlessGlContext();
    ~HeadlessGlContext();

    bool isValid() const noexcept                   { return context != nullptr; }
    const std::string& getError() const noexcept    { return error; }

private:
    void* display = nullptr;
    void* context = nullptr;
    std::string error;

    JUCE_DECLARE_NON_COPYABLE (HeadlessGlContext)
};

/** An RGBA8 framebuffer of a fixed size that a test or tool draws into and reads back. */
class HeadlessFramebuffer
{
public:
    HeadlessFramebuffer (int width, int height);
    ~HeadlessFramebuffer();

    /** Binds it for drawing and reading, with a viewport over all of it. */
    void bind();

    /** One pixel as stored, 0 ... 255 per channel. */
    struct Pixel
    {
        int r, g, b, a;
    };

    /** The stored bytes, RGBA, top row first. */
    std::vector<Pixel> readPixels() const;

    /** The pixel at (x, y), y counted from the top. */
    Pixel pixelAt (int x, int y) const;

    /** The pixels as an ARGB image, top row first (alpha as stored). */
    juce::Image read() const;

    int getWidth() const noexcept   { return width; }
    int getHeight() const noexcept  { return height; }

private:
    int width, height;
    unsigned int framebuffer = 0, texture = 0;

    JUCE_DECLARE_NON_COPYABLE (HeadlessFramebuffer)
};
