#!/usr/bin/env python3
"""Generates the puzzle's static tables from the content tables in data/tables/.

Usage: gen_puzzle_tables.py [OUTPUT_ROOT]

Reads the tile types and their flag bits (tiles.csv, tile_flags.csv) and the
content pack, tier, stage, edition and level tables (content_packs.csv,
tiers.csv, stages.csv, editions.csv, levels.csv), and writes
  code/puzzle/rules/kelvoTileCodes_gen.h   tile codes and tile flag names
  code/puzzle/rules/kelvoTables_gen.cpp    the table rows
below OUTPUT_ROOT (default: the repository holding this script). The output
is committed; `make check-generated` (and the test generated_tables_check) fails
when it differs from what this script writes.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tablefiles import (TableError, c_str, cell_float, cell_int, cell_ints, fail, fmt_float,  # noqa: E402
                        output_root, read_table, write_outputs)

TOOL = "gen_puzzle_tables"
NUM_TILES = 146
NUM_LEVELS = 411
NAME_PATTERN = r"[A-Z][A-Z0-9_]*"


# ---------------------------------------------------------------------------
# tile types

def parse_tiles():
    flags = []
    for rec in read_table("tile_flags.csv", ["bit", "name"], numbered=False):
        if not re.fullmatch(NAME_PATTERN, rec["name"]):
            raise TableError("%s: odd flag name %r" % (rec["_where"], rec["name"]))
        flags.append((cell_int(rec, "bit"), rec["name"]))

    tiles = []
    names = {}
    columns = ["code", "token", "name", "listed", "sprite", "sprite2", "sprite3", "angle", "speed", "flags",
               "variant", "animKind", "animValue"]
    for code, rec in enumerate(read_table("tiles.csv", columns, NUM_TILES)):
        tiles.append(dict(
            token=rec["token"], listed=cell_int(rec, "listed"), sprite=cell_int(rec, "sprite"),
            sprite2=cell_int(rec, "sprite2"), sprite3=cell_int(rec, "sprite3"), angle=cell_float(rec, "angle"),
            speed=cell_float(rec, "speed"), flags=cell_int(rec, "flags"), variant=cell_int(rec, "variant"),
            animKind=cell_int(rec, "animKind"), animFloat=cell_float(rec, "animValue")))
        if rec["name"]:
            if not re.fullmatch(NAME_PATTERN, rec["name"]):
                raise TableError("%s: odd tile name %r" % (rec["_where"], rec["name"]))
            if rec["name"] in names.values():
                raise TableError("%s: tile name %s used twice" % (rec["_where"], rec["name"]))
            names[code] = rec["name"]
    return tiles, flags, names


# ---------------------------------------------------------------------------
# content tables

def parse_packs():
    columns = ["pack", "shortName", "levelFile", "contentBit", "flags", "pearlsBoard", "perfectBoard",
               "jewelsBoard", "visualsIndex", "firstTier", "lastTier", "bonusTier", "tutorialTier", "extraTier",
               "cameraMin", "cameraMax", "hasJewels", "narrativeVoice", "bonusProfileBit", "unused22",
               "iconTexture0", "iconTexture1"]
    packs = []
    for r in read_table("content_packs.csv", columns, 6):
        i = lambda key: cell_int(r, key)  # noqa: E731
        packs.append(dict(
            shortName=r["shortName"], levelFile=r["levelFile"], contentBit=i("contentBit"), flags=i("flags"),
            boards=[i("pearlsBoard"), i("perfectBoard"), i("jewelsBoard")], visualsIndex=i("visualsIndex"),
            firstTier=i("firstTier"), lastTier=i("lastTier"), bonusTier=i("bonusTier"),
            tutorialTier=i("tutorialTier"), extraTier=i("extraTier"), cameraMin=cell_float(r, "cameraMin"),
            cameraMax=cell_float(r, "cameraMax"), hasJewels=i("hasJewels"), narrativeVoice=i("narrativeVoice"),
            bonusProfileBit=i("bonusProfileBit"), int22=i("unused22"),
            icons=[i("iconTexture0"), i("iconTexture1")]))
    return packs


def parse_tiers():
    columns = ["tier", "unlockPrice", "nameStrId", "screenTexture", "contentPack", "leaderboard", "messageDelay",
               "listPosition", "stages", "flags"]
    tiers = []
    for r in read_table("tiers.csv", columns, 31):
        stages = cell_ints(r, "stages")
        if not 1 <= len(stages) <= 4:
            raise TableError("%s: a tier holds 1 to 4 stages, not %d" % (r["_where"], len(stages)))
        tiers.append(dict(
            unlockPrice=cell_int(r, "unlockPrice"), nameStrId=cell_int(r, "nameStrId"),
            screenTexture=cell_int(r, "screenTexture"), contentPack=cell_int(r, "contentPack"),
            leaderboard=cell_int(r, "leaderboard"), messageDelay=cell_float(r, "messageDelay"),
            listPosition=cell_int(r, "listPosition"), numStages=len(stages), stages=stages,
            flags=cell_int(r, "flags")))
    return tiers


def parse_stages():
    columns = ["stage", "flags", "heroVariant", "price", "paintingTexture", "paintingDesatTexture",
               "paintingTexture3", "highlight", "layerStyle", "wallFrame0", "wallFrame1", "wallFrame2", "iconCell",
               "musicTrack", "level0", "level1", "level2", "level3"]
    stages = []
    for r in read_table("stages.csv", columns, 96):
        i = lambda key: cell_int(r, key)  # noqa: E731
        stages.append(dict(
            flags=i("flags"), heroVariant=i("heroVariant"), price=i("price"),
            paintings=[i("paintingTexture"), i("paintingDesatTexture"), i("paintingTexture3")],
            highlight=cell_float(r, "highlight"), layerStyle=i("layerStyle"),
            wallFrames=[cell_float(r, "wallFrame%d" % k) for k in range(3)], iconCell=i("iconCell"),
            musicTrack=i("musicTrack"), levels=[i("level%d" % k) for k in range(4)]))
    return stages


def parse_editions():
    columns = ["edition", "role", "titleStrId", "storeIdPrefix", "logoTexture", "logoTextTexture", "logoWidth",
               "logoScale", "flags"]
    eds = []
    for r in read_table("editions.csv", columns, 6):
        eds.append(dict(role=r["role"], titleStrId=cell_int(r, "titleStrId"), storeIdPrefix=r["storeIdPrefix"],
                        logoTexture=cell_int(r, "logoTexture"), logoTextTexture=cell_int(r, "logoTextTexture"),
                        logoWidth=cell_float(r, "logoWidth"), logoScale=cell_float(r, "logoScale"),
                        flags=cell_int(r, "flags")))
    return eds


def parse_levels():
    columns = ["level", "name", "nameStrId", "tutorialPrompt", "flags", "clueStrId", "scenery", "scenery2",
               "linkedLevel"]
    levels = []
    for r in read_table("levels.csv", columns, NUM_LEVELS):
        levels.append(dict(name=r["name"], nameStrId=cell_int(r, "nameStrId"), prompt=cell_int(r, "tutorialPrompt"),
                           flags=cell_int(r, "flags"), clue=cell_int(r, "clueStrId"), scenery=cell_int(r, "scenery"),
                           scenery2=cell_int(r, "scenery2"), linked=cell_int(r, "linkedLevel")))
    return levels


# ---------------------------------------------------------------------------
# output

HEADER_NOTE = "// Generated by tools/scripts/gen_puzzle_tables.py from the design tables. Do not edit.\n"


def write_header(files, tiles, flags, names):
    out = [HEADER_NOTE, "#pragma once\n\n#include <cstdint>\n\n"]
    out.append("// Behaviour bits of a tile-type row.\n")
    for bit, name in flags:
        out.append("#define %-32s 0x%xu\n" % (name, bit))
    out.append("\n// Tile codes that the rules name.\nenum {\n")
    for code in sorted(names):
        out.append("  %s = %d,\n" % (names[code], code))
    out.append("};\n")
    files["code/puzzle/rules/kelvoTileCodes_gen.h"] = "".join(out)


def write_tables(out, tiles, packs, tiers, stages, eds, levels):
    o = [HEADER_NOTE, '#include "puzzle/rules/kelvoContent.h"\n#include "puzzle/rules/kelvoMap.h"\n#include "puzzle/rules/kelvoTiles.h"\n\n']

    o.append("// code, listed, sprite, sprite2, sprite3, angle, speed, flags, variant, animKind, animFloat\n")
    o.append("const kelvoTileType g_tileTypeTable[KELVO_NUM_TILE_TYPES] = {\n")
    for code, t in enumerate(tiles):
        o.append("    kelvoTileType(%s, %d, %d, %d, %d, %s, %s, 0x%xu, %d, %d, %s),  // %d\n" % (
            c_str(t["token"]), t["listed"], t["sprite"], t["sprite2"], t["sprite3"], fmt_float(t["angle"]),
            fmt_float(t["speed"]), t["flags"], t["variant"], t["animKind"], fmt_float(t["animFloat"]), code))
    o.append("};\n\n")

    o.append("const kelvoContentPack g_generatedContentPacks[KELVO_NUM_CONTENT_PACKS] = {\n")
    for p in packs:
        b = p["boards"]
        o.append("    {%s, %s, 0x%x, 0x%x, %d, %d, %d, {-1, -1, -1}, %d, %d, %d, %d, %d, %d, %s, %s, 0, %d, %d, 0x%x, %d, {%d, %d}},\n" % (
            c_str(p["shortName"]), c_str(p["levelFile"]), p["contentBit"], p["flags"], b[0], b[1], b[2],
            p["visualsIndex"], p["firstTier"], p["lastTier"], p["bonusTier"], p["tutorialTier"], p["extraTier"],
            fmt_float(p["cameraMin"]), fmt_float(p["cameraMax"]), p["hasJewels"], p["narrativeVoice"],
            p["bonusProfileBit"], p["int22"], p["icons"][0], p["icons"][1]))
    o.append("};\n")
    o.append("const kelvoContentPack* g_contentPacks = g_generatedContentPacks;\n\n")

    o.append("const kelvoTierInfo g_generatedTiers[KELVO_NUM_TIERS] = {\n")
    for i, t in enumerate(tiers):
        st = t["stages"] + [-1] * (4 - len(t["stages"]))
        o.append("    {%d, %d, %d, %d, %d, %d, %s, %d, %d, {%d, %d, %d, %d}, 0x%x},  // %d\n" % (
            t["unlockPrice"], t["nameStrId"], t["nameStrId"], t["screenTexture"], t["contentPack"], t["leaderboard"],
            fmt_float(t["messageDelay"]), t["listPosition"], t["numStages"], st[0], st[1], st[2], st[3], t["flags"], i))
    o.append("};\n")
    o.append("const kelvoTierInfo* g_tiers = g_generatedTiers;\n\n")

    o.append("const kelvoStageInfo g_generatedStages[KELVO_NUM_STAGES] = {\n")
    for i, s in enumerate(stages):
        pt = s["paintings"]
        wf = s["wallFrames"]
        lv = s["levels"]
        o.append("    {0x%x, %d, %d, %d, %d, %d, %s, %d, {%s, %s, %s}, %d, %d, {%d, %d, %d, %d}},  // %d\n" % (
            s["flags"], s["heroVariant"], s["price"], pt[0], pt[1], pt[2], fmt_float(s["highlight"]), s["layerStyle"],
            fmt_float(wf[0]), fmt_float(wf[1]), fmt_float(wf[2]), s["iconCell"], s["musicTrack"],
            lv[0], lv[1], lv[2], lv[3], i))
    o.append("};\n")
    o.append("const kelvoStageInfo* g_stages = g_generatedStages;\n\n")

    o.append("const kelvoEditionInfo g_generatedEditions[KELVO_NUM_EDITIONS] = {\n")
    for i, e in enumerate(eds):
        o.append("    {%d, %s, %d, %d, %s, %s, 0x%x},  // %s\n" % (
            e["titleStrId"], c_str(e["storeIdPrefix"]), e["logoTexture"], e["logoTextTexture"],
            fmt_float(e["logoWidth"]), fmt_float(e["logoScale"]), e["flags"], e["role"]))
    o.append("};\n")
    o.append("const kelvoEditionInfo* g_editions = g_generatedEditions;\n\n")

    o.append("// nameStrId, name, tutorialPrompt, flags, clueStrId, scenery, scenery2, linkedLevel\n")
    o.append("kelvoMap g_levelMaps[KELVO_NUM_LEVELS] = {\n")
    for i, lv in enumerate(levels):
        o.append("    kelvoMap(%d, %s, %d, 0x%x, %d, %d, %d, %d),  // %d\n" % (
            lv["nameStrId"], c_str(lv["name"]), lv["prompt"], lv["flags"], lv["clue"], lv["scenery"],
            lv["scenery2"], lv["linked"], i))
    o.append("};\n")
    out["code/puzzle/rules/kelvoTables_gen.cpp"] = "".join(o)



def main():
    root = output_root(sys.argv, TOOL, "usage: gen_puzzle_tables.py [OUTPUT_ROOT]")
    out = {}
    try:
        tiles, flags, names = parse_tiles()
        write_header(out, tiles, flags, names)
        write_tables(out, tiles, parse_packs(), parse_tiers(), parse_stages(), parse_editions(), parse_levels())
    except TableError as e:
        fail(TOOL, str(e))
    write_outputs(out, root, TOOL)


if __name__ == "__main__":
    main()
