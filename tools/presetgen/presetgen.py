#!/usr/bin/env python3
"""Writes the factory presets into resources/ from the sound recipes in recipes.py.

Deterministic: the same recipes, layout and levels give byte-identical files. Uses only the
Python standard library; the build never runs it (its output is checked in). Run from anywhere:

    python3 tools/presetgen/presetgen.py            # write resources/*.prst
    python3 tools/presetgen/presetgen.py --check    # fail when the checked-in files differ

The set spans every document generation that the loader and the schema migration read:
documents without a schema (some with only the 83 parameters of the first releases and the
operator pitch of that era), schemas 2, 3, 4, 6 and 7, the old macro IDs, the LFO velocity
parameters, legacy LFO tables and curve texts with two, three and four numbers per point.
Init.prst is not written here.

Levels: tools/presetgen/levels.txt holds the VOLUME of each preset that brings it to its
category's loudness. After changing a recipe, rebuild and let the preset audit measure the set and
rewrite the file, then run this script again:

    build/test/tools/tessorix-preset-audit --levels tools/presetgen/levels.txt
    python3 tools/presetgen/presetgen.py
"""

import argparse
import hashlib
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import recipes  # noqa: E402
from sound import evaluate_curve, wave_points  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
LAYOUT = os.path.join(ROOT, "tests", "data", "parameter_layout.tsv")
LEVELS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "levels.txt")
RESOURCES = os.path.join(ROOT, "resources")

# How many documents of each generation the set holds (Init.prst, schema 6, is the 154th).
FORMS = [
    ("v1min", 8),        # no schema, the 83 parameters of Init.prst, nothing else
    ("v1min_pitch", 8),  # no schema, 83 parameters with operator pitch and the old macros
    ("v1_pitch", 6),     # no schema, operator pitch instead of ratios, old macros, LFO velocity
    ("v1", 14),          # no schema, ratios, old macros, LFO velocity
    ("v2", 3),           # old macros, LFO velocity
    ("v3", 7),           # LFO velocity
    ("v4", 1),
    ("v6", 62),
    ("v7", 44),
]

SCHEMA = {"v1min": None, "v1min_pitch": None, "v1_pitch": None, "v1": None, "v2": 2, "v3": 3,
          "v4": 4, "v6": 6, "v7": 7}

CATEGORY_COUNTS = {"Drums": 35, "FX": 31, "Lead": 21, "Bass": 19, "Pad": 18, "Texture": 14,
                   "Keys": 8, "Pluck": 7}

AUTHORS = ["Brellmar Audio", "Mira Okafor", "Lennart Brandt", "Sofia Varga", "Jonas Lind",
           "Aiko Tanaka"]

# The parameters of Init.prst, in its order: the parameter set of the first releases.
INIT_PARAMS = (
    "MOD1_WAVE MOD1_PITCH MOD1_KB MOD1_LEVEL MOD1_COARSE MOD1_FINE MOD1_FIXED_FREQ MOD1_MULTI "
    "ENV1_A ENV1_D ENV1_S ENV1_R MOD2_WAVE MOD2_PITCH MOD2_KB MOD2_LEVEL MOD2_COARSE MOD2_FINE "
    "MOD2_FIXED_FREQ MOD2_MULTI ENV2_A ENV2_D ENV2_S ENV2_R CAR_WAVE CAR_OCTAVE ENV3_A ENV3_D "
    "ENV3_S ENV3_R CAR_DRIFT CAR_NOISE CAR_SPREAD CAR_COARSE CAR_FINE CAR_FIXED_FREQ CAR_KB "
    "TREMOR VEIN FLUX FM_ALGO XOR_ON SYNC PENV_ON PENV_AMT PENV_A PENV_D PENV_S PENV_R FILT_ON "
    "FILT_CUTOFF FILT_RES FILT_TYPE DLY_ON DLY_TIME DLY_FEED DLY_DAMP DLY_MIX DLY_PING REV_ON "
    "REV_SIZE REV_DAMP REV_MIX VOLUME DRIVE MONO RETRIG SHAPER_ON SHAPER_SYNC SHAPER_RATE "
    "SHAPER_DEPTH DISP_AMT LIQ_ON LIQ_RATE LIQ_DEPTH LIQ_TONE LIQ_FEED LIQ_MIX RUB_ON RUB_TONE "
    "RUB_STRETCH RUB_WARP RUB_MIX").split()

# What the schema-1 migration appends when a document has no MOD1_COARSE.
PITCH_ERA_MISSING = ["MOD1_COARSE", "MOD1_FINE", "MOD1_FIXED_FREQ", "MOD1_MULTI",
                     "MOD2_COARSE", "MOD2_FINE", "MOD2_FIXED_FREQ", "MOD2_MULTI",
                     "CAR_COARSE", "CAR_FINE", "CAR_FIXED_FREQ", "CAR_KB", "CAR_NOISE",
                     "CAR_SPREAD"]

# Parameters the first releases had beside Init's set, under their old names.
PITCH_ERA_EXTRA = ["CORTEX", "ICHOR", "PLASMA", "MACRO_TIME", "MOD1_ON", "MOD2_ON", "PORTA",
                   "OCTAVE", "DLY_SYNC", "DLY_SPREAD", "REV_WIDTH", "REV_PDLY", "RUB_FEED",
                   "CAR_MULTI"]

# Parameters added late: documents may lack them while they hold their defaults.
LATE_PARAMS = ["DLY_SPREAD", "REV_WIDTH", "REV_PDLY", "RUB_FEED", "PORTA", "OCTAVE", "MOD1_ON",
               "MOD2_ON", "CAR_MULTI", "DLY_SYNC"]

OLD_NAMES = {"VORTEX": "CORTEX", "HELIX": "ICHOR"}
VELOCITY_PARAMS = ["LFO1_VEL", "LFO2_VEL", "LFO3_VEL"]

MIN_PARAMS, MAX_PARAMS = 147, 289


# --- layout --------------------------------------------------------------------------------------

class Param:
    def __init__(self, fields):
        self.id = fields[2]
        self.kind = fields[4]
        self.min = float(fields[5])
        self.max = float(fields[6])
        self.default = float(fields[9])
        self.hidden = fields[11] == "0"


def read_layout():
    params = []
    with open(LAYOUT, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            params.append(Param(line.rstrip("\n").split("\t")))
    assert len(params) == 286, len(params)
    return params


def read_levels():
    levels = {}
    if os.path.exists(LEVELS):
        with open(LEVELS, encoding="utf-8") as f:
            for line in f:
                line = line.strip()
                if line and not line.startswith("#"):
                    name, gain = line.rsplit("\t", 1)
                    levels[name] = float(gain)
    return levels


# --- numbers and texts ---------------------------------------------------------------------------

def num(value):
    """A compact decimal text: integers without a point, others with up to six decimals."""
    value = float(value)
    if value == int(value) and abs(value) < 1e9:
        return str(int(value))
    text = ("%.6f" % value).rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def fixed(value, decimals):
    text = "%.*f" % (decimals, value)
    return text[1:] if text.startswith("-") and float(text) == 0 else text


def curve_text(points, numbers):
    """Curve text with 2, 3 or 4 numbers per point."""
    items = []
    for x, y, c, t in points:
        if numbers == 4:
            items.append("%s,%s,%s,%d" % (fixed(x, 3), fixed(y, 3), fixed(c, 3), t))
        elif numbers == 3:
            items.append("%s,%s,%s" % (fixed(x, 3), fixed(y, 3), fixed(old_tension(c), 3)))
        else:
            items.append("%s,%s" % (fixed(x, 3), fixed(y, 3)))
    return ";".join(items)


def old_tension(c):
    """The value on the older tension scale that reads back as c (c' = 0.5 c (1 + 0.25 |c|))."""
    if abs(c) < 1e-6:
        return 0.0
    a = abs(c)
    raw = (-0.5 + math.sqrt(0.25 + 0.5 * a)) / 0.25
    assert raw <= 0.99, c
    return math.copysign(raw, c)


def table_text(points):
    """A legacy LFO table: the curve sampled at 32 points of the cycle."""
    return ",".join(fixed(evaluate_curve(points, i / 31.0), 4) for i in range(32))


def harmonics_text(amplitudes):
    values = list(amplitudes) + [0.0] * (32 - len(amplitudes))
    return ",".join(fixed(v, 4) for v in values)


def shaper_text(steps):
    return ",".join(fixed(v, 3) for v in steps)


def digest(name, salt):
    return hashlib.sha256(("tessorix factory " + salt + " " + name).encode("utf-8")).digest()


def uuid_for(name):
    return hashlib.sha256(("tessorix factory uuid " + name).encode("utf-8")).hexdigest()[:32]


def updated_at(name, utc):
    d = digest(name, "time")
    year = 2023 + d[0] % 3
    month = 1 + d[1] % 12
    day = 1 + d[2] % 28
    hour, minute, second, milli = d[3] % 24, d[4] % 60, d[5] % 60, (d[6] * 4 + d[7]) % 1000
    stamp = "%04d-%02d-%02dT%02d:%02d:%02d.%03d" % (year, month, day, hour, minute, second, milli)
    if utc:
        return stamp + "Z"
    offset = [60, 120, -300, 0, 330, -480, 540, 60][d[8] % 8]
    sign = "+" if offset >= 0 else "-"
    return stamp + "%s%02d:%02d" % (sign, abs(offset) // 60, abs(offset) % 60)


# --- values of a sound ---------------------------------------------------------------------------

def full_values(sound, layout, levels):
    """Every parameter's value for a sound: defaults, the recipe, LFOs, hidden arrays, level."""
    values = {p.id: p.default for p in layout}
    values.update(sound.params)

    for n, lfo in enumerate(sound.lfos, start=1):
        values["LFO%d_RATE" % n] = lfo.rate if lfo.rate > 0 else 1.0
        values["LFO%d_WAVE" % n] = lfo.wave_choice()
        values["LFO%d_SYNC" % n] = lfo.sync
        values["LFO%d_RETRIG" % n] = 1 if lfo.retrig else 0
        for k in range(8):
            dest, amount = lfo.slots[k] if k < len(lfo.slots) else (0, 0.0)
            values["LFO%d_DEST%d" % (n, k + 1)] = dest
            values["LFO%d_AMT%d" % (n, k + 1)] = round(amount, 2)

    for prefix, amps in zip(("MOD1_H", "MOD2_H", "CAR_H"), sound.harmonics):
        padded = list(amps) + [0.0] * (32 - len(amps))
        for i, a in enumerate(padded):
            values["%s%02d" % (prefix, i)] = min(max(a, 0.0), 1.0)
    for i, s in enumerate(sound.shaper):
        values["SHAPER_S%02d" % i] = s

    # The level found by the preset audit, when there is one.
    if sound.name in levels:
        values["VOLUME"] = round(min(max(levels[sound.name], 0.02), 1.0), 4)

    for p in layout:
        v = float(values[p.id])
        assert math.isfinite(v) and p.min - 1e-9 <= v <= p.max + 1e-9, (sound.name, p.id, v)
        if p.kind in ("int", "choice", "bool"):
            assert v == int(v), (sound.name, p.id, v)
    return values


def is_default(values, layout_by_id, pid):
    return abs(float(values[pid]) - layout_by_id[pid].default) < 1e-9


def custom_spectra(sound):
    return any(a != [1.0] for a in sound.harmonics)


def custom_shaper(sound):
    return any(abs(s - 1.0) > 1e-9 for s in sound.shaper)


def pitch_values(values):
    """Operator pitch in semitones and carrier octave that the schema-1 migration turns back into
    this sound's ratios; None when the sound cannot be written that way."""
    if not (values["MOD1_KB"] and values["MOD2_KB"] and values["CAR_KB"]):
        return None
    if values["CAR_NOISE"] != 0 or values["CAR_SPREAD"] != 0 or values["CAR_FINE"] != 0:
        return None
    octave = {0: -1, 1: 0, 2: 1, 4: 2}.get(int(values["CAR_COARSE"]))
    if octave is None:
        return None
    result = {"CAR_OCTAVE": octave}
    for m in (1, 2):
        coarse = int(values["MOD%d_COARSE" % m])
        ratio = (0.5 if coarse == 0 else coarse) * 2 ** (values["MOD%d_FINE" % m] / 1200.0)
        semis = round(12 * math.log2(ratio), 2)
        if abs(semis) > 24:
            return None
        back = 2 ** (semis / 12.0)
        best, best_err = 0.5, abs(math.log2(back / 0.5))
        for r in range(1, 49):
            if abs(math.log2(back / r)) < best_err:
                best, best_err = r, abs(math.log2(back / r))
        if (0 if best == 0.5 else best) != coarse:
            return None
        cents = 1200 * math.log2(back / best)
        if abs(cents - values["MOD%d_FINE" % m]) > 0.6:
            return None
        result["MOD%d_PITCH" % m] = semis
    return result


# --- eligibility and assignment ------------------------------------------------------------------

def eligible(form, sound, values, layout_by_id):
    needs_v7 = values["SHAPER_RETRIG"] != 0
    if needs_v7:
        return form == "v7"
    if form in ("v1min", "v1min_pitch"):
        if any(l.used() for l in sound.lfos) or custom_spectra(sound) or custom_shaper(sound):
            return False
        if form == "v1min":
            keep = set(INIT_PARAMS)
        else:
            if pitch_values(values) is None:
                return False
            keep = (set(INIT_PARAMS) - set(PITCH_ERA_MISSING)) | set(PITCH_ERA_EXTRA) \
                | {"VORTEX", "HELIX"}
        for pid in layout_by_id:
            if pid not in keep and not is_default(values, layout_by_id, pid):
                if pid.startswith(("LFO", "MOD1_H", "MOD2_H", "CAR_H", "SHAPER_S")):
                    continue
                return False
        return True
    if form == "v1_pitch":
        return pitch_values(values) is not None
    return True


def assign_forms(sounds, values_of, layout_by_id):
    """Gives every sound a document generation, most constrained generations first."""
    # Sounds that fit fewer generations are placed first.
    options = [sum(1 for f, _ in FORMS if eligible(f, sounds[i], values_of[i], layout_by_id))
               for i in range(len(sounds))]
    order = sorted(range(len(sounds)),
                   key=lambda i: (options[i], digest(sounds[i].name, "order")))
    forms = {}
    for form, count in sorted(FORMS, key=lambda f: ["v1min_pitch", "v1min", "v1_pitch", "v4",
                                                    "v2", "v3", "v1", "v7", "v6"].index(f[0])):
        taken = 0
        # Spread each generation across the categories: round-robin over them.
        by_category = {}
        for i in order:
            if i not in forms and eligible(form, sounds[i], values_of[i], layout_by_id):
                by_category.setdefault(sounds[i].category, []).append(i)
        cats = sorted(by_category)
        while taken < count:
            progressed = False
            for c in cats:
                if taken < count and by_category[c]:
                    forms[by_category[c].pop(0)] = form
                    taken += 1
                    progressed = True
            if not progressed:
                raise SystemExit("not enough sounds for generation %s (%d of %d)"
                                 % (form, taken, count))
    assert len(forms) == len(sounds)
    return forms


# --- documents -----------------------------------------------------------------------------------

class Doc:
    def __init__(self, sound, form, values, index):
        self.sound = sound
        self.form = form
        self.values = values
        self.index = index
        self.params = []        # (id, value) in document order
        self.props = []         # root state properties (name, text)


def build_doc(sound, form, values, layout, layout_by_id, index, plan):
    doc = Doc(sound, form, values, index)
    schema = SCHEMA[form]
    old = form in ("v1min_pitch", "v1_pitch", "v1", "v2")

    # The parameters.
    if form == "v1min":
        ids = list(INIT_PARAMS)
    elif form == "v1min_pitch":
        keep = (set(INIT_PARAMS) - set(PITCH_ERA_MISSING)) | set(PITCH_ERA_EXTRA)
        ids = [pid for pid in INIT_PARAMS if pid in keep] + PITCH_ERA_EXTRA[:]
    else:
        ids = [p.id for p in layout]
        if form == "v1_pitch":
            ids = [pid for pid in ids if pid not in PITCH_ERA_MISSING]
        if schema is not None and schema < 7 or schema is None:
            if is_default(values, layout_by_id, "SHAPER_RETRIG") and not plan.get("max"):
                ids.remove("SHAPER_RETRIG")
        if plan.get("no_hidden"):
            ids = [pid for pid in ids if not layout_by_id[pid].hidden]
        if plan.get("no_late"):
            ids = [pid for pid in ids
                   if pid not in LATE_PARAMS or not is_default(values, layout_by_id, pid)]

    pitch = pitch_values(values) if form in ("v1min_pitch", "v1_pitch") else None
    for pid in ids:
        name = OLD_NAMES.get(pid, pid) if old else pid
        source = {v: k for k, v in OLD_NAMES.items()}.get(pid, pid)
        value = values[source]
        if pitch and pid in pitch:
            value = pitch[pid]
        doc.params.append((name, value))

    if form in ("v1_pitch", "v1", "v2", "v3"):
        d = digest(sound.name, "vel")
        for n, pid in enumerate(VELOCITY_PARAMS):
            doc.params.append((pid, round((d[n] % 5) / 10.0, 2)))

    # Older documents chose an LFO wave; a drawn curve or a legacy table needs "Custom".
    table_only = plan.get("table_only", False)
    if schema is None or schema <= 4:
        for n in (1, 2, 3):
            if table_only:
                doc.params = [(k, 5 if k == "LFO%d_WAVE" % n else v) for k, v in doc.params]

    count = len(doc.params)
    if form not in ("v1min", "v1min_pitch"):
        assert MIN_PARAMS <= count <= MAX_PARAMS, (sound.name, form, count)
    else:
        assert count == 83, (sound.name, form, count)

    # The root properties.
    if form in ("v1min", "v1min_pitch"):
        return doc
    if schema is not None:
        doc.props.append(("schemaVersion", str(schema)))
    doc.props.append(("shaperTable", shaper_text(sound.shaper)))
    numbers = plan.get("curve_numbers", 4)
    if not table_only:
        for n, lfo in enumerate(sound.lfos, start=1):
            doc.props.append(("lfo%dCurve" % n, curve_text(lfo.points, numbers)))
    if plan.get("tables"):
        for n, lfo in enumerate(sound.lfos, start=1):
            doc.props.append(("lfo%dTable" % n, table_text(lfo.points)))
    for name, amps in zip(("mod1Harmonics", "mod2Harmonics", "carHarmonics"), sound.harmonics):
        doc.props.append((name, harmonics_text(amps)))
    return doc


def can_write_curves(sound, numbers):
    """Whether the sound's curves survive the 2- or 3-number text forms unchanged in spirit."""
    for lfo in sound.lfos:
        for x, y, c, t in lfo.points:
            if t != 0:
                return False
            if numbers == 3 and abs(c) > 0.6:
                return False
    return True


def plan_documents(sounds, forms, values_of, layout_by_id):
    """Per document: tables, curve text form, which parameter families it lacks."""
    plans = {i: {} for i in range(len(sounds))}
    order = sorted(range(len(sounds)), key=lambda i: digest(sounds[i].name, "plan"))

    # Legacy tables: every older full document; seven of them without curve texts.
    old_full = [i for i in order if forms[i] in ("v1_pitch", "v1", "v2", "v3", "v4")]
    assert len(old_full) == 31
    for i in old_full:
        plans[i]["tables"] = True
    for i in [i for i in old_full if forms[i] in ("v1", "v3")][:7]:
        plans[i]["table_only"] = True

    # Curve texts of older writers: two numbers per point (refitted) and three (old tension).
    modern = [i for i in order if forms[i] in ("v6", "v7")]
    two = [i for i in modern if can_write_curves(sounds[i], 2)][:9]
    for i in two:
        plans[i]["curve_numbers"] = 2
    three = [i for i in order if forms[i] in ("v6", "v2", "v3", "v1")
             and not plans[i].get("table_only") and "curve_numbers" not in plans[i]
             and can_write_curves(sounds[i], 3)][:12]
    for i in three:
        plans[i]["curve_numbers"] = 3

    # Parameter families: some documents lack the hidden arrays, some the late parameters.
    v6 = [i for i in order if forms[i] == "v6"]
    smallest = next(i for i in v6 if all(is_default(values_of[i], layout_by_id, p)
                                         for p in LATE_PARAMS))
    plans[smallest].update(no_hidden=True, no_late=True)
    largest = next(i for i in order if forms[i] == "v3")
    plans[largest]["max"] = True
    for n, i in enumerate(i for i in order if forms[i] in ("v6", "v7", "v4", "v3")
                          and i not in (smallest, largest)):
        if n % 3 == 0:
            plans[i]["no_hidden"] = True
        if n % 4 == 1:
            plans[i]["no_late"] = True
    return plans


def attributes(doc):
    sound = doc.sound
    d = digest(sound.name, "attrs")
    attrs = list(doc.props)
    attrs += [("name", sound.name), ("category", sound.category), ("pack", "Factory"),
              ("author", AUTHORS[d[0] % len(AUTHORS)]), ("uuid", uuid_for(sound.name)),
              ("version", str(1 + d[1] % 7)),
              ("updatedAt", updated_at(sound.name, utc=d[2] % 3 == 0))]
    return attrs


def escape(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;"))


def render(doc, declaration):
    """The document as JUCE writes it: with the declaration and CR LF, or bare with LF."""
    eol = "\r\n" if declaration else "\n"
    head = "<TessorixState"
    lines = []
    line = head
    for key, value in attributes(doc):
        item = '%s="%s"' % (key, escape(value))
        if line != head and len(line) + 1 + len(item) > 60:
            lines.append(line)
            line = " " * len(head) + " " + item
        else:
            line += " " + item
    lines.append(line + ">")
    for pid, value in doc.params:
        lines.append('  <PARAM id="%s" value="%s"/>' % (pid, num(value)))
    lines.append("</TessorixState>")
    text = eol.join(lines) + eol
    if declaration:
        text = '<?xml version="1.0" encoding="UTF-8"?>' + eol + eol + text
    return text


def file_name(sound):
    return sound.name + ".prst"


def generate():
    layout = read_layout()
    layout_by_id = {p.id: p for p in layout}
    levels = read_levels()
    sounds = recipes.all_sounds()

    names = [s.name for s in sounds]
    assert len(sounds) == 153, len(sounds)
    assert len(set(n.lower() for n in names)) == len(names), "duplicate names"
    for n in names:
        assert n and all(c.isalnum() or c == " " for c in n) and n.isascii(), n
        assert n != "Init" and n == n.strip() and "  " not in n, n
    assert any(n[0].isdigit() for n in names)
    counts = {}
    for s in sounds:
        counts[s.category] = counts.get(s.category, 0) + 1
    assert counts == CATEGORY_COUNTS, counts

    values_of = [full_values(s, layout, levels) for s in sounds]
    forms = assign_forms(sounds, values_of, layout_by_id)
    plans = plan_documents(sounds, forms, values_of, layout_by_id)

    # 138 of the 154 documents begin with the XML declaration; Init.prst does not.
    order = sorted(range(len(sounds)), key=lambda i: digest(sounds[i].name, "declaration"))
    bare = set(order[:153 - 138])

    files = {}
    for i, sound in enumerate(sounds):
        doc = build_doc(sound, forms[i], values_of[i], layout, layout_by_id, i, plans[i])
        files[file_name(sound)] = render(doc, declaration=i not in bare)
    return files


def main():
    parser = argparse.ArgumentParser(
        description=__doc__.split("\n")[0],
        epilog="output: \"wrote N presets to FOLDER\"; with --check nothing when the files match, "
               "else \"out of date: \" and the files that differ. "
               "exit status: 0 written or matching; 1 out of date; 2 bad arguments.")
    parser.add_argument("--check", action="store_true",
                        help="compare with the files in resources/ instead of writing them")
    parser.add_argument("--out", default=RESOURCES, help="folder to write into")
    args = parser.parse_args()

    files = generate()
    if args.check:
        stale = [n for n, text in files.items()
                 if not os.path.exists(os.path.join(args.out, n))
                 or open(os.path.join(args.out, n), "rb").read() != text.encode("utf-8")]
        if stale:
            print("out of date: " + ", ".join(sorted(stale)))
            return 1
        return 0

    os.makedirs(args.out, exist_ok=True)
    for old in os.listdir(args.out):
        if old.endswith(".prst") and old != "Init.prst" and old not in files:
            os.remove(os.path.join(args.out, old))
    for name, text in sorted(files.items()):
        with open(os.path.join(args.out, name), "wb") as f:
            f.write(text.encode("utf-8"))
    print("wrote %d presets to %s" % (len(files), args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
