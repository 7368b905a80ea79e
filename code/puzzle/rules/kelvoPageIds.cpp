/*
 * Builds the page-traits table from the same row list that defines the page ids and checks at
 * compile time that there is one row per page, numbered 0 upward in order. Lookups by page number
 * get a blank record for any number outside the table.
 */
#include "puzzle/rules/kelvoPageIds.h"

namespace {

// Each row becomes one record: the id as its name string, the enum columns joined to their
// prefixes, and the 0/1 columns turned into bools.
#define KELVO_PAGE_TRAITS(id, nr, camera, preset, header, a, l, f, s, q, group)                        \
  {#id,   KELVO_PAGE_CAMERA_##camera, KELVO_CAMERA_PRESET_##preset, KELVO_PAGE_HEADER_##header, \
   KELVO_PAGE_GROUP_##group, a != 0, l != 0, f != 0, s != 0, q != 0},
const kelvoPageTraits PAGE_TRAITS[] = {KELVO_PAGE_ROWS(KELVO_PAGE_TRAITS)};
#undef KELVO_PAGE_TRAITS

// The rows must stand in the order of their numbers, which index both tables.
#define KELVO_PAGE_NUMBER(id, nr, camera, preset, header, a, l, f, s, q, group) nr,
constexpr int PAGE_NUMBERS[] = {KELVO_PAGE_ROWS(KELVO_PAGE_NUMBER)};
#undef KELVO_PAGE_NUMBER

constexpr bool rowsInOrder() {
  for (int i = 0; i < KELVO_PAGE_NUM; ++i) {
    if (PAGE_NUMBERS[i] != i) return false;
  }
  return true;
}
static_assert(sizeof(PAGE_NUMBERS) / sizeof(PAGE_NUMBERS[0]) == KELVO_PAGE_NUM, "one row per page");
static_assert(rowsInOrder(), "page rows stand in the order of their numbers");

const kelvoPageTraits OUTSIDE = {"?", KELVO_PAGE_CAMERA_STAY, KELVO_CAMERA_PRESET_NONE, KELVO_PAGE_HEADER_KEEP,
                                 KELVO_PAGE_GROUP_NONE, false, false, false, false, false};

}  // namespace

// Negative and too-large numbers both get OUTSIDE, so callers can pass any int without checking it
// first.
const kelvoPageTraits& kelvoGetPageTraits(int page) {
  return page >= 0 && page < KELVO_PAGE_NUM ? PAGE_TRAITS[page] : OUTSIDE;
}

const char* kelvoGetPageName(int page) { return kelvoGetPageTraits(page).name; }
