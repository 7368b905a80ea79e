#!/usr/bin/env python3
"""Generates the puzzle's static tables from the design document's markdown.

Usage: gen_puzzle_tables.py DESIGN_MARKDOWN [OUTPUT_DIR]

Reads the tile-type table and its flag table, and the content pack, tier,
stage, edition and level tables, and writes
  OUTPUT_DIR/kelvoTileCodes_gen.h   tile codes and tile flag names
  OUTPUT_DIR/kelvoTables_gen.cpp    the table rows
OUTPUT_DIR defaults to code/puzzle/rules beside this script's repository.
The output is committed; run this by hand after the tables change and
compare with `git diff`.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mdtables import TableError, fmt_float, numbers, section, split_row, table_after  # noqa: E402

NUM_TILES = 146
NUM_LEVELS = 411


def fail(msg):
    sys.stderr.write("gen_puzzle_tables: %s\n" % msg)
    sys.exit(1)


# ---------------------------------------------------------------------------
# markdown helpers










def ints(text):
    return [int(v, 0) for v in re.findall(r"-?(?:0x[0-9a-fA-F]+|\d+)", text)]








# ---------------------------------------------------------------------------
# tile types

def expand_codes(text):
    codes = []
    for part in text.split(","):
        part = part.strip()
        m = re.fullmatch(r"(\d+)-(\d+)", part)
        if m:
            codes.extend(range(int(m.group(1)), int(m.group(2)) + 1))
        else:
            codes.append(int(part))
    return codes


def expand_tokens(text, n):
    toks = re.findall(r'"([^"]*)"', text)
    if "…" in text:
        if len(toks) != 2:
            fail("bad token range " + text)
        first, last = toks
        if first.startswith("dr"):
            # overlay pieces: "dr" + X + Y for the code 78 + X + 8*Y
            return ["dr%d%d" % (i % 8, i // 8) for i in range(n)]
        m1 = re.fullmatch(r"([a-z]+)(\d+)", first)
        m2 = re.fullmatch(r"([a-z]+)(\d+)", last)
        if not m1 or not m2 or m1.group(1) != m2.group(1):
            fail("bad token range " + text)
        a, b = int(m1.group(2)), int(m2.group(2))
        if b - a + 1 != n:
            fail("token range length " + text)
        return ["%s%d" % (m1.group(1), a + i) for i in range(n)]
    if len(toks) != n:
        fail("token count %s" % text)
    return toks


def expand_names(role, n):
    """KELVOOBJ_ names named by a row's role text, one per code, or None."""
    names = re.findall(r"`(KELVOOBJ_[A-Z0-9_]+)`", role)
    if not names:
        return [None] * n
    if "…" in role and len(names) == 2:
        m1 = re.fullmatch(r"(.*_)(\d+)", names[0])
        m2 = re.fullmatch(r"(.*_)(\d+)", names[1])
        a, b = int(m1.group(2)), int(m2.group(2))
        if b - a + 1 != n:
            fail("name range " + role)
        return ["%s%d" % (m1.group(1), a + i) for i in range(n)]
    if len(names) == n:
        return names
    if len(names) == 1 and n == 1:
        return names
    fail("names " + role)


def per_code_values(text, n, codes, default, is_sprite=False):
    """One value per code from a column cell that holds a single value, a list
    or (sprites only) an ascending range."""
    text = text.strip()
    if text == "":
        return [default] * n
    if text == "= code":
        return [str(c) for c in codes]
    parts = [p.strip() for p in text.split(",")]
    if len(parts) == n and n > 1:
        return parts
    if len(parts) == 1:
        m = re.fullmatch(r"(\d+)-(\d+)", text)
        if is_sprite and m:
            a, b = int(m.group(1)), int(m.group(2))
            if b - a + 1 != n:
                fail("sprite range %s" % text)
            return [str(a + i) for i in range(n)]
        return [text] * n
    fail("column value %r for %d codes" % (text, n))


def parse_tiles(lines):
    sec = section(lines, "Tile types")
    flag_rows = table_after(sec, "| bit | name |")
    flags = []
    for row in flag_rows:
        bit = int(row[0], 16)
        name = row[1].strip("`")
        flags.append((bit, name))

    rows = table_after(sec, "| code | token |")
    tiles = [None] * NUM_TILES
    names = {}
    for row in rows:
        codes = expand_codes(row[0])
        n = len(codes)
        tokens = expand_tokens(row[1], n)
        objnames = expand_names(row[2], n)
        listed = per_code_values(row[3], n, codes, "0")
        sprites = per_code_values(row[4], n, codes, "-1", is_sprite=True)
        angles = per_code_values(row[5], n, codes, "0")
        speeds = per_code_values(row[6], n, codes, "0")
        flagv = per_code_values(row[7], n, codes, "0")
        if row[8].strip() == "X + 8·Y":
            variants = [str(i) for i in range(n)]
        else:
            variants = per_code_values(row[8], n, codes, "0")
        anim_kind = per_code_values(row[9], n, codes, "0")
        anim_float = per_code_values(row[10], n, codes, "0")
        for i, code in enumerate(codes):
            if tiles[code] is not None:
                fail("tile %d twice" % code)
            sp = sprites[i].split("/")
            sp = [int(s) for s in sp] + [-1] * (3 - len(sp))
            tiles[code] = dict(
                token=tokens[i], listed=int(listed[i]), sprite=sp[0], sprite2=sp[1], sprite3=sp[2],
                angle=float(angles[i]), speed=float(speeds[i]), flags=int(flagv[i], 16),
                variant=int(variants[i]), animKind=int(anim_kind[i]), animFloat=float(anim_float[i]))
            if objnames[i]:
                names[code] = objnames[i]
    for code, t in enumerate(tiles):
        if t is None:
            fail("tile %d missing" % code)
    return tiles, flags, names


# ---------------------------------------------------------------------------
# content tables

def parse_packs(sec):
    rows = table_after(sec, "| pack | `shortName`")
    packs = []
    for r in rows:
        level_file = re.findall(r'"([^"]*)"', r[2])[0]
        boards = ints(r[5])
        tiers = ints(r[7])
        cams = numbers(r[11])
        icons = ints(r[16])
        packs.append(dict(
            shortName=re.findall(r'"([^"]*)"', r[1])[0], levelFile=level_file,
            contentBit=int(r[3], 0), flags=int(r[4], 0), boards=boards,
            visualsIndex=int(r[6]), firstTier=tiers[0], lastTier=tiers[1],
            bonusTier=int(r[8]), tutorialTier=int(r[9]), extraTier=int(r[10]),
            cameraMin=cams[0], cameraMax=cams[1], hasJewels=int(r[12]),
            narrativeVoice=int(r[13]), bonusProfileBit=int(r[14], 0), int22=int(r[15]),
            icons=icons))
    if len(packs) != 6:
        fail("pack count")
    return packs


def parse_tiers(sec):
    rows = table_after(sec, "| tier | `unlockPrice`")
    tiers = []
    for r in rows:
        stages = ints(r[9])
        tiers.append(dict(
            unlockPrice=int(r[1]), nameStrId=int(r[2]), screenTexture=int(r[3]),
            contentPack=int(r[4]), leaderboard=int(r[5]), messageDelay=float(r[6]),
            listPosition=int(r[7]), numStages=int(r[8]), stages=stages, flags=int(r[10], 0)))
        if len(stages) != tiers[-1]["numStages"]:
            fail("tier stage count")
    if len(tiers) != 31:
        fail("tier count")
    return tiers


def parse_stages(sec):
    rows = table_after(sec, "| stage | `flags`")
    stages = []
    for r in rows:
        stages.append(dict(
            flags=int(r[1], 0), heroVariant=int(r[2]), price=int(r[3]), paintings=ints(r[4]),
            highlight=float(r[5]), layerStyle=int(r[6]), wallFrames=numbers(r[7]),
            iconCell=int(r[8]), musicTrack=int(r[9]), levels=ints(r[10])))
        s = stages[-1]
        if len(s["paintings"]) != 3 or len(s["wallFrames"]) != 3 or len(s["levels"]) != 4:
            fail("stage row %s" % r[0])
    if len(stages) != 96:
        fail("stage count")
    return stages


def parse_editions(sec):
    rows = table_after(sec, "| edition | role")
    eds = []
    for r in rows:
        eds.append(dict(role=r[1], titleStrId=int(r[2]), logoTexture=int(r[3]), logoTextTexture=int(r[4]),
                        logoWidth=float(r[5]), logoScale=float(r[6]), flags=int(r[7], 0)))
    if len(eds) != 6:
        fail("edition count")
    return eds


# The reverse-domain prefixes of the editions' store product ids; the design
# leaves them to us.
STORE_PREFIXES = [
    "org.kelvo.classic.", "org.kelvo.pellun.", "org.kelvo.tavrin.",
    "org.kelvo.classicfree.", "org.kelvo.tavrinfree.", "org.kelvo.jubix.",
]


def parse_levels(sec):
    names_line = next((l for l in sec if l.startswith("Every level by id")), None)
    rows_line = next((l for l in sec if l.startswith("Rows whose other columns")), None)
    if not names_line or not rows_line:
        fail("level lines not found")
    body = names_line.split(":", 1)[1]
    levels = []
    for m in re.finditer(r'(\d+) "([^"]*)" (\d+)', body):
        lid = int(m.group(1))
        if lid != len(levels):
            fail("level id order at %d" % lid)
        levels.append(dict(name=m.group(2), nameStrId=int(m.group(3)), prompt=0, flags=0, clue=0,
                           scenery=-1, scenery2=-1, linked=-1))
    if len(levels) != NUM_LEVELS:
        fail("level count %d" % len(levels))
    body = rows_line.split("by id:", 1)[1].strip().rstrip(".")
    for entry in body.split(";"):
        entry = entry.strip()
        m = re.fullmatch(r"(\d+): (.*)", entry)
        if not m:
            fail("level row " + entry)
        lv = levels[int(m.group(1))]
        # "keepsakes 12, 13" holds a comma, so split on the field words.
        for fm in re.finditer(r"(flags|prompt|clue|keepsakes|linked) ([-0-9a-fx, ]+?)(?=, (?:flags|prompt|clue|keepsakes|linked) |$)",
                              m.group(2)):
            key, val = fm.group(1), fm.group(2).strip()
            if key == "flags":
                lv["flags"] = int(val, 16)
            elif key == "prompt":
                lv["prompt"] = int(val)
            elif key == "clue":
                lv["clue"] = int(val)
            elif key == "linked":
                lv["linked"] = int(val)
            else:
                ks = ints(val)
                lv["scenery"] = ks[0]
                if len(ks) > 1:
                    lv["scenery2"] = ks[1]
        consumed = re.sub(r"(flags|prompt|clue|keepsakes|linked) [-0-9a-fx, ]+?(?=, (?:flags|prompt|clue|keepsakes|linked) |$)",
                          "", m.group(2))
        if consumed.strip(", ") != "":
            fail("unparsed level fields: " + entry)
    return levels


# This edition's levels were designed again after the design tables were
# written, and some boards now teach something their old clue does not speak
# of; these levels take the clue written for the board they have (level id:
# clue string id). The strings live in data/strings with the levels' names.
EDITION_CLUES = {
    382: 1415,  # the first sweets, across the border
    383: 1416,  # two colours, one stopping the other
    394: 1417,  # the sweet held in ice
    393: 1418,  # three colours, cleared in order
    387: 1410,  # the one-way doors level
    391: 1411,  # the cracking block level
    380: 1412,  # the race with the ghost
    385: 1413,  # the spiked block level
    408: 1414,  # the cracked walls level
}


def apply_edition_clues(levels):
    for lid, clue in EDITION_CLUES.items():
        levels[lid]["clue"] = clue


# ---------------------------------------------------------------------------
# output

HEADER_NOTE = "// Generated by tools/scripts/gen_puzzle_tables.py from the design tables. Do not edit.\n"


def write_header(path, tiles, flags, names):
    out = [HEADER_NOTE, "#pragma once\n\n#include <cstdint>\n\n"]
    out.append("// Behaviour bits of a tile-type row.\n")
    for bit, name in flags:
        out.append("#define %-32s 0x%xu\n" % (name, bit))
    out.append("\n// Tile codes that the rules name.\nenum {\n")
    for code in sorted(names):
        out.append("  %s = %d,\n" % (names[code], code))
    out.append("};\n")
    with open(path, "w") as f:
        f.write("".join(out))


def c_str(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_tables(path, tiles, packs, tiers, stages, eds, levels):
    o = [HEADER_NOTE, '#include "puzzle/rules/kelvoContent.h"\n#include "puzzle/rules/kelvoMap.h"\n#include "puzzle/rules/kelvoTiles.h"\n\n']

    o.append("// code, listed, sprite, sprite2, sprite3, angle, speed, flags, variant, animKind, animFloat\n")
    o.append("kelvoTileType g_tileTypeTable[KELVO_NUM_TILE_TYPES] = {\n")
    for code, t in enumerate(tiles):
        o.append("    kelvoTileType(%s, %d, %d, %d, %d, %s, %s, 0x%xu, %d, %d, %s),  // %d\n" % (
            c_str(t["token"]), t["listed"], t["sprite"], t["sprite2"], t["sprite3"], fmt_float(t["angle"]),
            fmt_float(t["speed"]), t["flags"], t["variant"], t["animKind"], fmt_float(t["animFloat"]), code))
    o.append("};\n\n")

    o.append("kelvoContentPack g_contentPacks[KELVO_NUM_CONTENT_PACKS] = {\n")
    for p in packs:
        b = p["boards"]
        o.append("    {%s, %s, 0x%x, 0x%x, %d, %d, %d, {-1, -1, -1}, %d, %d, %d, %d, %d, %d, %s, %s, 0, %d, %d, 0x%x, %d, {%d, %d}},\n" % (
            c_str(p["shortName"]), c_str(p["levelFile"]), p["contentBit"], p["flags"], b[0], b[1], b[2],
            p["visualsIndex"], p["firstTier"], p["lastTier"], p["bonusTier"], p["tutorialTier"], p["extraTier"],
            fmt_float(p["cameraMin"]), fmt_float(p["cameraMax"]), p["hasJewels"], p["narrativeVoice"],
            p["bonusProfileBit"], p["int22"], p["icons"][0], p["icons"][1]))
    o.append("};\n\n")

    o.append("kelvoTierInfo g_tiers[KELVO_NUM_TIERS] = {\n")
    for i, t in enumerate(tiers):
        st = t["stages"] + [-1] * (4 - len(t["stages"]))
        o.append("    {%d, %d, %d, %d, %d, %d, %s, %d, %d, {%d, %d, %d, %d}, 0x%x},  // %d\n" % (
            t["unlockPrice"], t["nameStrId"], t["nameStrId"], t["screenTexture"], t["contentPack"], t["leaderboard"],
            fmt_float(t["messageDelay"]), t["listPosition"], t["numStages"], st[0], st[1], st[2], st[3], t["flags"], i))
    o.append("};\n\n")

    o.append("kelvoStageInfo g_stages[KELVO_NUM_STAGES] = {\n")
    for i, s in enumerate(stages):
        pt = s["paintings"]
        wf = s["wallFrames"]
        lv = s["levels"]
        o.append("    {0x%x, %d, %d, %d, %d, %d, %s, %d, {%s, %s, %s}, %d, %d, {%d, %d, %d, %d}},  // %d\n" % (
            s["flags"], s["heroVariant"], s["price"], pt[0], pt[1], pt[2], fmt_float(s["highlight"]), s["layerStyle"],
            fmt_float(wf[0]), fmt_float(wf[1]), fmt_float(wf[2]), s["iconCell"], s["musicTrack"],
            lv[0], lv[1], lv[2], lv[3], i))
    o.append("};\n\n")

    o.append("kelvoEditionInfo g_editions[KELVO_NUM_EDITIONS] = {\n")
    for i, e in enumerate(eds):
        o.append("    {%d, %s, %d, %d, %s, %s, 0x%x},  // %s\n" % (
            e["titleStrId"], c_str(STORE_PREFIXES[i]), e["logoTexture"], e["logoTextTexture"],
            fmt_float(e["logoWidth"]), fmt_float(e["logoScale"]), e["flags"], e["role"]))
    o.append("};\n\n")

    o.append("// nameStrId, name, tutorialPrompt, flags, clueStrId, scenery, scenery2, linkedLevel\n")
    o.append("kelvoMap g_levelMaps[KELVO_NUM_LEVELS] = {\n")
    for i, lv in enumerate(levels):
        o.append("    kelvoMap(%d, %s, %d, 0x%x, %d, %d, %d, %d),  // %d\n" % (
            lv["nameStrId"], c_str(lv["name"]), lv["prompt"], lv["flags"], lv["clue"], lv["scenery"],
            lv["scenery2"], lv["linked"], i))
    o.append("};\n")
    with open(path, "w") as f:
        f.write("".join(o))


def main():
    if len(sys.argv) < 2:
        fail(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        lines = f.read().split("\n")
    out_dir = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "code", "puzzle", "rules")
    tiles, flags, names = parse_tiles(lines)
    sec = section(lines, "Content hierarchy tables")
    packs = parse_packs(sec)
    tiers = parse_tiers(sec)
    stages = parse_stages(sec)
    eds = parse_editions(sec)
    levels = parse_levels(sec)
    apply_edition_clues(levels)
    write_header(os.path.join(out_dir, "kelvoTileCodes_gen.h"), tiles, flags, names)
    write_tables(os.path.join(out_dir, "kelvoTables_gen.cpp"), tiles, packs, tiers, stages, eds, levels)


if __name__ == "__main__":
    try:
        main()
    except TableError as e:
        fail(str(e))
