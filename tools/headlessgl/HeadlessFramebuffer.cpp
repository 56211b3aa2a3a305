/*
 * Gives off-screen GL drawing a fixed-size RGBA8 colour target and reads it back to the CPU. The
 * constructor allocates a texture, attaches it as colour attachment 0 of a new framebuffer object,
 * and leaves that framebuffer bound with a full-size viewport. The destructor unbinds and deletes
 * both. readPixels copies the image in one glReadPixels call and flips it so the top row comes
 * first, and pixelAt and read are built on its result. Every call needs a current GL context with
 * JUCE's entry points loaded, as HeadlessGlContext provides.
 */
#include "HeadlessGl.h"

using namespace juce::gl;

HeadlessFramebuffer::HeadlessFramebuffer (int w, int h)
    : width (w), height (h)
{
    glGenTextures (1, &texture);
    glBindTexture (GL_TEXTURE_2D, texture);
    // Null data only allocates storage, so the contents stay undefined until something is drawn.
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture (GL_TEXTURE_2D, 0);

    glGenFramebuffers (1, &framebuffer);
    // Binding must come first because glFramebufferTexture2D attaches to whatever framebuffer is
    // bound to GL_FRAMEBUFFER.
    bind();
    glFramebufferTexture2D (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
}

HeadlessFramebuffer::~HeadlessFramebuffer()
{
    // Unbinds first so that later draws do not target a deleted name.
    glBindFramebuffer (GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers (1, &framebuffer);
    glDeleteTextures (1, &texture);
}

void HeadlessFramebuffer::bind()
{
    glBindFramebuffer (GL_FRAMEBUFFER, framebuffer);
    glViewport (0, 0, width, height);
}

std::vector<HeadlessFramebuffer::Pixel> HeadlessFramebuffer::readPixels() const
{
    std::vector<juce::uint8> rgba ((size_t) (width * height * 4));
    glBindFramebuffer (GL_READ_FRAMEBUFFER, framebuffer);
    // Tight packing means row n of the buffer starts at n * width * 4, which the flip below relies
    // on.
    glPixelStorei (GL_PACK_ALIGNMENT, 1);
    glReadPixels (0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());

    std::vector<Pixel> pixels ((size_t) (width * height));

    // GL's first row is the bottom one.
    for (int y = 0; y < height; ++y)
    {
        // For height 4, output row 0 reads GL row 3, the last one written.
        const auto* row = rgba.data() + (size_t) ((height - 1 - y) * width * 4);

        for (int x = 0; x < width; ++x)
            pixels[(size_t) (y * width + x)] = { row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3] };
    }

    return pixels;
}

HeadlessFramebuffer::Pixel HeadlessFramebuffer::pixelAt (int x, int y) const
{
    // Reads back the whole framebuffer on every call; y counts from the top, as in readPixels.
    return readPixels()[(size_t) (y * width + x)];
}

juce::Image HeadlessFramebuffer::read() const
{
    const auto pixels = readPixels();
    juce::Image image (juce::Image::ARGB, width, height, false);
    const juce::Image::BitmapData bits (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto& p = pixels[(size_t) (y * width + x)];
            bits.setPixelColour (x, y, juce::Colour ((juce::uint8) p.r, (juce::uint8) p.g, (juce::uint8) p.b, (juce::uint8) p.a));
        }

    return image;
}
