// Page 17: the credits, a list that scrolls up by itself (and with drags, keys
// and flings), wrapping round at its ends: the logos of the available content
// packs with their perfect-level counts, the credit texts separated by divider
// lines and wrapped to the screen's width, the maker's links when they are
// switched on, the thanks for playing and the company logo. The list shows
// below the back button, never under it.
#pragma once

#include <string>

struct kelvoCreditsState {
  // Height of the drawn list; the scroll range follows it.
  float height;
  // Alpha factor of the texts.
  float fade;
};

// The credits page's record, for its readers outside the page.
const kelvoCreditsState& kelvoGetCreditsState();

// The credit texts, each block ending in its own spacing. They are joined in a
// growable string, so long credits and long translations are never cut short.
// The translator's credit heads the texts in every language but English; the
// thanks for playing close them, after the maker's links when they show.
std::string kelvoCreditsTranslationText();
std::string kelvoCreditsMainText(bool firstTitlesCredited, bool secondTitleCredited);
std::string kelvoCreditsLinksText();
std::string kelvoCreditsClosingText();
// "Perfect levels: n / total" under a pack's logo.
std::string kelvoCreditsCountLine(int pack);

void kelvo_creditsEnter();
void kelvo_creditsTick(bool live);
void kelvo_creditsDraw(bool live);
