/*
 * Turns one frame's spectrum, waveform and time into the numbers the blob programs draw, entirely
 * on the CPU and without keeping any state between calls. compute first reduces the 512-value
 * spectrum to four band levels and derives energy and loudness from them. It then moves the core,
 * the four ellipsoids and the four spheres with those levels, slow sines of t and waveform taps,
 * and pulls every centre back within maxCentreDistance. Finally it sets the blend radius and
 * places the camera on a slow orbit shaken by flubberNoise3D. flubberNoise3D and hash33 repeat the
 * shader's noise3D and hash33 step for step, so both sides compute the same noise.
 */
#include "FlubberScene.h"

#include <algorithm>
#include <cmath>

namespace
{
    using Vec3 = FlubberScene::Vec3;

    // Equals the shaders' constant S, and maxCentreDistance is 1.6 times it; changing one without
    // the others makes the CPU scene and the GPU shapes disagree in size.
    constexpr float sceneScale = 0.48f;

    float fract (float x) noexcept    { return x - std::floor (x); }

    // Same arithmetic and swizzle order as the GLSL hash33, so the CPU noise matches the shader's.
    // Each component of the result comes from fract, which lies in 0 ... 1, mapped to -1 ... 1.
    Vec3 hash33 (Vec3 p) noexcept
    {
        p = { fract (p[0] * 0.1031f), fract (p[1] * 0.1030f), fract (p[2] * 0.0973f) };
        // This is dot (p, p.yxz + 33.33) written out.
        const float d = p[0] * (p[1] + 33.33f) + p[1] * (p[0] + 33.33f) + p[2] * (p[2] + 33.33f);
        p = { p[0] + d, p[1] + d, p[2] + d };
        return { fract ((p[0] + p[1]) * p[2]) * 2.0f - 1.0f,
                 fract ((p[0] + p[0]) * p[1]) * 2.0f - 1.0f,
                 fract ((p[1] + p[0]) * p[0]) * 2.0f - 1.0f };
    }

    float mix (float a, float b, float t) noexcept    { return a + (b - a) * t; }

    // Hermite step, clamped outside the edges: smoothstep (0.5, 1, 0.75) gives h = 0.5 and returns
    // 0.5.
    float smoothstep (float edge0, float edge1, float x) noexcept
    {
        const float h = std::clamp ((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
        return h * h * (3.0f - 2.0f * h);
    }

    /** Reads a 512-entry array at position p in 0 ... 1, interpolating linearly. */
    float tap (const float* values, float p) noexcept
    {
        // Entry i is taken to sit at (i + 0.5) / 512. For p = 0.01, x = 4.62, so entries 4 and 5
        // are mixed with weight 0.62. At p = 0, x = -0.5, and both indices clamp to 0; at p = 1
        // both clamp to 511. The ends therefore hold their edge values instead of reading outside
        // the array.
        const float x = 512.0f * p - 0.5f;
        const float whole = std::floor (x);
        const int i0 = std::clamp ((int) whole, 0, 511);
        const int i1 = std::clamp ((int) whole + 1, 0, 511);
        return mix (values[i0], values[i1], x - whole);
    }

    /** A waveform tap as a signed offset, -1 ... 1. */
    float wave (const float* grid, float p) noexcept    { return 2.0f * tap (grid, p) - 1.0f; }

    float length (const Vec3& v) noexcept    { return std::sqrt (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

    Vec3 normalised (const Vec3& v) noexcept
    {
        // A zero vector is returned unchanged instead of being divided by zero.
        const float l = length (v);
        return l > 0.0f ? Vec3 { v[0] / l, v[1] / l, v[2] / l } : v;
    }

    // Moves a centre onto the sphere of radius maxCentreDistance while keeping its direction. A
    // centre at length 1.536 is scaled by 0.768 / 1.536 = 0.5. Centres already inside are left
    // alone.
    Vec3 limitedCentre (Vec3 c) noexcept
    {
        const float l = length (c);

        if (l > FlubberScene::maxCentreDistance)
            for (auto& x : c)
                x *= FlubberScene::maxCentreDistance / l;

        return c;
    }
}

// Gradient noise: a pseudo-random gradient at each of the 8 surrounding lattice corners, blended
// with the quintic fade 6f^5 - 15f^4 + 10f^3. That fade has zero first and second derivatives at 0
// and 1, so the noise stays smooth across cell borders.
float flubberNoise3D (float x, float y, float z) noexcept
{
    const Vec3 i { std::floor (x), std::floor (y), std::floor (z) };
    const Vec3 f { x - i[0], y - i[1], z - i[2] };
    Vec3 u {};

    for (size_t a = 0; a < 3; ++a)
        u[a] = f[a] * f[a] * f[a] * (f[a] * (f[a] * 6.0f - 15.0f) + 10.0f);

    // The corner's gradient dotted with the offset from that corner to the point.
    const auto corner = [&] (float cx, float cy, float cz)
    {
        const auto g = hash33 ({ i[0] + cx, i[1] + cy, i[2] + cz });
        return g[0] * (f[0] - cx) + g[1] * (f[1] - cy) + g[2] * (f[2] - cz);
    };

    // Blends along x, then y, then z, nested in the same order as the shader's mix calls.
    return mix (mix (mix (corner (0, 0, 0), corner (1, 0, 0), u[0]), mix (corner (0, 1, 0), corner (1, 1, 0), u[0]), u[1]),
                mix (mix (corner (0, 0, 1), corner (1, 0, 1), u[0]), mix (corner (0, 1, 1), corner (1, 1, 1), u[0]), u[1]),
                u[2]);
}

FlubberScene FlubberScene::compute (const float* spectrum, const float* waveGrid, float t) noexcept
{
    const float* S = spectrum;
    const float* G = waveGrid;
    const float s = sceneScale;
    FlubberScene scene;

    // The taps sit in the low bins: 0.005 reads between entries 2 and 3. The three-tap means are
    // scaled by 0.333, which is slightly less than a third.
    const float subBass = (tap (S, 0.005f) + tap (S, 0.01f)) * 0.5f;
    const float bass = (tap (S, 0.02f) + tap (S, 0.04f) + tap (S, 0.06f)) * 0.333f;
    const float mid = (tap (S, 0.15f) + tap (S, 0.2f) + tap (S, 0.25f)) * 0.333f;
    const float highs = (tap (S, 0.45f) + tap (S, 0.55f) + tap (S, 0.65f)) * 0.333f;
    scene.bands = { subBass, bass, mid, highs };

    const float e = (subBass + bass + mid + highs) * 0.25f;
    scene.energy = e;
    // With e = 0.1, loud is 0.4; any e of 0.25 or more saturates it at 1. extremeLoud stays 0 up
    // to loud 0.5 (e = 0.125) and reaches 1 at loud 1.
    scene.loud = std::clamp (4.0f * e, 0.0f, 1.0f);
    scene.extremeLoud = smoothstep (0.5f, 1.0f, scene.loud);

    // Per-band gains applied before the levels move any shape.
    const float sb = 2.5f * subBass, bs = 2.5f * bass, md = 2.0f * mid, hi = 1.7f * highs;

    // The idle wobble keeps the body moving in silence.
    const float w0 = 0.18f * std::sin (0.4f * t) + 0.14f * std::sin (0.27f * t)
                   + 0.10f * std::sin (0.17f * t + 0.5f) + 0.08f * std::cos (0.09f * t + 3.0f);

    scene.coreRadii = {
        s * (1.1f + 0.25f * sb + 0.12f * bs + w0 + 0.12f * std::sin (0.53f * t + 1.0f) + 0.16f * std::sin (0.31f * t)
             + 0.09f * std::cos (0.13f * t + 2.0f) + 0.07f * std::sin (0.07f * t + 5.0f)),
        s * (0.95f - 0.06f * bs + 0.16f * md + 0.7f * w0 + 0.11f * std::sin (0.19f * t + 2.0f) + 0.15f * std::cos (0.37f * t)
             + 0.08f * std::sin (0.11f * t + 4.0f) + 0.06f * std::cos (0.06f * t + 1.0f)),
        s * (1.0f + 0.16f * sb + 0.04f * hi + 0.5f * w0 + 0.1f * std::cos (0.23f * t + 1.5f) + 0.13f * std::sin (0.43f * t + 3.0f)
             + 0.07f * std::sin (0.08f * t + 6.0f))
    };

    // These grow without bound with t and only shift where the shader samples the surface noise,
    // so the surface drifts steadily.
    scene.surfaceOffset1 = { 0.2f * t, 0.15f * t, 0.18f * t };
    scene.surfaceOffset2 = { 0.1f * t, 0.08f * t, 0.12f * t };

    // Ellipsoid 1 follows the bass, 2 the mids, 3 the highs, 4 the energy and the waveform.
    float r = s * (bs + 0.55f);
    scene.blobCentres[0] = { r * std::sin (2.0f * bs + 0.7f * t), 0.55f * r * std::cos (0.5f * t), 0.7f * r * std::sin (0.9f * t + 1.0f) };
    scene.blobRadii[0] = { s * (0.5f + 0.28f * bs), s * (0.38f + 0.2f * bs), s * (0.44f + 0.24f * bs) };

    r = s * (0.9f * md + 0.55f);
    scene.blobCentres[1] = { r * std::cos (0.9f * t + 2.0f + 3.0f * md), 0.6f * r * std::sin (2.0f * md + 0.6f * t + 1.5f),
                             0.8f * r * std::cos (1.5f * md + 0.7f * t) };
    scene.blobRadii[1] = { s * (0.42f + 0.24f * md), s * (0.32f + 0.16f * md), s * (0.37f + 0.2f * md) };

    r = s * (0.75f * hi + 0.44f);
    scene.blobCentres[2] = { r * std::sin (2.0f * t + 4.0f + 5.0f * hi), 0.55f * r * std::cos (1.8f * t + 3.0f + 4.0f * hi),
                             0.85f * r * std::sin (1.5f * t + 2.0f) };
    scene.blobRadii[2] = { s * (0.35f + 0.2f * hi), s * (0.27f + 0.14f * hi), s * (0.31f + 0.18f * hi) };

    r = s * (1.2f * e + 0.55f);
    scene.blobCentres[3] = { r * std::cos (0.5f * t + 5.0f) + 0.192f * e * wave (G, 0.2f),
                             0.3f * r * std::sin (1.2f * t) + 0.12f * e * wave (G, 0.5f),
                             0.8f * r * std::cos (0.9f * t + 1.5f) + 0.144f * e * wave (G, 0.8f) };
    scene.blobRadii[3] = { s * (0.4f + 0.24f * e), s * (0.32f + 0.16f * e), s * (0.36f + 0.2f * e) };

    // Spheres 5 and 6 join when loud, 7 and 8 when extremely loud.
    scene.spheres[0] = { s * (1.2f * bs + 0.4f) * std::sin (4.0f * bs + 1.8f * t), 0.312f * bs * wave (G, 0.3f),
                         s * (bs + 0.4f) * std::cos (3.0f * bs + 2.1f * t), s * (0.22f * bs + 0.16f) };
    scene.spheres[1] = { s * md * wave (G, 0.1f), s * (0.65f * md + 0.25f) * std::sin (1.5f * t),
                         0.384f * md * wave (G, 0.6f), s * (0.18f * md + 0.14f) };
    scene.spheres[2] = { s * (0.8f * hi + 0.25f) * std::sin (3.0f * t + 6.0f * hi), s * (0.5f * hi + 0.18f) * std::cos (2.5f * t + 5.0f * hi),
                         0.312f * hi * wave (G, 0.7f), s * (0.15f * hi + 0.11f) };
    scene.spheres[3] = { 0.576f * e * wave (G, 0.15f), 0.384f * e * wave (G, 0.45f),
                         s * e * wave (G, 0.75f), s * (0.16f * e + 0.12f) };

    // Clamping happens after every position is built. For the spheres only the xyz part is
    // limited; the radius in element 3 is kept.
    for (auto& c : scene.blobCentres)
        c = limitedCentre (c);

    for (auto& sphere : scene.spheres)
    {
        const auto c = limitedCentre ({ sphere[0], sphere[1], sphere[2] });
        sphere = { c[0], c[1], c[2], sphere[3] };
    }

    // The blend radius runs from 0.48 x 0.18 = 0.0864 in silence to 0.48 x 0.53 = 0.2544 at loud =
    // 1, so louder audio merges the shapes more softly.
    scene.k = s * (0.35f * scene.loud + 0.18f);

    // The camera circles slowly and shakes a little more when loud.
    const float q = 2.0f * t;
    // Three samples along the diagonal, offset by 100 and 200, give three different shake values.
    // All three are 0 whenever q is an integer, that is every half second of t.
    const float k1 = flubberNoise3D (q, q, q);
    const float k2 = flubberNoise3D (q + 100.0f, q + 100.0f, q + 100.0f);
    const float k3 = flubberNoise3D (q + 200.0f, q + 200.0f, q + 200.0f);
    const float shake = 0.015f * scene.loud + 0.004f;
    // The camera moves from 3.5 units out in silence to 3.15 at full loudness.
    const float distance = 3.5f - 0.35f * scene.loud;

    scene.cameraOrigin = { k1 * shake + std::sin (0.15f * t) * distance,
                           k2 * shake + 0.3f * std::sin (0.12f * t) + 0.7f,
                           0.5f * k3 * shake + std::cos (0.15f * t) * distance };

    const auto& o = scene.cameraOrigin;
    // forward points at the origin, and right is forward turned a quarter turn in the horizontal
    // plane. Because the orbit keeps the camera about 3.15 or more from the vertical axis, forward
    // never goes vertical and right never shrinks to zero. up is right x forward.
    const Vec3 forward = normalised ({ -o[0], -o[1], -o[2] });
    const Vec3 right = normalised ({ -forward[2], 0.0f, forward[0] });
    const Vec3 up { right[1] * forward[2] - right[2] * forward[1],
                    right[2] * forward[0] - right[0] * forward[2],
                    right[0] * forward[1] - right[1] * forward[0] };

    // The matrix is stored column by column as right, up, forward. The shader's uCam * vec3 (uv,
    // 1.3) therefore sends uv.x along right, uv.y along up and 1.3 along forward.
    scene.camera = { right[0], right[1], right[2], up[0], up[1], up[2], forward[0], forward[1], forward[2] };
    return scene;
}
