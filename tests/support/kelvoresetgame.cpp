/*
 * Resets the rules' side first, then each view module, so a whole-game fixture starts fresh.
 */
#include "kelvoreset.h"
#include "puzzle/view/kelvoBackdrop.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoStage.h"

void kelvoTestResetGame() {
  kelvoTestResetRules();
  kelvoCameraReset();
  kelvoCameraEffectsReset();
  kelvoStageReset();
  kelvoHudReset();
  kelvoBackdropReset();
}
