/*
 * Builds the GLSL 1.50 source text of the visualiser's programs and hands it out as C strings.
 * Each blob program is assembled as the version line, one theme's constant block, the shared body,
 * the axes overlay and the blob main. The blob program ray-marches a smooth union of a noisy core,
 * four ellipsoids and up to four spheres, shades the hit point and tone-maps it. It writes either
 * the finished opaque pixel, or premultiplied colour with coverage in alpha for the composite
 * program. The composite program upscales that texture over the background and draws the axes. The
 * order of the pieces matters: the body needs the constants and the DARK_THEME switch, and both
 * mains call axesOverlay.
 */
#include "FlubberShaders.h"

#include <string>

// The two blob programs share one body; each puts its theme's constants in front of it. The
// composite program shares the axes overlay with them.

namespace
{
// Every joined source starts with this, because GLSL requires #version before anything but
// comments and white space.
constexpr const char* glslVersion = "#version 150\n";

// Widths are in units of 1 / height, and uv is measured in target heights. With height 600,
// lineWidth is 0.002, about 1.2 pixels. mod (uv + 0.05, 0.1) - 0.05 is the distance to the nearest
// multiple of 0.1, so ticks fall every tenth of the height, each 1 pixel wide and reaching 8
// pixels out from its axis. Axes are drawn over the ticks.
constexpr const char* axesOverlay = R"glsl(
// The axes and their ticks on a base colour; widths are in units of 1 / target height.
vec3 axesOverlay (vec3 base, vec2 uv, float height)
{
    float lineWidth = 1.2 / height;
    vec3 axisColour = mix (base, vec3 (0.5), 0.16);
    vec3 tickColour = mix (base, vec3 (0.5), 0.10);

    float axisX = 1.0 - smoothstep (0.0, lineWidth, abs (uv.x));
    float axisY = 1.0 - smoothstep (0.0, lineWidth, abs (uv.y));

    float tickOnX = (1.0 - smoothstep (0.0, 1.0 / height, abs (mod (uv.x + 0.05, 0.1) - 0.05)))
                  * (1.0 - smoothstep (0.0, 8.0 / height, abs (uv.y)));
    float tickOnY = (1.0 - smoothstep (0.0, 1.0 / height, abs (mod (uv.y + 0.05, 0.1) - 0.05)))
                  * (1.0 - smoothstep (0.0, 8.0 / height, abs (uv.x)));

    vec3 colour = mix (base, tickColour, max (tickOnX, tickOnY));
    return mix (colour, axisColour, max (axisX, axisY));
}
)glsl";

// The dark block and the light block must define the same names: the shared body uses every one of
// them, so a constant added to only one theme breaks the other theme's compile. DARK_THEME 1
// selects the dark branches of the #if blocks in envMap, shade and toneMap.
constexpr const char* darkConstants = R"glsl(
#define DARK_THEME 1

const float SURFACE_DISTANCE = 0.0005;

const vec3 ENV_BASE = vec3 (0.06, 0.07, 0.08);
const vec3 ENV_UP = vec3 (0.10, 0.18, 0.14);
const vec3 ENV_LOW = vec3 (0.15, 0.08, 0.22);
const vec3 ENV_SUN = vec3 (1.0, 0.98, 0.90);
const float ENV_SUN_POWER = 256.0;
const float ENV_SUN_GAIN = 5.0;
const vec3 ENV_HALO = vec3 (0.85, 0.92, 0.55);
const float ENV_HALO_POWER = 32.0;
const float ENV_HALO_GAIN = 0.8;
const vec3 ENV_RIM = vec3 (0.35, 0.25, 0.55);
const float ENV_RIM_POWER = 64.0;
const vec3 ENV_HORIZON = vec3 (0.08, 0.14, 0.06);
const float ENV_HORIZON_POWER = 8.0;

const vec3 COOL_A = vec3 (0.45, 0.68, 0.24);
const vec3 COOL_B = vec3 (0.52, 0.74, 0.28);
const vec3 COOL_C = vec3 (0.44, 0.66, 0.30);
const vec3 WARM_A = vec3 (0.54, 0.74, 0.28);
const vec3 WARM_B = vec3 (0.60, 0.72, 0.22);
const vec3 WARM_C = vec3 (0.70, 0.68, 0.18);
const vec3 EXTREME = vec3 (0.76, 0.78, 0.35);
const float BLEND_LO = 0.05;
const float BLEND_HI = 0.40;
const vec3 CAUSTIC_A = vec3 (0.38, 0.76, 0.25);
const vec3 CAUSTIC_B = vec3 (0.85, 0.82, 0.38);
const float CAUSTIC_0 = 0.06;
const float CAUSTIC_1 = 0.25;
const vec3 FRESNEL_A = vec3 (0.44, 0.78, 0.30);
const vec3 FRESNEL_B = vec3 (0.82, 0.88, 0.40);
const float FRESNEL_MIX = 0.4;
const vec3 SHADOW_TINT = vec3 (0.50, 0.38, 0.70) * 1.5;
const float VEIN_GAIN = 1.35;
const float VEIN_0 = 0.14;
const float VEIN_1 = 0.22;
const float IRIDESCENCE = 0.18;
const float SUBSURFACE_0 = 0.5;
const float SUBSURFACE_1 = 0.5;

const float ROUGHNESS_0 = 0.05;
const float ROUGHNESS_1 = 0.015;
const vec3 LIGHT_1 = vec3 (0.95, 1.0, 0.88);
const vec2 LIGHT_1_GAIN = vec2 (3.0, 1.0);
const vec3 LIGHT_2 = vec3 (0.30, 0.20, 0.50);
const vec2 LIGHT_2_GAIN = vec2 (0.8, 0.5);
const vec3 LIGHT_3 = vec3 (0.55, 0.90, 0.35);
const vec2 LIGHT_3_GAIN = vec2 (2.0, 1.0);
const vec3 LIGHT_4 = vec3 (1.0, 1.0, 0.95);
const vec2 LIGHT_4_GAIN = vec2 (1.5, 1.5);
const float SSS = 0.25;
const float REFLECTION = 1.3;
const vec3 TRANSMISSION = exp (-vec3 (0.8, 0.2, 1.3) * 1.5);
const float REFRACTION_GAIN = 2.0;
const float REFRACTION_MIX = 0.2;
const float HIGHLIGHT_1 = 3.0;
const float HIGHLIGHT_4 = 1.5;
const float SPARKLE_0 = 0.05;
const float SPARKLE_1 = 0.12;
const float AO_FLOOR = 0.82;
const float GLOW_0 = 0.3;
const float GLOW_1 = 0.8;

const float CHROMA_1 = 0.005;
const float CHROMA_2 = 28.0;
const vec3 CHROMA_SHIFT = vec3 (-0.5, 0.3, -1.0);
const float SILHOUETTE = 0.12;
const float EDGE_FLOOR = 0.024;
)glsl";

// Same names as the dark block with lighter values. DARK_THEME 0 selects the light sky term, the
// light tone curve and no loud glow shift.
constexpr const char* lightConstants = R"glsl(
#define DARK_THEME 0

const float SURFACE_DISTANCE = 0.0008;

const vec3 ENV_BASE = vec3 (0.88, 0.90, 0.94);
const vec3 ENV_UP = vec3 (0.20, 0.20, 0.24);
const vec3 ENV_LOW = vec3 (0.14, 0.12, 0.10);
const vec3 ENV_SUN = vec3 (1.0, 0.98, 0.92);
const float ENV_SUN_POWER = 128.0;
const float ENV_SUN_GAIN = 3.0;
const vec3 ENV_HALO = vec3 (0.88, 0.92, 0.58);
const float ENV_HALO_POWER = 24.0;
const float ENV_HALO_GAIN = 0.6;
const vec3 ENV_RIM = vec3 (0.15, 0.10, 0.25);
const float ENV_RIM_POWER = 32.0;
const vec3 ENV_HORIZON = vec3 (0.04, 0.08, 0.03);
const float ENV_HORIZON_POWER = 6.0;

const vec3 COOL_A = vec3 (0.50, 0.73, 0.27);
const vec3 COOL_B = vec3 (0.56, 0.78, 0.30);
const vec3 COOL_C = vec3 (0.48, 0.70, 0.32);
const vec3 WARM_A = vec3 (0.58, 0.78, 0.30);
const vec3 WARM_B = vec3 (0.64, 0.76, 0.25);
const vec3 WARM_C = vec3 (0.72, 0.72, 0.20);
const vec3 EXTREME = vec3 (0.80, 0.82, 0.38);
const float BLEND_LO = 0.02;
const float BLEND_HI = 0.35;
const vec3 CAUSTIC_A = vec3 (0.42, 0.80, 0.28);
const vec3 CAUSTIC_B = vec3 (0.88, 0.86, 0.40);
const float CAUSTIC_0 = 0.07;
const float CAUSTIC_1 = 0.22;
const vec3 FRESNEL_A = vec3 (0.48, 0.82, 0.32);
const vec3 FRESNEL_B = vec3 (0.85, 0.90, 0.42);
const float FRESNEL_MIX = 0.35;
const vec3 SHADOW_TINT = vec3 (0.55, 0.42, 0.72) * 1.2;
const float VEIN_GAIN = 1.30;
const float VEIN_0 = 0.12;
const float VEIN_1 = 0.18;
const float IRIDESCENCE = 0.15;
const float SUBSURFACE_0 = 0.4;
const float SUBSURFACE_1 = 0.4;

const float ROUGHNESS_0 = 0.06;
const float ROUGHNESS_1 = 0.02;
const vec3 LIGHT_1 = vec3 (0.92, 0.96, 0.85);
const vec2 LIGHT_1_GAIN = vec2 (2.5, 0.8);
const vec3 LIGHT_2 = vec3 (0.25, 0.18, 0.42);
const vec2 LIGHT_2_GAIN = vec2 (0.7, 0.4);
const vec3 LIGHT_3 = vec3 (0.50, 0.82, 0.30);
const vec2 LIGHT_3_GAIN = vec2 (1.6, 0.8);
const vec3 LIGHT_4 = vec3 (0.95, 0.95, 0.90);
const vec2 LIGHT_4_GAIN = vec2 (1.2, 1.0);
const float SSS = 0.20;
const float REFLECTION = 1.0;
const vec3 TRANSMISSION = vec3 (0.85, 0.95, 0.80);
const float REFRACTION_GAIN = 1.5;
const float REFRACTION_MIX = 0.15;
const float HIGHLIGHT_1 = 2.0;
const float HIGHLIGHT_4 = 1.0;
const float SPARKLE_0 = 0.04;
const float SPARKLE_1 = 0.10;
const float AO_FLOOR = 0.85;
const float GLOW_0 = 0.15;
const float GLOW_1 = 0.3;

const float CHROMA_1 = 0.004;
const float CHROMA_2 = 22.0;
const vec3 CHROMA_SHIFT = vec3 (-0.4, 0.2, -0.8);
const float SILHOUETTE = 0.1;
const float EDGE_FLOOR = 0.015;
)glsl";

// The 27 uniforms here match numBlobUniforms, and S equals sceneScale on the CPU. map
// smooth-unions the shapes. smin with a = b gives h = 0.5 and returns a - k / 4, which rounds the
// joint. The spheres enter map only above the loudness thresholds, although the scene computes
// them every frame. march takes 0.8 of each distance, because the ellipsoid bound and the noise
// displacement are not exact distances. It returns the nearest approach along with the distance,
// for the edge coverage in main. Only L1 is shadowed.
constexpr const char* blobBody = R"glsl(
uniform float iTime;
uniform vec3 iResolution;
uniform vec3 uBgColor;
uniform float uDirect;
uniform float uEdgeScale;
uniform vec4 uBands;
uniform float uNrg;
uniform float uLoud;
uniform float uExtremeLoud;
uniform float uK;
uniform vec3 uCoreR;
uniform vec3 uSurfOff1;
uniform vec3 uSurfOff2;
uniform vec3 uB1P;
uniform vec3 uB2P;
uniform vec3 uB3P;
uniform vec3 uB4P;
uniform vec3 uB1R;
uniform vec3 uB2R;
uniform vec3 uB3R;
uniform vec3 uB4R;
uniform vec4 uB5;
uniform vec4 uB6;
uniform vec4 uB7;
uniform vec4 uB8;
uniform vec3 uRo;
uniform mat3 uCam;

out vec4 fragColorOut;

const float PI = 3.14159265;
const float S = 0.48;
const int MAX_STEPS = 96;
const float MAX_DISTANCE = 30.0;
const float F0 = 0.06;

vec3 hash33 (vec3 p)
{
    p = fract (p * vec3 (0.1031, 0.1030, 0.0973));
    p += dot (p, p.yxz + 33.33);
    return fract ((p.xxy + p.yxx) * p.zyx) * 2.0 - 1.0;
}

float noise3D (vec3 p)
{
    vec3 i = floor (p);
    vec3 f = fract (p);
    vec3 u = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);

    float n000 = dot (hash33 (i), f);
    float n100 = dot (hash33 (i + vec3 (1.0, 0.0, 0.0)), f - vec3 (1.0, 0.0, 0.0));
    float n010 = dot (hash33 (i + vec3 (0.0, 1.0, 0.0)), f - vec3 (0.0, 1.0, 0.0));
    float n110 = dot (hash33 (i + vec3 (1.0, 1.0, 0.0)), f - vec3 (1.0, 1.0, 0.0));
    float n001 = dot (hash33 (i + vec3 (0.0, 0.0, 1.0)), f - vec3 (0.0, 0.0, 1.0));
    float n101 = dot (hash33 (i + vec3 (1.0, 0.0, 1.0)), f - vec3 (1.0, 0.0, 1.0));
    float n011 = dot (hash33 (i + vec3 (0.0, 1.0, 1.0)), f - vec3 (0.0, 1.0, 1.0));
    float n111 = dot (hash33 (i + vec3 (1.0, 1.0, 1.0)), f - vec3 (1.0, 1.0, 1.0));

    return mix (mix (mix (n000, n100, u.x), mix (n010, n110, u.x), u.y),
                mix (mix (n001, n101, u.x), mix (n011, n111, u.x), u.y), u.z);
}

vec3 cheapCurl (vec3 p)
{
    float n = noise3D (0.3 * p);
    return vec3 (sin (6.28 * n + p.y), cos (6.28 * n + p.z), sin (6.28 * n + p.x)) * 0.4;
}

float flowFBM3 (vec3 p, float t, float a)
{
    return 0.5 * noise3D (p + cheapCurl (p) * t * (0.4 + 0.4 * a))
         + 0.25 * noise3D (2.2 * p + cheapCurl (p + 7.3) * t * (0.3 + 0.3 * a))
         + 0.125 * noise3D (4.8 * p + cheapCurl (p + 14.6) * t * (0.2 + 0.2 * a));
}

float domainWarpFast (vec3 p, float t, float a)
{
    vec3 q = vec3 (flowFBM3 (p, 0.4 * t, a),
                   flowFBM3 (p + vec3 (5.2, 1.3, 2.8), 0.4 * t, a),
                   flowFBM3 (p + vec3 (1.7, 9.2, 4.1), 0.4 * t, a));
    return flowFBM3 (p + 3.5 * q, 0.25 * t, a);
}

float causticsFast (vec3 p, float t)
{
    float n = noise3D (3.0 * p + vec3 (0.7 * t, 0.5 * t, 0.3 * t));
    float c = sin (5.0 * p.x + 4.0 * n + t) * sin (5.0 * p.z + 3.0 * n - 0.7 * t);
    return pow (abs (c), 0.7) * 0.5 + 0.5;
}

float ellipsoid (vec3 p, vec3 r)
{
    float k0 = length (p / r);
    float k1 = length (p / (r * r));
    return k0 * (k0 - 1.0) / max (k1, 1.0e-8);
}

float sphere (vec3 p, vec4 s)
{
    return length (p - s.xyz) - s.w;
}

float smin (float a, float b, float k)
{
    float h = clamp (0.5 + 0.5 * (b - a) / k, 0.0, 1.0);
    return mix (b, a, h) - k * h * (1.0 - h);
}

float map (vec3 p)
{
    float core = ellipsoid (p, uCoreR)
               - S * (0.08 * noise3D (2.0 * p + uSurfOff1) + 0.12 * noise3D (p + uSurfOff2));

    float d = smin (core, ellipsoid (p - uB1P, uB1R), uK);
    d = smin (d, ellipsoid (p - uB2P, uB2R), uK);
    d = smin (d, ellipsoid (p - uB3P, uB3R), 0.8 * uK);
    d = smin (d, ellipsoid (p - uB4P, uB4R), uK);

    // The loud-only spheres cost nothing while the signal is quiet.
    if (uLoud > 0.35)
    {
        d = smin (d, sphere (p, uB5), 0.7 * uK);
        d = smin (d, sphere (p, uB6), 0.7 * uK);
    }

    if (uExtremeLoud > 0.15)
    {
        d = smin (d, sphere (p, uB7), 0.65 * uK);
        d = smin (d, sphere (p, uB8), 0.65 * uK);
    }

    return d;
}

// (distance travelled, nearest approach)
vec2 march (vec3 origin, vec3 direction)
{
    float d = 0.0;
    float nearest = 1.0e10;

    for (int i = 0; i < MAX_STEPS; ++i)
    {
        float s = map (origin + direction * d);
        nearest = min (nearest, s);
        d += 0.8 * s;

        if (s < SURFACE_DISTANCE || d > MAX_DISTANCE)
            break;
    }

    return vec2 (d, nearest);
}

vec3 surfaceNormal (vec3 p)
{
    const float e = 0.001;
    float d = map (p);
    return normalize (vec3 (map (p + vec3 (e, 0.0, 0.0)) - d,
                            map (p + vec3 (0.0, e, 0.0)) - d,
                            map (p + vec3 (0.0, 0.0, e)) - d));
}

float softShadow (vec3 origin, vec3 direction, float k)
{
    float result = 1.0;
    float t = 0.05;

    for (int i = 0; i < 12; ++i)
    {
        float h = map (origin + direction * t);
        result = min (result, k * h / t);
        t += clamp (h, 0.05, 0.4);

        if (h < 0.002 || t > 6.0)
            break;
    }

    return clamp (result, 0.0, 1.0);
}

float ambientOcclusion (vec3 p, vec3 n)
{
    float occlusion = (0.05 - map (p + 0.05 * n))
                    + 0.5 * (0.15 - map (p + 0.15 * n))
                    + 0.25 * (0.30 - map (p + 0.30 * n));
    return clamp (1.0 - 4.0 * occlusion, 0.0, 1.0);
}

// GGX distribution, Smith geometry and Schlick Fresnel; dielectric (metalness 0).
vec3 lightTerm (vec3 N, vec3 V, vec3 L, vec3 albedo, float roughness, vec3 lightColour)
{
    float NdotL = dot (N, L);

    if (NdotL < 0.001)
        return vec3 (0.0);

    vec3 H = normalize (V + L);
    float NdotV = max (dot (N, V), 0.0);
    float NdotH = max (dot (N, H), 0.0);
    float VdotH = clamp (dot (V, H), 0.0, 1.0);

    float a2 = roughness * roughness * roughness * roughness;
    float denominator = NdotH * NdotH * (a2 - 1.0) + 1.0;
    float D = a2 / (PI * denominator * denominator);

    float k = (roughness + 1.0) * (roughness + 1.0) / 8.0;
    float G = (NdotV / (NdotV * (1.0 - k) + k)) * (NdotL / (NdotL * (1.0 - k) + k));

    vec3 F = vec3 (F0 + (1.0 - F0) * pow (1.0 - VdotH, 5.0));

    vec3 diffuse = (1.0 - F) * albedo / PI;
    vec3 specular = D * G * F / (4.0 * NdotV * NdotL + 0.001);
    return (diffuse + specular) * lightColour * NdotL;
}

vec3 envMap (vec3 dir)
{
    float sun = max (dot (dir, normalize (vec3 (-1.0, 1.0, 1.0))), 0.0);
    float a = max (dot (dir, normalize (vec3 (1.0, -1.0, -1.0))), 0.0);
    float b = max (dot (dir, normalize (vec3 (1.0, -0.5, -1.0))), 0.0);

    vec3 c = ENV_BASE + ENV_UP * max (dir.y, 0.0);
#if DARK_THEME
    c += ENV_LOW * a * a * a;
#else
    c += ENV_LOW * max (-dir.y, 0.0);
#endif
    c += ENV_SUN * pow (sun, ENV_SUN_POWER) * ENV_SUN_GAIN;
    c += ENV_HALO * pow (sun, ENV_HALO_POWER) * ENV_HALO_GAIN;
    c += ENV_RIM * pow (b, ENV_RIM_POWER);
    c += ENV_HORIZON * pow (max (1.0 - abs (dir.y), 0.0), ENV_HORIZON_POWER);
    return c;
}

vec3 fluidColor (vec3 p, vec3 N, vec3 V, float t)
{
    float e = uNrg;
    float loud = clamp (4.0 * e, 0.0, 1.0);
    float NdotV = max (dot (N, V), 0.0);

    float warp = domainWarpFast (0.5 * p, t, e);
    float warp2 = flowFBM3 (0.3 * p + vec3 (10.0), 0.35 * t, uBands.z);
    float b1 = smoothstep (-0.4, 0.4, warp);
    float b2 = smoothstep (-0.3, 0.5, warp2);

    vec3 cool = mix (COOL_A, mix (COOL_B, COOL_C, b2), b1);
    vec3 warm = mix (WARM_A, mix (WARM_B, WARM_C, b2), b1);
    float blend = smoothstep (BLEND_LO, BLEND_HI, e + 0.15 * warp);
    vec3 colour = mix (cool, warm, blend);
    colour = mix (colour, EXTREME, smoothstep (0.6, 0.95, loud) * 0.7);

    colour += mix (CAUSTIC_A, CAUSTIC_B, blend) * causticsFast (p, t) * (CAUSTIC_0 + CAUSTIC_1 * loud);

    float f = (1.0 - NdotV) * (1.0 - NdotV);
    colour = mix (colour, mix (FRESNEL_A, FRESNEL_B, blend), f * FRESNEL_MIX);

    float z = 1.0 - max (dot (N, normalize (vec3 (1.0, 1.0, -1.0))), 0.0);
    colour = mix (colour, colour * SHADOW_TINT, 0.10 * z);

    float v = pow (abs (flowFBM3 (2.0 * p, 0.6 * t, e)), 0.35);
    colour = mix (colour, mix (colour * VEIN_GAIN, colour * 0.55, v), VEIN_0 + VEIN_1 * loud);

    float i = 6.0 * dot (N, V) + t + 4.0 * uBands.w;
    vec3 iridescent = vec3 (0.545 + 0.12 * sin (i),
                            0.765 + 0.08 * sin (1.3 * i + 2.0),
                            0.290 + 0.15 * sin (0.7 * i + 4.0));
    return mix (colour, iridescent, uBands.w * IRIDESCENCE);
}

vec3 subsurface (vec3 p, vec3 N, vec3 V, vec3 L, vec3 c, float e)
{
    vec3 s = normalize (L + 0.6 * N);
    float w = pow (clamp (dot (V, -s), 0.0, 1.0), 2.5);
    float back = max (dot (-N, L), 0.0) * 0.4;
    float thickness = clamp (2.5 * map (p - 0.4 * N), 0.0, 1.0);
    vec3 tint = mix (c * vec3 (1.2, 1.1, 0.6), vec3 (0.545, 0.765, 0.290) * 1.5, 0.3);
    return tint * (w * (1.0 - thickness) + back) * (SUBSURFACE_0 + SUBSURFACE_1 * e);
}

vec3 shade (vec3 p, vec3 dir, vec3 N)
{
    float t = iTime;
    float e = uNrg;
    float loud = uLoud;
    vec3 V = -dir;
    float NdotV = clamp (dot (N, V), 0.0, 1.0);  // also the base of pow below, never above 1

    vec3 albedo = fluidColor (p, N, V, t);
    float roughness = mix (ROUGHNESS_0, ROUGHNESS_1, smoothstep (0.0, 0.5, e));

    vec3 L1 = normalize (vec3 (-1.0, 1.0, 0.8));
    vec3 L2 = normalize (vec3 (1.0, -0.5, -0.8));
    vec3 L3 = normalize (vec3 (0.3, 0.5, -1.0));
    vec3 L4 = normalize (vec3 (-0.8, 1.2, 1.0));
    vec3 c1 = LIGHT_1 * (LIGHT_1_GAIN.x + LIGHT_1_GAIN.y * loud);
    vec3 c2 = LIGHT_2 * (LIGHT_2_GAIN.x + LIGHT_2_GAIN.y * loud);
    vec3 c3 = LIGHT_3 * (LIGHT_3_GAIN.x + LIGHT_3_GAIN.y * loud);
    vec3 c4 = LIGHT_4 * (LIGHT_4_GAIN.x + LIGHT_4_GAIN.y * loud);

    vec3 colour = lightTerm (N, V, L1, albedo, roughness, c1) * softShadow (p + 0.03 * N, L1, 12.0)
                + lightTerm (N, V, L2, albedo, roughness, c2)
                + lightTerm (N, V, L3, albedo, roughness, c3)
                + lightTerm (N, V, L4, albedo, roughness, c4);

    colour += subsurface (p, N, V, L1, albedo, e) * c1 * SSS;

    vec3 R = reflect (-V, N);
    float Fe = F0 + (1.0 - F0) * pow (1.0 - NdotV, 5.0);
    colour += envMap (R) * Fe * REFLECTION;

    vec3 refracted = envMap (refract (-V, N, 1.0 / 1.45)) * TRANSMISSION;
    colour = mix (colour, refracted * albedo * REFRACTION_GAIN, (1.0 - sqrt (NdotV)) * REFRACTION_MIX);

    colour += vec3 (1.0, 1.0, 0.95) * pow (max (dot (N, normalize (V + L1)), 0.0), 512.0) * HIGHLIGHT_1;
    colour += vec3 (0.9, 1.0, 0.85) * pow (max (dot (N, normalize (V + L4)), 0.0), 256.0) * HIGHLIGHT_4;

    float c = causticsFast (p + 0.1 * N, t);
    colour += mix (vec3 (0.4, 0.9, 0.3), vec3 (0.9, 0.85, 0.3), uBands.y) * c * c * c
            * (SPARKLE_0 + SPARKLE_1 * uBands.w);

    colour *= mix (AO_FLOOR, 1.0, ambientOcclusion (p, N));

    vec3 glow = mix (vec3 (0.20, 0.50, 0.10), vec3 (0.545, 0.765, 0.290), smoothstep (0.2, 0.5, e));
#if DARK_THEME
    glow = mix (glow, vec3 (1.0, 0.95, 0.5), smoothstep (0.6, 0.9, loud) * 0.6);
#endif
    colour += glow * pow (max (e, 0.0), 1.5) * (GLOW_0 + GLOW_1 * loud);
    return colour;
}

vec3 toneMap (vec3 c)
{
#if DARK_THEME
    c = c / (c + 1.0);
    c += max (c - (0.55 - 0.12 * uLoud), 0.0) * (0.55 + 0.4 * uLoud);
#else
    c = c / (c + 0.9);
    c += max (c - 0.6, 0.0) * 0.3;
#endif
    return c;
}
)glsl";

// The viewport's inscribed oval, of radius 0.99 in NDC and feathered by one fwidth, bounds the
// drawing. When drawing directly, pixels outside it get the background and the rest get the axes
// and the shading. Offscreen, pixels beyond r = 1 + 2w are transparent, and the output is
// premultiplied c * alpha, so the composite adds the axes. On an 800 x 600 target, pixel (800,
// 300) has r = 1 and falls outside. uv spans -0.5 ... 0.5 vertically, with 1.3 as focal length.
// Edge coverage compares the nearest approach with the pixel footprint widened by uEdgeScale, so
// edges stay soft after upscaling. The 0.4545 power applies a gamma of 1 / 2.2.
constexpr const char* blobMain = R"glsl(
void main()
{
    vec2 resolution = iResolution.xy;
    vec2 pixel = gl_FragCoord.xy;
    vec2 ndc = pixel / resolution * 2.0 - 1.0;
    float r = length (ndc);
    float w = fwidth (r);
    float oval = 1.0 - smoothstep (0.99 - w, 0.99 + w, r);

    bool direct = uDirect > 0.5;
    bool skipped = direct ? oval < 0.001 : r > 1.0 + 2.0 * w;

    vec2 uv = (pixel - 0.5 * resolution) / resolution.y;
    vec3 origin = uRo;
    vec3 direction = uCam * normalize (vec3 (uv, 1.3));
    vec2 hit = skipped ? vec2 (MAX_DISTANCE, 1.0e10) : march (origin, direction);

    // Derivatives are taken while every pixel of the quad is still here: they are undefined
    // once a neighbour has left main.
    float distanceWidth = fwidth (hit.x);

    if (skipped)
    {
        fragColorOut = direct ? vec4 (uBgColor, 1.0) : vec4 (0.0);
        return;
    }

    vec3 background = direct ? axesOverlay (uBgColor, uv, resolution.y) : uBgColor;
    vec3 colour = background;
    vec3 c = vec3 (0.0);
    float alpha = 0.0;

    if (hit.x < MAX_DISTANCE)
    {
        vec3 p = origin + direction * hit.x;
        vec3 N = surfaceNormal (p);
        c = toneMap (shade (p, direction, N));

        float q = length (pixel / resolution - 0.5) * (0.001 + CHROMA_1 * uLoud) * CHROMA_2;
        c *= 1.0 + CHROMA_SHIFT * q;
        c = pow (max (c, 0.0), vec3 (0.4545));

        float silhouette = smoothstep (0.0, SILHOUETTE, max (dot (N, -direction), 0.0));
        float edge = 1.0 - smoothstep (0.0, max (distanceWidth, EDGE_FLOOR) * uEdgeScale, hit.y);
        alpha = clamp (silhouette * edge, 0.0, 1.0);
        colour = mix (background, c, alpha);
    }

    fragColorOut = direct ? vec4 (mix (uBgColor, colour, oval), 1.0)
                          : vec4 (c * alpha, alpha);
}
)glsl";

// The three uniforms match numCompositeUniforms; uBlob is the offscreen blob texture.
constexpr const char* compositeBody = R"glsl(
uniform vec3 iResolution;
uniform vec3 uBgColor;
uniform sampler2D uBlob;

out vec4 fragColorOut;
)glsl";

// Samples by pixel / resolution, so the blob texture is stretched over the whole viewport whatever
// its own size. The mask is the same oval as the blob main's, so the outline matches the direct
// path. Because blob.rgb arrives premultiplied, overlay * (1 - a) + rgb lays the blob over the
// background and axes. The texture read stays above the early return, because implicit derivatives
// are undefined once neighbouring pixels have returned.
constexpr const char* compositeMain = R"glsl(
void main()
{
    vec2 resolution = iResolution.xy;
    vec2 pixel = gl_FragCoord.xy;
    vec2 ndc = pixel / resolution * 2.0 - 1.0;
    float r = length (ndc);
    float w = fwidth (r);
    float mask = 1.0 - smoothstep (0.99 - w, 0.99 + w, r);

    // Sampled before any pixel leaves main, like every derivative.
    vec4 blob = texture (uBlob, pixel / resolution);

    if (mask < 0.001)
    {
        fragColorOut = vec4 (uBgColor, 1.0);
        return;
    }

    vec2 uv = (pixel - 0.5 * resolution) / resolution.y;
    vec3 colour = axesOverlay (uBgColor, uv, resolution.y) * (1.0 - blob.a) + blob.rgb;
    fragColorOut = vec4 (mix (uBgColor, colour, mask), 1.0);
}
)glsl";

// A C++17 fold: converts each piece to std::string and concatenates them left to right in argument
// order.
template <typename... Pieces>
std::string join (Pieces... pieces)
{
    return (std::string (pieces) + ...);
}
}

namespace FlubberShaders
{
    // Passes aPosition straight through as clip-space x and y, so a quad spanning -1 ... 1 covers
    // the viewport and every pixel runs the fragment program.
    const char* const vertex =
        "#version 150\n"
        "in vec2 aPosition;\n"
        "void main() { gl_Position = vec4(aPosition, 0.0, 1.0); }\n";

    // The text is joined once, on the first call, into a function-local static, whose
    // initialisation the language makes thread-safe. The returned pointer stays valid until static
    // destruction, and later calls return the same pointer.
    const char* lightBlob()
    {
        static const std::string text = join (glslVersion, lightConstants, blobBody, axesOverlay, blobMain);
        return text.c_str();
    }

    // Identical to lightBlob except for the dark constant block, so the two programs differ only
    // in constants and in the DARK_THEME branches.
    const char* darkBlob()
    {
        static const std::string text = join (glslVersion, darkConstants, blobBody, axesOverlay, blobMain);
        return text.c_str();
    }

    // Carries no theme block, so the composite never sees DARK_THEME; the background colour
    // reaches it only through uBgColor.
    const char* composite()
    {
        static const std::string text = join (glslVersion, compositeBody, axesOverlay, compositeMain);
        return text.c_str();
    }
}
