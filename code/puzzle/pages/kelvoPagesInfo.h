// The information menu (26: credits, making-of, rating and the maker's links),
// the picture gallery (27: nine bonus pictures in a book), the cutscenes menu
// (55: replays of the story sequences and the chapter voice-overs) and the web
// view page (38; the platform has no web view, so it shows nothing).
#pragma once

struct uiButton;

#define KELVO_GALLERY_NUM_PICTURES 9
#define KELVO_NUM_CUTSCENES 13
// The gallery's pictures load as one group before the page shows.
#define KELVO_GALLERY_LOAD_GROUP 5

// Information menu buttons (rows are the button id - 1).
enum {
  KELVO_INFO_BUTTON_CREDITS = 2,
  KELVO_INFO_BUTTON_MAKING_OF = 4,
  KELVO_INFO_BUTTON_SOCIAL = 10,
  KELVO_INFO_BUTTON_TWITTER = 12,
  KELVO_INFO_BUTTON_MAKER = 14,
  KELVO_INFO_BUTTON_RATE = 20,
  KELVO_INFO_BUTTON_MUSIC = 22,
};

// Gallery arrows.
enum {
  KELVO_GALLERY_BUTTON_LEFT = 1,
  KELVO_GALLERY_BUTTON_RIGHT = 2,
};

struct kelvoGalleryPicture {
  int texture;
  int caption;  // string id
};

extern const kelvoGalleryPicture kelvoGalleryPictures[KELVO_GALLERY_NUM_PICTURES];

// Not saved: the gallery always opens on its first picture.
struct kelvoInfoState {
  int galleryPicture;  // 0..8
  float galleryTime;   // seconds since the last page turn
  // Frames the gallery's blocking load took, and whether it finished.
  int galleryLoadSteps;
  bool galleryLoaded;
};

// The information pages' record, for their readers outside the pages.
const kelvoInfoState& kelvoGetInfoState();

// The cutscene entry i (0..12) is offered to the player.
bool kelvoIsCutsceneAvailable(int i);
// Plays a chapter card's voice-over with its subtitles (nothing without one).
void kelvoPlayChapterVoice(int card);
// The blocking load of the gallery's group: at most `limit` load steps, so a
// group that never completes cannot hold the frame; true when it completed.
bool kelvoLoadGalleryGroup(int limit);

bool kelvoDrawCreditsRow(uiButton* row);
bool kelvoDrawMakingOfRow(uiButton* row);
bool kelvoDrawRateRow(uiButton* row);
bool kelvoDrawFacebookRow(uiButton* row);
bool kelvoDrawTwitterRow(uiButton* row);
bool kelvoDrawMakerSiteRow(uiButton* row);
bool kelvoDrawMusicRow(uiButton* row);
bool kelvoDrawGalleryArrow(uiButton* button);
bool kelvoDrawCutsceneRow(uiButton* row);

void kelvo_infoEnter();
void kelvo_infoTick(bool live);
void kelvo_infoDraw(bool live);
void kelvo_galleryEnter();
void kelvo_galleryTick(bool live);
void kelvo_galleryDraw(bool live);
void kelvo_cutscenesEnter();
void kelvo_cutscenesTick(bool live);
void kelvo_cutscenesDraw(bool live);
void kelvo_webViewEnter();
void kelvo_webViewTick(bool live);
