#pragma once

/**
    The visualiser's GLSL 1.50 programs (OpenGL 3.2 core), as text.

    - vertex: shared by every pass; passes the full-screen quad's `aPosition` through.
    - lightBlob, darkBlob: ray-march and shade the metaball body. They are one program with the
      theme's constants in front. With uDirect = 1 they draw the whole picture (background, axes,
      oval and blob); with uDirect = 0 only the blob, premultiplied, into the offscreen target, with
      transparent black wherever nothing is hit.
    - composite: draws the background, axes and oval edge at full resolution over the upscaled
      offscreen blob (`uBlob`, premultiplied alpha).

    Every per-frame value comes from the CPU (FlubberScene); the programs do per-pixel work only.
    `fragColorOut` is each fragment program's output.
*/
namespace FlubberShaders
{
    extern const char* const vertex;
    const char* lightBlob();
    const char* darkBlob();
    const char* composite();

    /** The uniforms of a blob program, in the order FlubberRenderer keeps their locations. */
    inline constexpr const char* blobUniformNames[] = {
        "iTime", "iResolution", "uBgColor", "uDirect", "uEdgeScale",
        "uBands", "uNrg", "uLoud", "uExtremeLoud", "uK",
        "uCoreR", "uSurfOff1", "uSurfOff2",
        "uB1P", "uB2P", "uB3P", "uB4P",
        "uB1R", "uB2R", "uB3R", "uB4R",
        "uB5", "uB6", "uB7", "uB8",
        "uRo", "uCam"
    };

    /** The uniforms of the composite program. */
    inline constexpr const char* compositeUniformNames[] = { "iResolution", "uBgColor", "uBlob" };
}
