#pragma once

#include <array>

/**
    What the blob programs draw in one frame, computed once per frame on the CPU from the smoothed
    spectrum and waveform (FlubberAnalysis) and the time since the context started: band levels,
    the core's radii and surface drift, four ellipsoids and four spheres, the blend radius and the
    camera. Every value here becomes one uniform of the same meaning.
*/
struct FlubberScene
{
    using Vec3 = std::array<float, 3>;

    std::array<float, 4> bands {};      // sub-bass, bass, mid, highs (uBands)
    float energy = 0;                   // mean band level (uNrg)
    float loud = 0;                     // 4 x energy, at most 1 (uLoud)
    float extremeLoud = 0;              // smoothstep (0.5, 1, loud) (uExtremeLoud)
    float k = 0;                        // blend radius (uK)
    Vec3 coreRadii {};                  // uCoreR
    Vec3 surfaceOffset1 {}, surfaceOffset2 {};
    std::array<Vec3, 4> blobCentres {}; // uB1P ... uB4P
    std::array<Vec3, 4> blobRadii {};   // uB1R ... uB4R
    std::array<std::array<float, 4>, 4> spheres {}; // uB5 ... uB8: centre xyz, radius
    Vec3 cameraOrigin {};               // uRo
    std::array<float, 9> camera {};     // uCam, column-major: right, up, forward

    /** No centre lies further than this from the origin (1.6 x the scene scale 0.48). */
    static constexpr float maxCentreDistance = 0.768f;

    /** The scene at time t (seconds) for a spectrum and waveform grid of 512 values each. */
    static FlubberScene compute (const float* spectrum, const float* waveGrid, float t) noexcept;
};

/** The blob programs' gradient noise, evaluated on the CPU for the camera shake. It returns 0 at
    every integer lattice point. */
float flubberNoise3D (float x, float y, float z) noexcept;
