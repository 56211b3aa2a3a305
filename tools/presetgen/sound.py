"""Building blocks for factory sound recipes.

A recipe is a `Sound`: a name, a category and the values that differ from the parameter
layout's defaults, plus the three global LFO curves, the operator spectra and the volume-shaper
steps. The helpers below speak in musical terms (ratios, envelopes, filter, effects) and write the
parameter IDs of the layout.
"""

import math

# LFO destinations by name (the choice index of every LFOn_DESTk parameter).
DEST = {
    "pitch": 1, "cutoff": 2, "res": 3, "mod1": 4, "mod2": 5, "volume": 6, "drive": 7,
    "noise": 8, "spread": 9, "fold": 10, "m1fine": 11, "m2fine": 12, "drift": 13,
    "carfine": 14, "dlytime": 15, "dlyfeed": 16, "dlymix": 17, "revsize": 18, "revmix": 19,
    "liqdepth": 20, "liqmix": 21, "rubwarp": 22, "rubmix": 23, "penvamt": 24, "revdamp": 25,
    "revwidth": 26, "revpdly": 27, "dlydamp": 28, "dlyspread": 29, "liqrate": 30,
    "liqtone": 31, "liqfeed": 32, "rubtone": 33, "rubstretch": 34, "rubfeed": 35,
    "porta": 36, "e1a": 37, "e1d": 38, "e1s": 39, "e1r": 40, "e2a": 41, "e2d": 42,
    "e2s": 43, "e2r": 44, "e3a": 45, "e3d": 46, "e3s": 47, "e3r": 48, "pea": 49, "ped": 50,
    "pes": 51, "per": 52, "shprate": 53, "shpdep": 54, "m1coarse": 55, "m2coarse": 56,
    "ccoarse": 57, "tremor": 58, "vein": 59, "flux": 60, "vortex": 61, "helix": 62,
    "plasma": 63, "mactime": 64,
}

# Operator waves, FM routings and filter types by name.
WAVE = {"sine": 0, "saw": 1, "square": 2, "tri": 3, "pulse": 4, "custom": 5, "noise": 6}
ALGO = {"series": 0, "parallel": 1, "stack": 2, "ring": 3, "feedback": 4, "mix": 5}
FILTER = {"lp": 0, "hp": 1, "bp": 2, "notch": 3}

# LFO and note divisions by name (choice indices of LFOn_SYNC and DLY_SYNC / SHAPER_SYNC).
LFO_DIV = {"free": 0, "8bar": 1, "4bar": 2, "2bar": 3, "1bar": 4, "1/2": 5, "1/4": 6,
           "1/8": 7, "1/16": 8, "1/32": 9, "1/4T": 10, "1/8T": 11, "1/16T": 12}
NOTE_DIV = {"free": 0, "1/1": 1, "1/2": 2, "1/4": 3, "1/8": 4, "1/16": 5, "1/32": 6,
            "1/4T": 7, "1/8T": 8, "1/16T": 9}


# --- LFO curves ----------------------------------------------------------------------------------

def wave_points(wave):
    """The point list (x, y, curve, type) of an LFO wave choice."""
    table = {
        0: [(0, 0.5, 0.418), (0.25, 1, 0.418), (0.5, 0.5, -0.418), (0.75, 0, -0.418), (1, 0.5)],
        1: [(0, 0.5), (0.25, 1), (0.5, 0.5), (0.75, 0), (1, 0.5)],
        2: [(0, 0), (0.999, 1), (1, 0)],
        3: [(0, 1), (0.499, 1), (0.5, 0), (0.999, 0), (1, 1)],
        4: [(0, 0.2), (0.249, 0.2), (0.25, 0.8), (0.499, 0.8), (0.5, 0.4), (0.749, 0.4),
            (0.75, 0.6), (0.999, 0.6), (1, 0.2)],
        6: [(0, 1), (0.999, 0), (1, 1)],
    }
    pts = table.get(wave, [(0, 0.5), (1, 0.5)])
    return [(p[0], p[1], p[2] if len(p) > 2 else 0.0, 0) for p in pts]


LFO_WAVE = {"sine": 0, "tri": 1, "saw": 2, "square": 3, "sh": 4, "sawdn": 6}


def curve_tension(t, c):
    c = max(-1.0, min(1.0, c))
    if abs(c) < 1e-6:
        return t
    b = max(0.0001, min(0.9999, 0.5 * c + 0.5))
    return t / ((1.0 / b - 2.0) * (1.0 - t) + 1.0)


def evaluate_curve(points, x):
    """The curve's value at x, as the engine evaluates a point list."""
    if len(points) < 2:
        return 0.5
    x = max(0.0, min(1.0, x))
    a = len(points) - 2
    for i in range(len(points) - 1):
        if points[i + 1][0] >= x:
            a = i
            break
    p0, p1 = points[a], points[a + 1]
    if p0[3] == 1:
        return max(0.0, min(1.0, p0[1]))
    if p1[0] - p0[0] < 1e-6:
        return max(0.0, min(1.0, p1[1]))
    t = max(0.0, min(1.0, (x - p0[0]) / (p1[0] - p0[0])))
    c = -p0[2] if p0[1] > p1[1] else p0[2]
    return max(0.0, min(1.0, p0[1] + curve_tension(t, c) * (p1[1] - p0[1])))


def normalise_points(points):
    """Applies the invariants the engine enforces: sorted, ends at 0 and 1, closed cycle."""
    pts = sorted([(float(p[0]), float(p[1]), float(p[2]) if len(p) > 2 else 0.0,
                   int(p[3]) if len(p) > 3 else 0) for p in points], key=lambda p: p[0])
    pts[0] = (0.0,) + pts[0][1:]
    last = pts[-1]
    pts[-1] = (1.0, pts[0][1], 0.0, last[3])
    return [(x, max(0.0, min(1.0, y)), max(-1.0, min(1.0, c)), t) for x, y, c, t in pts]


class Lfo:
    """One global LFO: its curve, rate or tempo division, retrigger and modulation slots."""

    def __init__(self, shape="sine", rate=1.0, sync="free", retrig=False, slots=()):
        if isinstance(shape, str):
            self.points = wave_points(LFO_WAVE[shape])
        else:
            self.points = normalise_points(shape)
        self.rate = rate
        self.sync = LFO_DIV[sync]
        self.retrig = retrig
        self.slots = [(DEST[d], a) for d, a in slots]
        assert len(self.slots) <= 8

    def wave_choice(self):
        """The wave choice whose preset equals this curve, else 5 (Custom)."""
        for w in (0, 1, 2, 3, 4, 6):
            if _same_points(wave_points(w), self.points):
                return w
        return 5

    def used(self):
        return any(d > 0 for d, _ in self.slots)


def _same_points(a, b):
    return len(a) == len(b) and all(
        all(abs(float(u) - float(v)) < 1e-9 for u, v in zip(p, q)) for p, q in zip(a, b))


# --- ratios --------------------------------------------------------------------------------------

def ratio_to_coarse_fine(ratio):
    """Coarse value (0 means 0.5) and fine cents that give an operator ratio."""
    best, best_err = 0.5, abs(math.log2(ratio / 0.5))
    for r in range(1, 49):
        err = abs(math.log2(ratio / r))
        if err < best_err:
            best, best_err = r, err
    cents = round(1200.0 * math.log2(ratio / best), 1)
    return (0 if best == 0.5 else best), cents


# --- the sound -----------------------------------------------------------------------------------

class Sound:
    def __init__(self, name, category):
        self.name = name
        self.category = category
        self.params = {
            # A neutral starting point: sine operators without modulation, poly, open filter.
            "MOD1_WAVE": 0, "MOD2_WAVE": 0, "MOD1_LEVEL": 0.0, "MOD2_LEVEL": 0.0,
            "MONO": 0, "RETRIG": 1, "VOLUME": 0.6,
        }
        self.lfos = [Lfo(), Lfo(), Lfo()]
        self.harmonics = [[1.0], [1.0], [1.0]]
        self.shaper = [1.0] * 32
        self.level_hint = 1.0

    # Parameters ---------------------------------------------------------------------------------
    def set(self, **values):
        self.params.update(values)
        return self

    def mod(self, n, ratio=1.0, level=0.2, env=(0.001, 0.3, 0.5, 0.3), wave="sine",
            fixed=None, fine=0.0, on=True):
        """Modulator n (1 or 2): ratio to the note (or a fixed frequency), depth and envelope."""
        p = "MOD%d_" % n
        e = "ENV%d_" % n
        if fixed is not None:
            self.params.update({p + "KB": 0, p + "FIXED_FREQ": fixed, p + "MULTI": 4})
        else:
            coarse, cents = ratio_to_coarse_fine(ratio)
            self.params.update({p + "KB": 1, p + "COARSE": coarse,
                                p + "FINE": round(cents + fine, 1)})
        self.params.update({p + "LEVEL": level, p + "WAVE": WAVE[wave], p + "ON": 1 if on else 0,
                            e + "A": env[0], e + "D": env[1], e + "S": env[2], e + "R": env[3]})
        return self

    def car(self, ratio=1.0, env=(0.002, 0.3, 1.0, 0.3), wave="sine", fixed=None, fine=0.0,
            noise=0.0, spread=0.0, drift=0.0):
        """The carrier: ratio (or fixed frequency), wave, amplitude envelope, noise and width."""
        if fixed is not None:
            self.params.update({"CAR_KB": 0, "CAR_FIXED_FREQ": fixed, "CAR_MULTI": 4})
        else:
            coarse, cents = ratio_to_coarse_fine(ratio)
            self.params.update({"CAR_KB": 1, "CAR_COARSE": coarse,
                                "CAR_FINE": round(cents + fine, 1)})
        self.params.update({"CAR_WAVE": WAVE[wave], "ENV3_A": env[0], "ENV3_D": env[1],
                            "ENV3_S": env[2], "ENV3_R": env[3], "CAR_NOISE": noise,
                            "CAR_SPREAD": spread, "CAR_DRIFT": drift})
        return self

    def algo(self, name):
        self.params["FM_ALGO"] = ALGO[name]
        return self

    def filt(self, cutoff, res=0.0, kind="lp", on=True):
        self.params.update({"FILT_ON": 1 if on else 0, "FILT_CUTOFF": cutoff, "FILT_RES": res,
                            "FILT_TYPE": FILTER[kind]})
        return self

    def penv(self, amount, a=0.0, d=0.15, s=0.0, r=0.1):
        self.params.update({"PENV_ON": 1, "PENV_AMT": amount, "PENV_A": a, "PENV_D": d,
                            "PENV_S": s, "PENV_R": r})
        return self

    def mono(self, glide=0.0, legato=False):
        self.params.update({"MONO": 1, "PORTA": glide, "RETRIG": 0 if legato else 1})
        return self

    def poly(self):
        self.params.update({"MONO": 0, "RETRIG": 1})
        return self

    def macros(self, vortex=0.5, helix=0.0, plasma=0.5, time=0.5):
        self.params.update({"VORTEX": vortex, "HELIX": helix, "PLASMA": plasma,
                            "MACRO_TIME": time})
        return self

    def colour(self, tremor=0.0, vein=0.0, flux=0.0, xor=False, sync=False):
        self.params.update({"TREMOR": tremor, "VEIN": vein, "FLUX": flux,
                            "XOR_ON": 1 if xor else 0, "SYNC": 1 if sync else 0})
        return self

    def out(self, volume=None, drive=1.0, fold=0.0, octave=0):
        if volume is not None:
            self.params["VOLUME"] = volume
        self.params.update({"DRIVE": drive, "DISP_AMT": fold, "OCTAVE": octave})
        return self

    def delay(self, time=0.3, feed=0.3, mix=0.25, damp=0.3, ping=False, sync="free",
              spread=0.0):
        self.params.update({"DLY_ON": 1, "DLY_TIME": time, "DLY_FEED": feed, "DLY_MIX": mix,
                            "DLY_DAMP": damp, "DLY_PING": 1 if ping else 0,
                            "DLY_SYNC": NOTE_DIV[sync], "DLY_SPREAD": spread})
        return self

    def reverb(self, size=0.5, mix=0.25, damp=0.5, width=1.0, predelay=0):
        self.params.update({"REV_ON": 1, "REV_SIZE": size, "REV_MIX": mix, "REV_DAMP": damp,
                            "REV_WIDTH": width, "REV_PDLY": predelay})
        return self

    def liquid(self, rate=0.5, depth=0.5, tone=0.5, feed=0.2, mix=0.4):
        self.params.update({"LIQ_ON": 1, "LIQ_RATE": rate, "LIQ_DEPTH": depth,
                            "LIQ_TONE": tone, "LIQ_FEED": feed, "LIQ_MIX": mix})
        return self

    def rubber(self, tone=0.5, stretch=0.3, warp=0.0, mix=0.4, feed=0.0):
        self.params.update({"RUB_ON": 1, "RUB_TONE": tone, "RUB_STRETCH": stretch,
                            "RUB_WARP": warp, "RUB_MIX": mix, "RUB_FEED": feed})
        return self

    def shaper_pattern(self, steps, rate=4.0, depth=0.75, sync="free", retrig=False):
        assert len(steps) == 32
        self.shaper = [float(s) for s in steps]
        self.params.update({"SHAPER_ON": 1, "SHAPER_RATE": rate, "SHAPER_DEPTH": depth,
                            "SHAPER_SYNC": NOTE_DIV[sync], "SHAPER_RETRIG": 1 if retrig else 0})
        return self

    def lfo(self, n, shape="sine", rate=1.0, sync="free", retrig=False, slots=()):
        self.lfos[n - 1] = Lfo(shape, rate, sync, retrig, slots)
        return self

    def spectrum(self, op, amplitudes):
        """Harmonic amplitudes of an operator (1 MOD1, 2 MOD2, 3 carrier) for its Custom wave."""
        assert 1 <= len(amplitudes) <= 32
        self.harmonics[op - 1] = [float(a) for a in amplitudes]
        return self

    def loudness(self, factor):
        """A hint for the levelling pass: how much louder than its category this sound may be."""
        self.level_hint = factor
        return self
