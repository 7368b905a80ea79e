// The two unlock dialogs: unlock a stage, level or chapter at once with the
// skeleton key (store item 4) or by spending hint tokens.
#pragma once

struct uiButton;

#define KELVO_UNLOCK_KEY_ITEM 4

void kelvoShowUnlockWithKeyDialog(int kind, int index);
void kelvoShowUnlockWithCoinsDialog(int kind, int index);
bool kelvoUnlockWithKeyConfirmed(uiButton* result);
bool kelvoUnlockWithCoinsConfirmed(uiButton* result);
