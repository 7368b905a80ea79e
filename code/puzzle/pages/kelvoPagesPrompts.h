// The small pages that point the player at other products, the store and the
// game's social page: the stage prompts a finished level may open (purchase
// 21, social 22, rating 23, store advert 63), each of which goes on exactly as
// the level complete page would; the edition link (47) and the other editions
// (61); and the two empty pages (20, 46).
#pragma once

struct uiButton;

// Button ids of the prompt pages.
enum {
  KELVO_PROMPT_BUTTON_CONTINUE = 0,  // 21: the screen below the header; 22, 23, 63: "not now"
  KELVO_PROMPT_BUTTON_LINK = 1,      // 21: the store badge; 22: the social icon; 23: "later"; 63: "get it"
  KELVO_PROMPT_BUTTON_SHARE = 2,     // 22: the share text button
  KELVO_RATE_BUTTON_RATE = 0,
  KELVO_RATE_BUTTON_LATER = 1,
  KELVO_EDITION_BUTTON_PROMO = 1,
  KELVO_EDITIONS_BUTTON_FIRST = 1,  // 61: cards 1 and 2
};

#define KELVO_PROMPT_NUM_EDITION_CARDS 2
#define KELVO_PROMPT_PROFILE_FLAG_SOCIAL 0x10000
#define KELVO_PROMPT_ADVERT_STORE_ITEM 7
#define KELVO_PROMPT_SECOND_TITLE_EDITION 2

// The page alpha of the prompts: nothing in the first half of the transition.
float kelvoPromptAlpha();

void kelvo_purchasePromptEnter();
void kelvo_purchasePromptTick(bool live);
void kelvo_purchasePromptDraw(bool live);
void kelvo_socialPromptEnter();
void kelvo_socialPromptTick(bool live);
void kelvo_socialPromptDraw(bool live);
void kelvo_ratePromptEnter();
void kelvo_ratePromptTick(bool live);
void kelvo_ratePromptDraw(bool live);
void kelvo_advertEnter();
void kelvo_advertTick(bool live);
void kelvo_advertDraw(bool live);
void kelvo_editionLinkEnter();
void kelvo_editionLinkTick(bool live);
void kelvo_otherEditionsEnter();
void kelvo_otherEditionsTick(bool live);
void kelvo_otherEditionsDraw(bool live);
// Rows 20 and 46: nothing to set up, tick or draw.
void kelvo_emptyPageEnter();
void kelvo_emptyPageTick(bool live);
void kelvo_emptyPageDraw(bool live);

// Button draw hooks: the promo of the second title over the content rect, and
// an edition's card (user value: the edition card 0..2).
bool kelvoDrawEditionPromo(uiButton* button);
bool kelvoDrawEditionCard(uiButton* button);
