"""The factory sounds, one recipe per preset, grouped by category.

Levels here are starting points; tools/presetgen/levels.txt (written by the preset audit) evens
out the loudness within each category.
"""

from sound import Sound

# Envelope shorthands: (attack, decay, sustain, release) in seconds / level.
HIT = (0.0005, 0.25, 0.0, 0.15)
PLUCK = (0.001, 0.45, 0.0, 0.3)
HOLD = (0.003, 0.3, 1.0, 0.25)


def rng_steps(seed, low=0.0, high=1.0, n=32):
    """A fixed pseudo-random step pattern (xorshift, so it never changes)."""
    s = seed & 0xFFFFFFFF or 0x12345678
    out = []
    for _ in range(n):
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        out.append(round(low + (high - low) * (s / 4294967295.0), 3))
    return out


GATE_8 = [1, 1, 1, 0.2, 1, 1, 1, 0.2] * 4
GATE_16 = [1, 0, 1, 0] * 8
TRANCE = [1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1] * 2
SWELL = [round(i / 31, 3) for i in range(32)]
DUCK = [round(min(1.0, 0.15 + i / 10), 3) for i in range(8)] * 4

# Drawn LFO curves: points (x, y, curve, type), type 1 holding its value until the next point.
STEPS_UP = [(0, 0.2, 0, 1), (0.25, 0.6, 0, 1), (0.5, 0.4, 0, 1), (0.75, 0.9, 0, 1), (1, 0.2, 0, 1)]
FALL = [(0, 1, -0.6, 0), (0.9, 0, 0, 0), (1, 1, 0, 0)]
SWELL_CURVE = [(0, 0, 0.5, 0), (0.5, 1, -0.5, 0), (1, 0, 0, 0)]
WOBBLE = [(0, 0.2, 0.6, 0), (0.3, 1, -0.3, 0), (0.6, 0.3, 0.2, 0), (0.8, 0.7, -0.4, 0),
          (1, 0.2, 0, 0)]


# --- Bass ----------------------------------------------------------------------------------------

def bass():
    out = []

    def b(name):
        s = Sound(name, "Bass").mono(glide=0.0).out(octave=-1).filt(1800, 0.1)
        out.append(s)
        return s

    b("Deep Sub").car(1, (0.003, 0.4, 0.9, 0.12)).mod(2, 1, 0.04, (0.001, 0.2, 0.3, 0.1)) \
        .filt(400, 0.0).out(drive=1.6, octave=-1)
    b("Rubber Sub").car(1, (0.002, 0.3, 0.8, 0.1)).mod(2, 1, 0.12, (0.001, 0.12, 0.1, 0.1)) \
        .penv(7, 0, 0.05).rubber(0.2, 0.4, 0.3, 0.3).filt(900, 0.2)
    b("Acid Line").car(1, (0.002, 0.25, 0.6, 0.08), wave="saw").algo("series") \
        .mod(2, 1, 0.0).filt(220, 0.75).mono(glide=0.08, legato=True) \
        .lfo(1, "sawdn", 0, "1/8", True, [("cutoff", 0.18)]).out(drive=2.2, octave=-1)
    b("Growl Bass").algo("feedback").car(1, (0.003, 0.4, 0.8, 0.12)) \
        .mod(2, 1, 0.18, (0.002, 0.3, 0.6, 0.1)).mod(1, 2, 0.05, HOLD) \
        .lfo(1, "sine", 0, "1/8", True, [("mod2", 0.12), ("cutoff", 0.08)]) \
        .filt(300, 0.3).out(drive=2.5, octave=-1)
    b("FM Slap").car(1, (0.001, 0.35, 0.35, 0.12)).mod(2, 1, 0.3, (0.001, 0.09, 0.05, 0.1)) \
        .mod(1, 5, 0.05, (0.001, 0.05, 0.0, 0.05)).filt(3500, 0.1)
    b("Wooden Bass").car(1, (0.001, 0.6, 0.15, 0.12)).mod(2, 3, 0.1, (0.001, 0.08, 0.0, 0.1)) \
        .filt(1500, 0.0)
    b("Reese Drift").car(1, (0.01, 0.5, 0.9, 0.2), wave="saw", spread=1.0, drift=0.35) \
        .filt(600, 0.25).lfo(1, "tri", 0.25, slots=[("cutoff", 0.12)]).out(drive=1.5, octave=-1)
    b("Punch Bass").car(1, (0.001, 0.25, 0.5, 0.1)).mod(2, 2, 0.22, (0.001, 0.06, 0.05, 0.1)) \
        .penv(12, 0, 0.03).filt(2200, 0.1).out(drive=1.8, octave=-1)
    b("Dark Pulse").car(1, (0.002, 0.4, 0.85, 0.12), wave="pulse").filt(450, 0.3) \
        .out(octave=-1)
    b("Square Thump").car(1, (0.001, 0.3, 0.6, 0.1), wave="square") \
        .filt(650, 0.45).penv(5, 0, 0.04).out(octave=-1)
    b("Wobble Bass").algo("series").car(1, (0.003, 0.3, 0.9, 0.12), wave="saw") \
        .filt(180, 0.5).lfo(1, WOBBLE, 0, "1/8T", True, [("cutoff", 0.16)]) \
        .out(drive=2.0, octave=-1)
    b("Sync Bass").car(2, (0.002, 0.3, 0.75, 0.1), wave="saw").mod(1, 1, 0.0).colour(sync=True) \
        .filt(800, 0.25).lfo(2, "sine", 0.3, slots=[("ccoarse", 0.06)]).out(octave=-1)
    b("Fold Bass").car(1, (0.002, 0.3, 0.8, 0.1)).mod(2, 1, 0.06, HOLD) \
        .out(fold=0.45, octave=-1).filt(1100, 0.1)
    b("Glide Bass").car(1, (0.004, 0.4, 0.85, 0.12)).mod(2, 0.5, 0.12, (0.002, 0.3, 0.4, 0.1)) \
        .mono(glide=0.18, legato=True).filt(1100, 0.2)
    b("Round Bass").car(1, (0.003, 0.5, 0.7, 0.15), wave="tri").mod(2, 1, 0.05, HOLD) \
        .filt(900, 0.0)
    b("Metal Bass").car(1, (0.001, 0.4, 0.5, 0.12)).mod(2, 3.5, 0.14, (0.001, 0.15, 0.1, 0.1)) \
        .algo("series").mod(1, 7, 0.04, (0.001, 0.1, 0.0, 0.1)).filt(2400, 0.15)
    b("Stab Bass").car(1, (0.001, 0.22, 0.0, 0.1), wave="saw").filt(800, 0.5) \
        .out(drive=1.8, octave=-1)
    b("Hollow Bass").car(1, (0.003, 0.4, 0.8, 0.12), wave="custom") \
        .spectrum(3, [1, 0, 0.5, 0, 0.3, 0, 0.15, 0, 0.08]).filt(1000, 0.15)
    b("Tape Bass").car(1, (0.004, 0.5, 0.75, 0.15), drift=0.5).mod(2, 1, 0.08, HOLD) \
        .filt(800, 0.1).out(drive=2.8, octave=-1)
    return out


# --- Lead ----------------------------------------------------------------------------------------

def lead():
    out = []

    def l(name):
        s = Sound(name, "Lead").mono(glide=0.03, legato=True).delay(0.33, 0.3, 0.18)
        out.append(s)
        return s

    vib = [("pitch", 0.04)]
    l("Bright Saw Lead").algo("feedback").car(1, (0.005, 0.3, 0.9, 0.2)) \
        .mod(2, 1, 0.22, HOLD).filt(6000, 0.15).lfo(1, "sine", 5.5, slots=vib)
    l("Sync Lead").car(3, (0.004, 0.3, 0.9, 0.2), wave="saw").colour(sync=True) \
        .lfo(1, "tri", 0.4, slots=[("ccoarse", 0.08)]).filt(5000, 0.2)
    l("Whistle Lead").car(2, (0.04, 0.2, 1.0, 0.25)).colour(tremor=0.03) \
        .reverb(0.5, 0.2)
    l("Solo Brass").car(1, (0.05, 0.3, 0.85, 0.2)).mod(2, 1, 0.22, (0.08, 0.4, 0.6, 0.2)) \
        .filt(4000, 0.1).colour(tremor=0.02)
    l("Fold Lead").car(1, HOLD).mod(2, 2, 0.05, HOLD).out(fold=0.55) \
        .lfo(1, "sine", 0.2, slots=[("fold", 0.2)])
    l("Glide Lead").car(1, HOLD, wave="square").filt(3000, 0.3).mono(glide=0.25, legato=True)
    l("Ring Lead").algo("ring").car(1, HOLD).mod(1, 1, 0.5, HOLD).mod(2, 2.01, 0.5, HOLD) \
        .filt(5000, 0.1)
    l("Square Lead").car(1, HOLD, wave="square").filt(4500, 0.2)
    l("Soft Flute").car(1, (0.06, 0.2, 0.9, 0.25), noise=0.05).mod(2, 1, 0.04, HOLD) \
        .colour(tremor=0.025).reverb(0.4, 0.2)
    l("Vox Lead").car(1, HOLD, wave="custom").spectrum(3, [1, 0.6, 0.9, 0.2, 0.1, 0.4, 0.05]) \
        .filt(2400, 0.35).colour(tremor=0.03)
    l("Scream Lead").algo("feedback").car(1, HOLD).mod(2, 2, 0.3, HOLD).out(drive=4.0) \
        .filt(5500, 0.3)
    l("Pulse Lead").car(1, HOLD, wave="pulse").filt(3500, 0.2).lfo(1, "sine", 5, slots=vib)
    l("Echo Lead").car(1, (0.003, 0.3, 1.0, 0.3)).mod(2, 3, 0.07, (0.001, 0.3, 0.8, 0.3)) \
        .delay(0.375, 0.5, 0.28, ping=True, sync="1/8")
    l("Feedback Lead").algo("feedback").car(1, HOLD).mod(2, 1, 0.35, (0.01, 0.5, 0.6, 0.2)) \
        .filt(3000, 0.25)
    l("Chip Lead").car(1, (0.001, 0.1, 0.9, 0.05), wave="pulse") \
        .filt(8000, 0.0).mono(glide=0.0).lfo(1, "square", 12, slots=[("pitch", 0.5)])
    l("Neon Lead").car(1, HOLD, wave="saw", spread=0.8).filt(3800, 0.35) \
        .reverb(0.5, 0.15)
    l("Hollow Lead").car(1, HOLD, wave="tri").mod(2, 2, 0.08, HOLD).filt(2600, 0.2)
    l("Tremolo Lead").car(1, HOLD).mod(2, 1, 0.15, HOLD) \
        .lfo(1, "tri", 6, slots=[("volume", -0.35)])
    l("Duet Lead").algo("parallel").car(1, HOLD).mod(1, 1.5, 0.08, HOLD).mod(2, 2, 0.1, HOLD) \
        .car(1, HOLD, spread=1.0)
    l("Octave Lead").algo("mix").car(1, HOLD).mod(1, 2, 0.5, HOLD).mod(2, 0.5, 0.3, HOLD)
    l("Rubber Lead").car(1, HOLD, wave="saw").filt(4000, 0.2).rubber(0.6, 0.5, 0.4, 0.35)
    return out


# --- Pluck ---------------------------------------------------------------------------------------

def pluck():
    out = []

    def p(name):
        s = Sound(name, "Pluck").poly().reverb(0.45, 0.18)
        out.append(s)
        return s

    p("Glass Pluck").car(1, PLUCK).mod(2, 4, 0.15, (0.001, 0.2, 0.0, 0.2))
    p("Kalimba").car(1, (0.001, 0.8, 0.0, 0.4)).mod(2, 7, 0.06, (0.001, 0.08, 0.0, 0.1))
    p("Harp Pluck").car(1, (0.001, 1.0, 0.0, 0.6)).mod(2, 2, 0.05, (0.001, 0.3, 0.0, 0.3))
    p("Nylon Pick").car(1, (0.001, 0.7, 0.0, 0.3)).mod(2, 3, 0.09, (0.001, 0.12, 0.0, 0.1)) \
        .filt(4000, 0.0)
    p("Pizz Pluck").car(1, (0.001, 0.22, 0.0, 0.15), wave="saw").filt(1800, 0.2)
    p("Bell Pluck").car(1, (0.001, 0.9, 0.0, 0.5)).mod(2, 3.5, 0.1, (0.001, 0.4, 0.0, 0.4)) \
        .delay(0.25, 0.3, 0.2)
    p("Wood Pluck").car(1, (0.001, 0.3, 0.0, 0.2)).mod(2, 4.6, 0.08, (0.001, 0.03, 0.0, 0.05))
    return out


# --- Keys ----------------------------------------------------------------------------------------

def keys():
    out = []

    def k(name):
        s = Sound(name, "Keys").poly()
        out.append(s)
        return s

    k("Tine Piano").algo("parallel").car(1, (0.001, 2.2, 0.0, 0.4)) \
        .mod(1, 14, 0.05, (0.001, 0.05, 0.0, 0.05)).mod(2, 1, 0.1, (0.001, 1.0, 0.0, 0.4)) \
        .lfo(1, "sine", 4.5, slots=[("volume", -0.1)]).reverb(0.3, 0.12)
    k("Bright EP").algo("parallel").car(1, (0.001, 1.6, 0.1, 0.35)) \
        .mod(1, 14, 0.08, (0.001, 0.04, 0.0, 0.05)).mod(2, 1, 0.2, (0.001, 0.6, 0.05, 0.3)) \
        .delay(0.3, 0.2, 0.12)
    k("Drawbar Organ").algo("mix").car(1, (0.003, 0.1, 1.0, 0.06)) \
        .mod(1, 2, 0.35, (0.003, 0.1, 1.0, 0.06)).mod(2, 4, 0.2, (0.003, 0.1, 1.0, 0.06)) \
        .lfo(1, "sine", 6, slots=[("pitch", 0.01)]).liquid(0.8, 0.1, 0.5, 0.0, 0.15)
    k("Clav Funk").car(1, (0.001, 0.35, 0.15, 0.08), wave="pulse") \
        .filt(2500, 0.45, "bp").mod(2, 1, 0.0).out(drive=2.5)
    k("Vibes").car(1, (0.001, 2.5, 0.0, 1.0)).mod(2, 4, 0.04, (0.001, 0.3, 0.0, 0.3)) \
        .lfo(1, "sine", 5, slots=[("volume", -0.25)]).reverb(0.5, 0.2)
    k("Toy Piano").car(1, (0.001, 0.8, 0.0, 0.3)).mod(2, 5.4, 0.07, (0.001, 0.2, 0.0, 0.2))
    k("Tubular Bells").car(1, (0.001, 3.5, 0.0, 1.5)).mod(2, 3.5, 0.12, (0.001, 1.5, 0.0, 1.0)) \
        .reverb(0.7, 0.25)
    k("Perc Organ").algo("mix").car(1, (0.002, 0.1, 1.0, 0.05)) \
        .mod(1, 3, 0.4, (0.001, 0.25, 0.0, 0.05)).mod(2, 2, 0.25, (0.002, 0.1, 1.0, 0.05))
    return out


# --- Pad -----------------------------------------------------------------------------------------

def pad():
    out = []

    def p(name):
        s = Sound(name, "Pad").poly().reverb(0.55, 0.28)
        out.append(s)
        return s

    SLOW = (0.8, 1.0, 0.9, 1.5)
    p("Warm Pad").car(1, SLOW, spread=0.6, drift=0.3).mod(2, 1, 0.06, (1.0, 1.0, 0.8, 1.5)) \
        .filt(2500, 0.1)
    p("Glass Pad").car(1, SLOW).mod(2, 4, 0.05, (1.2, 1.0, 0.7, 1.5)).delay(0.4, 0.4, 0.2)
    p("Slow Strings").car(1, (1.2, 1.0, 0.9, 1.6), wave="saw", spread=1.0, drift=0.4) \
        .filt(3000, 0.1).colour(tremor=0.015)
    p("Choir Pad").car(1, SLOW, wave="custom", spread=0.5) \
        .spectrum(3, [1, 0.3, 0.7, 0.1, 0.4, 0.05, 0.2]).filt(2600, 0.3) \
        .colour(tremor=0.02).liquid(0.3, 0.4, 0.4, 0.1, 0.3)
    p("Drift Pad").car(1, SLOW, wave="tri", drift=0.8, spread=0.7).filt(2000, 0.1)
    p("Liquid Pad").car(1, SLOW, wave="saw").filt(2000, 0.2).liquid(0.4, 0.4, 0.5, 0.2, 0.35)
    p("Shimmer Pad").car(2, SLOW).mod(2, 1, 0.05, SLOW).delay(0.5, 0.6, 0.3, ping=True) \
        .reverb(0.7, 0.35)
    p("Dark Pad").car(1, SLOW, wave="saw", spread=0.5).filt(500, 0.2) \
        .lfo(1, "sine", 0.1, slots=[("cutoff", 0.1)])
    p("Sweep Pad").car(1, SLOW, wave="saw", spread=0.7).filt(800, 0.45) \
        .lfo(1, "tri", 0.08, slots=[("cutoff", 0.3)])
    p("Breath Pad").car(1, SLOW, noise=0.25).mod(2, 1, 0.04, SLOW).filt(2200, 0.3)
    p("Bell Pad").car(1, SLOW).mod(2, 3.5, 0.07, (0.001, 2.0, 0.3, 1.5)).algo("series")
    p("Analog Pad").car(1, SLOW, wave="square", spread=0.8, drift=0.5).filt(1500, 0.15) \
        .lfo(2, "sine", 0.3, slots=[("pitch", 0.01)])
    p("Ocean Pad").car(1, SLOW, noise=0.4).filt(900, 0.35) \
        .lfo(1, "sine", 0.12, slots=[("cutoff", 0.25), ("volume", -0.2)])
    p("Halo Pad").algo("mix").car(1, SLOW).mod(1, 2, 0.2, SLOW).mod(2, 3, 0.12, SLOW) \
        .reverb(0.6, 0.3)
    p("Soft Brass Pad").car(1, SLOW).mod(2, 1, 0.13, (1.0, 1.0, 0.7, 1.5)).filt(3000, 0.05)
    p("Wide Pad").car(1, SLOW, wave="saw", spread=1.0).filt(2200, 0.1) \
        .delay(0.45, 0.35, 0.25, ping=True, spread=0.6)
    p("Pulse Pad").car(1, SLOW, wave="pulse", spread=0.6).filt(1600, 0.2) \
        .shaper_pattern(TRANCE, 4.0, 0.6, sync="1/16")
    p("Frozen Pad").car(1, (1.5, 1.0, 0.9, 2.0)).mod(2, 2, 0.05, SLOW) \
        .reverb(0.7, 0.35, damp=0.3)
    return out


# --- Texture -------------------------------------------------------------------------------------

def texture():
    out = []

    def t(name):
        s = Sound(name, "Texture").poly().reverb(0.6, 0.3)
        out.append(s)
        return s

    SLOW = (0.3, 1.0, 0.85, 1.2)
    t("Rain Texture").car(1, SLOW, noise=0.7).filt(3000, 0.6, "bp").out(drive=4.0) \
        .shaper_pattern(rng_steps(11), 12.0, 0.8)
    t("Crystal Field").car(4, SLOW).mod(2, 3.5, 0.08, SLOW).delay(0.3, 0.5, 0.3, ping=True) \
        .lfo(1, STEPS_UP, 3, slots=[("m2fine", 0.3)])
    t("Rubber Rattle").car(1, SLOW, wave="square").filt(2000, 0.3) \
        .rubber(0.5, 0.7, 0.6, 0.6, 0.3)
    t("Granular Dust").car(1, SLOW, noise=0.5).mod(2, 1, 0.1, SLOW).out(drive=3.0) \
        .shaper_pattern(rng_steps(23), 16.0, 0.9).liquid(1.0, 0.7, 0.7, 0.3, 0.4)
    t("Metal Drone").car(1, SLOW).mod(2, 1.41, 0.2, SLOW).mod(1, 2.76, 0.08, SLOW) \
        .lfo(1, "sine", 0.07, slots=[("mod2", 0.15)]) \
        .lfo(2, FALL, 0.5, slots=[("volume", -0.3)])
    t("Static Wind").car(1, SLOW, noise=1.0).filt(1200, 0.6, "bp") \
        .lfo(1, "sine", 0.15, slots=[("cutoff", 0.3)])
    t("Glitch Bed").car(1, SLOW, wave="saw").colour(xor=True).filt(4000, 0.2) \
        .shaper_pattern(GATE_16, 8.0, 1.0)
    t("Pulse Grid").car(1, SLOW, wave="saw").filt(1500, 0.5) \
        .shaper_pattern(TRANCE, 4.0, 0.9, sync="1/16") \
        .lfo(1, STEPS_UP, 0, "1bar", slots=[("cutoff", 0.3)])
    t("Hollow Air").car(1, SLOW, noise=0.3, wave="tri").filt(1800, 0.2)
    t("Deep Current").car(0.5, SLOW).mod(2, 1, 0.15, SLOW) \
        .lfo(1, WOBBLE, 0.09, slots=[("mod2", 0.2), ("cutoff", 0.15)]).filt(1200, 0.2)
    t("Liquid Voices").car(1, SLOW, wave="custom").spectrum(3, [1, 0.5, 0.8, 0.3, 0.6]) \
        .liquid(0.6, 0.6, 0.6, 0.3, 0.35) \
        .lfo(1, WOBBLE, 0.2, slots=[("liqdepth", 0.2)])
    t("Rust Loop").car(1, SLOW, wave="saw").out(fold=0.35).filt(2500, 0.3) \
        .delay(0.5, 0.55, 0.3, sync="1/4")
    t("Radio Haze").car(1, SLOW, noise=0.35).mod(2, 1.01, 0.1, SLOW).filt(2500, 0.5).out(drive=3.0)
    t("Spectral Veil").car(1, SLOW, wave="custom").spectrum(3, [0.3, 0, 0.6, 0, 1, 0, 0.6, 0, 0.3]) \
        .filt(3000, 0.2).lfo(1, SWELL_CURVE, 0.1, slots=[("cutoff", 0.2)])
    return out


# --- Drums ---------------------------------------------------------------------------------------

def drums():
    out = []

    def d(name):
        s = Sound(name, "Drums").poly()
        out.append(s)
        return s

    # Kicks: a low sine with a falling pitch envelope, played an octave or two down.
    d("Kick Deep").car(1, (0.0005, 0.45, 0.0, 0.2)).penv(36, 0, 0.05).out(octave=-2)
    d("Kick Punch").car(1, (0.0005, 0.3, 0.0, 0.15)).penv(30, 0, 0.04).mod(2, 1, 0.1, HIT) \
        .out(drive=2.0, octave=-2)
    d("Kick Click").car(1, (0.0005, 0.35, 0.0, 0.15)).penv(48, 0, 0.02).out(octave=-2)
    d("808 Sub Kick").car(1, (0.0005, 0.9, 0.0, 0.4)).penv(18, 0, 0.06).out(drive=1.3, octave=-2)
    d("Kick Dist").car(1, (0.0005, 0.35, 0.0, 0.2)).penv(36, 0, 0.05).out(drive=6.0, octave=-2)
    # Snares and claps: a tone plus noise.
    d("Snare Tight").car(1, (0.0005, 0.15, 0.0, 0.1), noise=0.6).penv(12, 0, 0.03) \
        .filt(800, 0.0, "hp")
    d("Snare Noise").car(1, (0.0005, 0.25, 0.0, 0.15), noise=0.9).filt(1200, 0.1, "hp")
    d("Snare Body").car(1, (0.0005, 0.2, 0.0, 0.12), noise=0.45).penv(7, 0, 0.05) \
        .reverb(0.3, 0.15)
    d("Rim Shot").car(1, (0.0005, 0.05, 0.0, 0.05)).mod(2, 3.3, 0.3, (0.0005, 0.03, 0, 0.05)) \
        .filt(500, 0.0, "hp")
    d("Clap Room").car(1, (0.0005, 0.2, 0.0, 0.15), noise=1.0).filt(1500, 0.4, "bp").out(drive=5.0) \
        .reverb(0.5, 0.3)
    d("Clap Dry").car(1, (0.0005, 0.15, 0.0, 0.1), noise=1.0).filt(1200, 0.5, "bp").out(drive=5.0) \
        .shaper_pattern([1, 0, 1, 0, 1, 1, 1, 1] * 4, 4.0, 1.0, retrig=True)
    # Hats and cymbals.
    d("Hat Closed").car(1, (0.0005, 0.05, 0.0, 0.04), noise=1.0).filt(7000, 0.2, "hp").out(drive=3.0)
    d("Hat Open").car(1, (0.0005, 0.4, 0.0, 0.2), noise=1.0).filt(6000, 0.1, "hp")
    d("Hat Metal").car(fixed=3200, env=(0.0005, 0.1, 0.0, 0.06)) \
        .mod(2, fixed=4530, level=0.5, env=(0.0005, 0.1, 0.0, 0.06)).filt(5000, 0.0, "hp")
    d("Ride Bell").car(fixed=1250, env=(0.0005, 1.2, 0.0, 0.6)) \
        .mod(2, fixed=1760, level=0.25, env=(0.0005, 0.8, 0.0, 0.6)).filt(900, 0.0, "hp")
    d("Crash Noise").car(1, (0.0005, 1.5, 0.0, 0.8), noise=1.0).filt(3500, 0.0, "hp") \
        .reverb(0.6, 0.2)
    d("Cymbal FM").car(fixed=2700, env=(0.0005, 1.2, 0.0, 0.7), noise=0.3) \
        .mod(2, fixed=3890, level=0.7, env=(0.0005, 1.2, 0.0, 0.7)).filt(3000, 0.0, "hp")
    # Toms and hand percussion, tuned by the key.
    d("Tom Low").car(1, (0.0005, 0.5, 0.0, 0.25)).penv(10, 0, 0.12).out(octave=-1)
    d("Tom Mid").car(1, (0.0005, 0.4, 0.0, 0.2)).penv(10, 0, 0.1)
    d("Tom High").car(1, (0.0005, 0.3, 0.0, 0.2)).penv(10, 0, 0.08).out(octave=1)
    d("Cowbell").car(fixed=560, wave="square", env=(0.0005, 0.3, 0.0, 0.1)) \
        .mod(2, fixed=845, level=0.3, wave="square", env=(0.0005, 0.3, 0.0, 0.1)).algo("mix").filt(1400, 0.4, "bp")
    d("Clave").car(fixed=2500, env=(0.0005, 0.06, 0.0, 0.05))
    d("Shaker").car(1, (0.03, 0.08, 0.0, 0.06), noise=1.0).filt(5000, 0.3, "hp")
    d("Conga").car(1, (0.0005, 0.35, 0.0, 0.2)).penv(5, 0, 0.04).mod(2, 1.5, 0.08, HIT)
    d("Bongo").car(1, (0.0005, 0.2, 0.0, 0.15)).penv(7, 0, 0.03).out(octave=1)
    d("Woodblock").car(1, (0.0005, 0.08, 0.0, 0.05)).mod(2, 2.6, 0.15, HIT).out(octave=1)
    d("Tabla").car(1, (0.0005, 0.6, 0.0, 0.3)).penv(-3, 0.02, 0.15).mod(2, 1.5, 0.06, HIT)
    d("Timpani").car(1, (0.0005, 1.4, 0.0, 0.6)).mod(2, 1.5, 0.05, (0.0005, 0.4, 0, 0.3)) \
        .penv(3, 0, 0.1).out(octave=-1).reverb(0.6, 0.2)
    d("Zap Kick").car(1, (0.0005, 0.3, 0.0, 0.15)).penv(60, 0, 0.08).out(octave=-2)
    d("Snap").car(1, (0.0005, 0.08, 0.0, 0.05), noise=0.8).filt(2500, 0.6, "bp").out(drive=5.0)
    d("Metal Hit").car(1, (0.0005, 0.6, 0.0, 0.3)).mod(2, 2.76, 0.3, (0.0005, 0.6, 0.0, 0.3)) \
        .mod(1, 5.4, 0.1, HIT)
    d("Noise Burst").car(1, (0.0005, 0.12, 0.0, 0.1), noise=1.0).filt(4000, 0.0).out(drive=3.0)
    d("Log Drum").car(1, (0.0005, 0.4, 0.0, 0.2)).mod(2, 2, 0.1, (0.0005, 0.1, 0, 0.1)) \
        .penv(-2, 0, 0.1).out(octave=-1)
    d("Tambourine").car(fixed=5000, env=(0.002, 0.25, 0.0, 0.15), noise=0.7) \
        .filt(6000, 0.3, "hp").shaper_pattern([1, 0.3] * 16, 12.0, 0.6, retrig=True)
    d("Gong Hit").car(1, (0.0005, 1.2, 0.0, 1.2)).mod(2, 1.41, 0.2, (0.0005, 1.2, 0.0, 1.2)) \
        .mod(1, 2.3, 0.06, (0.0005, 1.0, 0.0, 1.0)).out(octave=-1).reverb(0.7, 0.25)
    return out


# --- FX ------------------------------------------------------------------------------------------

def fx():
    out = []

    def f(name):
        s = Sound(name, "FX").poly().reverb(0.55, 0.25)
        out.append(s)
        return s

    ONE = (0.01, 1.0, 1.0, 0.6)
    f("Riser").car(1, (1.5, 1.0, 1.0, 0.5), noise=0.5).penv(24, 2.0, 0.5, 1.0) \
        .filt(600, 0.4).lfo(1, "saw", 0.4, retrig=True, slots=[("cutoff", 0.5)])
    f("Downlifter").car(1, (0.01, 2.0, 0.0, 0.5), noise=0.4).penv(36, 0, 1.8).filt(5000, 0.3)
    f("Laser Zap").car(1, (0.001, 0.25, 0.0, 0.2)).mod(2, 1, 0.2, HIT).penv(48, 0, 0.15)
    f("Siren").car(1, ONE, wave="saw").filt(3000, 0.2) \
        .lfo(1, "tri", 0.5, retrig=True, slots=[("pitch", 1.0), ("pitch", 1.0), ("pitch", 1.0)])
    f("Alarm").car(1, ONE, wave="square").filt(3500, 0.1) \
        .lfo(1, "square", 3, retrig=True, slots=[("pitch", 0.25)])
    f("Bubbles").car(2, ONE).lfo(1, "sh", 6, slots=[("pitch", 1.0), ("pitch", 1.0)]) \
        .lfo(2, FALL, 6, slots=[("volume", -0.8)])
    f("Wind Sweep").car(1, (0.5, 1.0, 1.0, 1.0), noise=1.0).filt(800, 0.7, "bp") \
        .lfo(1, "sine", 0.2, slots=[("cutoff", 0.35)])
    f("Sci Fi Beeps").car(3, ONE).lfo(1, STEPS_UP, 2, slots=[("ccoarse", 0.12)]) \
        .shaper_pattern(GATE_16, 8.0, 1.0)
    f("Robot Talk").car(1, ONE, wave="saw").filt(900, 0.8, "bp") \
        .lfo(1, "sh", 7, slots=[("cutoff", 0.35)]).colour(xor=True)
    f("UFO").car(1, ONE).mod(2, 1.5, 0.3, ONE).lfo(1, "sine", 7, slots=[("pitch", 0.5)]) \
        .lfo(2, "sine", 0.3, slots=[("mod2", 0.2)])
    f("Drop Boom").car(1, (0.001, 2.0, 0.0, 1.0)).penv(24, 0, 1.2).out(drive=3.0, octave=-2) \
        .reverb(0.6, 0.3)
    f("Noise Sweep").car(1, (0.3, 1.0, 1.0, 1.0), noise=1.0).filt(400, 0.5) \
        .lfo(1, "saw", 0.5, retrig=True, slots=[("cutoff", 0.6)])
    f("Glitch Storm").car(1, ONE, wave="saw").colour(xor=True).filt(3000, 0.4) \
        .shaper_pattern(rng_steps(77), 14.0, 1.0).lfo(1, "sh", 9, slots=[("pitch", 0.6)])
    f("Radar").car(4, (0.001, 0.4, 0.0, 0.3)).delay(0.5, 0.6, 0.45, ping=True)
    f("Dial Tone").algo("mix").car(fixed=350, env=ONE).mod(1, fixed=440, level=0.25, env=ONE) \
        .shaper_pattern([1] * 16 + [0] * 16, 0.5, 1.0, retrig=True)
    f("Teleport").car(2, (0.01, 1.5, 0.3, 0.8)).mod(2, 1.5, 0.3, ONE).penv(-24, 0, 1.0) \
        .lfo(1, "sine", 12, slots=[("pitch", 0.2)]).delay(0.2, 0.6, 0.3, ping=True)
    f("Space Rumble").car(0.5, (0.8, 1.0, 1.0, 2.0), noise=0.3).filt(300, 0.5) \
        .lfo(1, "sine", 0.2, slots=[("cutoff", 0.2)]).out(octave=-1)
    f("Warp Engine").algo("feedback").car(1, ONE).mod(2, 0.5, 0.12, ONE).filt(3000, 0.3) \
        .lfo(1, "saw", 0.4, slots=[("pitch", 1.0), ("pitch", 1.0), ("mod2", 0.2), ("cutoff", 0.2)])
    f("Chirps").car(3, (0.001, 0.1, 0.0, 0.1)).penv(24, 0, 0.06).out(drive=2.0) \
        .delay(0.12, 0.5, 0.4, ping=True)
    f("Metal Scrape").car(1, ONE, noise=0.3).mod(2, 7.3, 0.35, ONE).filt(2500, 0.7, "bp") \
        .lfo(1, "sine", 0.7, slots=[("cutoff", 0.3)])
    f("Ghost Whisper").car(1, (0.4, 1.0, 1.0, 1.0), noise=0.9).filt(1500, 0.85, "bp") \
        .lfo(1, "tri", 0.6, slots=[("cutoff", 0.2)]).reverb(0.7, 0.35)
    f("Thunder").car(1, (0.05, 3.0, 0.0, 2.0), noise=1.0).filt(300, 0.3) \
        .lfo(1, "sh", 5, slots=[("cutoff", 0.15)]).out(drive=5.0).reverb(0.6, 0.3)
    f("Sonar Ping").car(2, (0.001, 0.6, 0.0, 0.5)).delay(0.6, 0.6, 0.4).reverb(0.7, 0.3)
    f("Power Down").car(1, (0.01, 1.5, 0.0, 0.5), wave="saw").penv(-36, 1.2, 0.1, 1.0) \
        .filt(3000, 0.3)
    f("Power Up").car(1, (0.01, 1.5, 1.0, 0.5), wave="saw").penv(24, 1.0, 0.1, 1.0) \
        .filt(3000, 0.3)
    f("Static Burst").car(1, ONE, noise=1.0).colour(xor=True).filt(4000, 0.3).out(drive=3.0) \
        .shaper_pattern(rng_steps(5), 18.0, 1.0)
    f("Vortex Spin").car(1, ONE).mod(2, 2, 0.25, ONE) \
        .lfo(1, "sine", 0.6, slots=[("vortex", 0.8), ("spread", 0.8)]) \
        .lfo(2, STEPS_UP, 1.5, slots=[("cutoff", -0.2)])
    f("Morph Sweep").car(1, ONE).mod(2, 3, 0.2, ONE).mod(1, 1, 0.1, ONE) \
        .lfo(1, SWELL_CURVE, 0.25, retrig=True, slots=[("plasma", 0.5), ("helix", 0.6)])
    f("Drip").car(2, (0.001, 0.15, 0.0, 0.1)).penv(18, 0, 0.04).delay(0.3, 0.4, 0.3) \
        .reverb(0.6, 0.35)
    f("Rubber Boing").car(1, (0.001, 0.8, 0.0, 0.3)).penv(-12, 0, 0.3) \
        .lfo(1, "sine", 9, retrig=True, slots=[("pitch", 0.3)]).rubber(0.5, 0.6, 0.5, 0.5)
    f("Tape Stop").car(1, (0.01, 1.2, 0.0, 0.3), wave="saw").penv(-48, 0.9, 0.1, 1.0) \
        .filt(2500, 0.1)
    return out


def all_sounds():
    return bass() + lead() + pluck() + keys() + pad() + texture() + drums() + fx()
