// The audio module over the fake device: fades, the queued track, refused loads
// and plays, the voice log lines, and stops and fades reaching the right sound.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/audiodevice.h"
#include "engine/engine.h"
#include "file/file.h"
#include "testsupport.h"

namespace {

// Sounds for slots 0 to 2 in loadAll. Slot 1 is read from the voiceover subfolder and carries the
// voice flag. Slot 2's table volume of 2.0 is what the clamp test uses to show that the device
// never gets more than 1.
const audioSoundDef kSounds[] = {
    {"", "chime", 0.8f, 0},
    {"voiceover", "hello", 1.0f, AUDIO_SOUND_FLAG_VOICE},
    {"", "loud", 2.0f, 0},
};
const audioMusicDef kTracks[] = {{"theme", 0.5f}, {"night", 1.0f}, {"dawn", 1.0f}};

// mkdir on a folder that already exists just fails, and that result is ignored, so this can run
// once per asset. A failed ASSERT_TRUE inside this void helper returns only from the helper, not
// from SetUp.
void writeAsset(const std::string& path) {
  mkdir("assets", 0755);
  mkdir("assets/audio", 0755);
  mkdir("assets/audio/voiceover", 0755);
  ASSERT_TRUE(testWriteFile(path, "OggS fake payload"));
}

class Audio : public ::testing::Test {
 protected:
  // Memory and the file layer come up first because the asset files are written through them. The
  // fake back end is chosen and reset before audioInit and audioSetup, so setup opens a device
  // with no leftover state.
  void SetUp() override {
    memInit();
    ASSERT_TRUE(fileInit(nullptr));
    fileSetup();
    for (const char* name : {"chime", "loud", "theme", "night", "dawn"})
      writeAsset(std::string("assets/audio/") + name + ".ogg");
    writeAsset("assets/audio/voiceover/hello.ogg");
    audioDeviceUseBackend(audioGetFakeBackend());
    audioFakeReset();
    audioInit();
    ASSERT_TRUE(audioSetup());
    // Both pointers are taken only after setup succeeds. fake is what the device was told, and
    // state is the module's own view; most tests check the two against each other.
    fake = audioFakeGetState();
    state = audioGetState();
  }
  // Undoes SetUp in reverse: audio first while its back end is still attached, then the back end,
  // then the file layer.
  void TearDown() override {
    audioUnSetup();
    audioDeviceUseBackend(nullptr);
    fileUnSetup();
  }

  // Each frame pushes dt as the engine's delta for one audioTick and pops it again, so fades
  // advance by exactly dt per frame. For example, tick(0.1f, 5) moves every fade on by 0.5 s.
  void tick(float dt, int frames = 1) {
    for (int i = 0; i < frames; i++) {
      enginePushDeltaSecs(dt);
      audioTick();
      enginePopDeltaSecs();
    }
  }
  void loadAll() {
    // Sound and track indices match their slots, so slot i holds kSounds[i] and kTracks[i].
    for (int i = 0; i < 3; i++) ASSERT_TRUE(audioLoadSound(&kSounds[i], i));
    for (int i = 0; i < 3; i++) ASSERT_TRUE(audioLoadMusic(&kTracks[i], i));
  }

  audioFakeState* fake = nullptr;
  const audioState* state = nullptr;
};

// Steps one fade by dt and returns the value after each step.
std::vector<float> stepFade(int type, float duration, float start, float dt, int steps, int* endType) {
  audioFade fade = {};
  audioStartFade(&fade, type, duration);
  // The start value is written after audioStartFade, so a case can begin from any level, including
  // one above 1.
  fade.value = start;
  std::vector<float> values;
  for (int i = 0; i < steps; i++) {
    enginePushDeltaSecs(dt);
    audioDoFade(&fade);
    enginePopDeltaSecs();
    values.push_back(fade.value);
  }
  *endType = fade.type;
  return values;
}

// Worked fade in with dt 0.4 over 1 s. The first step leaves 0.6 s, so the value is 0 + 1 × 0.4 /
// 0.6 = 0.667. The second step leaves 0.2 s, giving 0.667 + 0.333 × 0.4 / 0.2 = 1.333, which is
// clamped to 1. The third step passes the end and the type drops to NONE.
TEST(AudioFade, StepsTowardTheTargetWithoutPassingIt) {
  struct {
    const char* what;
    int type;
    float duration, start, dt;
    std::vector<float> expected;
    int endType;
  } cases[] = {
      // The unclamped step would give 1.333 at the second frame.
      {"fade in", AUDIO_FADE_IN, 1.0f, 0.0f, 0.4f, {0.667f, 1.0f, 1.0f}, AUDIO_FADE_NONE},
      // ... and -0.333 here.
      {"fade out", AUDIO_FADE_OUT, 1.0f, 1.0f, 0.4f, {0.333f, 0.0f, 0.0f}, AUDIO_FADE_NONE},
            // The step divides by the time left after it, so the value lands on the target
      // one step before the fade's end.
      {"fade out still running", AUDIO_FADE_OUT, 1.0f, 1.0f, 0.25f, {0.667f, 0.333f, 0.0f}, AUDIO_FADE_OUT},
      {"fade in from above 1", AUDIO_FADE_IN, 1.0f, 2.0f, 0.1f, {1.0f}, AUDIO_FADE_IN},
      {"zero duration ends at once", AUDIO_FADE_OUT, 0.0f, 0.7f, 0.1f, {0.0f}, AUDIO_FADE_NONE},
      {"silent wait holds its value", AUDIO_FADE_WAIT, 1.0f, 0.0f, 0.4f, {0.0f, 0.0f, 0.0f}, AUDIO_FADE_NONE},
  };
  for (const auto& c : cases) {
    int endType = -1;
    // Each case runs exactly as many steps as it lists expected values. A failure names the case
    // and the step.
    std::vector<float> got = stepFade(c.type, c.duration, c.start, c.dt, (int)c.expected.size(), &endType);
    for (size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], c.expected[i], 0.001f) << c.what << " step " << i;
    EXPECT_EQ(endType, c.endType) << c.what;
  }
}

// Restarting the same fade type keeps the smaller of the old and new durations and leaves elapsed
// alone. So 2 then 3 stays 2, and then 1 gives 1 with elapsed still 0.5. A different type takes
// the new duration and resets elapsed to 0.
TEST(AudioFade, RestartingTheSameFadeKeepsTheShorterDuration) {
  audioFade fade = {};
  audioStartFade(&fade, AUDIO_FADE_OUT, 2.0f);
  fade.elapsed = 0.5f;
  audioStartFade(&fade, AUDIO_FADE_OUT, 3.0f);
  EXPECT_FLOAT_EQ(fade.duration, 2.0f);
  audioStartFade(&fade, AUDIO_FADE_OUT, 1.0f);
  EXPECT_FLOAT_EQ(fade.duration, 1.0f);
  EXPECT_FLOAT_EQ(fade.elapsed, 0.5f);
  audioStartFade(&fade, AUDIO_FADE_IN, 4.0f);
  EXPECT_EQ(fade.type, AUDIO_FADE_IN);
  EXPECT_FLOAT_EQ(fade.duration, 4.0f);
  EXPECT_FLOAT_EQ(fade.elapsed, 0.0f);
}

// Track 1 has volume 1.0, so the device volume follows the fade factor step by step, with the same
// numbers as the first fade case.
TEST_F(Audio, MusicFadeInReachesTheDeviceCappedAtOne) {
  loadAll();
  audioPlayMusic(1, true, AUDIO_FADE_IN, 1.0f, false, false);
  EXPECT_TRUE(fake->musicPlaying);
  EXPECT_FLOAT_EQ(fake->musicVolume, 0.0f);  // starts silent
  const float expected[] = {0.667f, 1.0f, 1.0f};
  for (float value : expected) {
    tick(0.4f);
    EXPECT_NEAR(state->musicFadeVolume, value, 0.001f);
    EXPECT_LE(fake->musicVolume, 1.0f);
    EXPECT_NEAR(fake->musicVolume, value, 0.001f);
  }
  EXPECT_EQ(state->musicFade.type, AUDIO_FADE_NONE);
}

TEST_F(Audio, FadeToMusicFadesOutWaitsThenFadesIn) {
  loadAll();
  // Track 1 starts looping at full volume. The fade-to then asks for a 1 s fade-out, a 0.5 s
  // silent wait and a 2 s fade-in, which is what the frame counts below check. Until the fade-out
  // ends, track 0 is only queued.
  audioMusicStart(1, true, false, true);
  audioFadeToMusic(0, true, 1.0f, 0.5f, 2.0f);
  EXPECT_TRUE(audioIsMusicPlayingOrQueued(0));
  EXPECT_FALSE(audioIsMusicPlaying(0));

  int stoppedAt = -1, startedAt = -1, fadedInAt = -1;
  float lastVolume = 1.0f;
  // Records three frames: when the device stops, when it starts again, and when the fade ends.
  // During the fade-out, track 1 must stay on the device and its volume must fall every frame.
  for (int frame = 1; frame <= 60; frame++) {
    tick(0.1f);
    if (stoppedAt < 0) {
      if (!fake->musicPlaying) {
        stoppedAt = frame;
      } else {
        EXPECT_EQ(fake->musicSlot, 1);
        EXPECT_LT(fake->musicVolume, lastVolume) << "frame " << frame;
        lastVolume = fake->musicVolume;
      }
    } else if (startedAt < 0 && fake->musicPlaying) {
      startedAt = frame;
      EXPECT_EQ(fake->musicSlot, 0);
      EXPECT_LT(fake->musicVolume, 0.05f);  // started silent, then one step of the fade-in
      EXPECT_EQ(state->queuedMusic, -1);
    } else if (startedAt > 0 && fadedInAt < 0 && state->musicFade.type == AUDIO_FADE_NONE) {
      fadedInAt = frame;
    }
  }
  // At 0.1 s per frame: a stop after about 10 frames, a start about 5 frames later, and a finished
  // fade-in about 20 frames after that. Each count may be off by one.
  EXPECT_NEAR(stoppedAt, 10, 1);
  EXPECT_NEAR(startedAt - stoppedAt, 5, 1);
  EXPECT_NEAR(fadedInAt - startedAt, 20, 1);
  // Track 0's own volume 0.5 under a full fade factor.
  EXPECT_NEAR(fake->musicVolume, 0.5f, 0.001f);
  EXPECT_TRUE(audioIsMusicPlaying(0));
}

TEST_F(Audio, SecondFadeToKeepsTheShorterFadeOutAndReplacesTheQueuedTrack) {
  loadAll();
  audioMusicStart(1, true, false, true);
  // The first fade-out is 2 s, with no wait and a 1 s fade-in.
  audioFadeToMusic(0, true, 2.0f, 0.0f, 1.0f);
  tick(0.1f, 5);
  // Arrives 0.5 s into the 2 s fade-out. By the restart rule the shorter 1 s is kept with elapsed
  // 0.5, and track 2, not looping, takes track 0's place in the queue.
  audioFadeToMusic(2, false, 1.0f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(state->musicFade.duration, 1.0f);
  EXPECT_FALSE(audioIsMusicPlayingOrQueued(0));
  EXPECT_TRUE(audioIsMusicPlayingOrQueued(2));
  tick(0.1f, 7);  // 1.2 s in all: past the shortened fade-out, and the next track started
  EXPECT_EQ(state->currentMusic, 2);
  EXPECT_EQ(fake->musicSlot, 2);
  EXPECT_FALSE(fake->musicLoop);

  // Fading to the track already playing changes nothing.
  audioFadeToMusic(2, false, 1.0f, 0.0f, 1.0f);
  // The fade-in that track 2 began with is still the one running.
  EXPECT_EQ(state->musicFade.type, AUDIO_FADE_IN);
}

TEST_F(Audio, SilentWaitStartsTheTrackAtFullVolumeWhenItEnds) {
  loadAll();
  // A silent wait counts the track as playing while nothing reaches the device. After three 0.25 s
  // ticks (0.75 s) it is still silent. The fourth tick reaches 1 s and starts the track at full
  // volume, with no fade-in.
  audioPlayMusic(1, true, AUDIO_FADE_WAIT, 1.0f, false, false);
  EXPECT_TRUE(audioIsMusicPlaying(1));
  tick(0.25f, 3);
  EXPECT_FALSE(fake->musicPlaying);
  tick(0.25f);
  EXPECT_TRUE(fake->musicPlaying);
  EXPECT_EQ(fake->musicSlot, 1);
  EXPECT_FLOAT_EQ(fake->musicVolume, 1.0f);
  EXPECT_FLOAT_EQ(state->musicFadeVolume, 1.0f);
}

TEST_F(Audio, BackgroundStopsTheMusicAndResumesItAfterThreeSeconds) {
  loadAll();
  audioMusicStart(2, true, false, true);
  // Entering the background stops the device but keeps track 2 as the current track. After
  // exiting, five 0.5 s ticks (2.5 s) are still silent. The sixth tick reaches 3 s and the track
  // is back on the device.
  audioEnterBackground();
  EXPECT_FALSE(fake->musicPlaying);
  EXPECT_TRUE(audioIsMusicPlaying(2));
  audioExitBackground();
  tick(0.5f, 5);
  EXPECT_FALSE(fake->musicPlaying);
  tick(0.5f);
  EXPECT_TRUE(fake->musicPlaying);
  EXPECT_EQ(fake->musicSlot, 2);
}

TEST_F(Audio, RefusedLoads) {
  // Slots 4 and 3 are filled first so the "taken" cases below hit occupied slots.
  ASSERT_TRUE(audioLoadSound(&kSounds[0], 4));
  ASSERT_TRUE(audioLoadMusic(&kTracks[0], 3));
  const audioSoundDef missing = {"", "nothere", 1.0f, 0};
  const audioMusicDef missingTrack = {"nothere", 1.0f};
  struct {
    const char* what;
    bool loaded;
  } cases[] = {
      {"sound slot -1", audioLoadSound(&kSounds[0], -1)},
      {"sound slot 100", audioLoadSound(&kSounds[0], AUDIO_MAX_SOUNDS)},
      {"sound slot taken", audioLoadSound(&kSounds[2], 4)},
      {"missing sound file", audioLoadSound(&missing, 5)},
      {"null sound definition", audioLoadSound(nullptr, 6)},
      {"music slot 20", audioLoadMusic(&kTracks[1], AUDIO_MAX_MUSIC)},
      {"music slot taken", audioLoadMusic(&kTracks[1], 3)},
      {"missing music file", audioLoadMusic(&missingTrack, 7)},
  };
  // Every entry was evaluated in order when the array was built, so all the refused loads have
  // already run by this check.
  for (const auto& c : cases) EXPECT_FALSE(c.loaded) << c.what;
  // The first occupant is untouched.
  EXPECT_EQ(std::string(audioGetFilename(4)), "assets/audio/chime.ogg");
  EXPECT_FLOAT_EQ(state->soundVolume[4], 0.8f);
  EXPECT_FLOAT_EQ(state->musicVolume[3], 0.5f);
  EXPECT_FALSE(audioIsSoundLoaded(5));
  EXPECT_FALSE(fake->soundSource[5]);

  // With failCreate set, the device refuses to make a source. The load then fails, and the slot is
  // left empty with an empty filename.
  fake->failCreate = true;
  EXPECT_FALSE(audioLoadSound(&kSounds[1], 8));
  EXPECT_FALSE(audioIsSoundLoaded(8));
  EXPECT_EQ(std::string(audioGetFilename(8)), "");
}

TEST_F(Audio, LoadsFromTheSubfolderAndUnloads) {
  // log collects every engine log line written while it is alive.
  logCapture log;
  // The path comes from the definition's folder field joined with its name, which is why this file
  // is found in the voiceover subfolder.
  ASSERT_TRUE(audioLoadSound(&kSounds[1], 9));
  EXPECT_EQ(std::string(audioGetFilename(9)), "assets/audio/voiceover/hello.ogg");
  EXPECT_TRUE(log.contains("Loading sound 9 assets/audio/voiceover/hello.ogg\n"));
  EXPECT_TRUE(log.contains("Load success\n"));
  EXPECT_TRUE(log.contains("Loaded hello\n"));
  // The device was handed the whole file, byte for byte.
  EXPECT_EQ(fake->soundSize[9], (int)std::string("OggS fake payload").size());

  audioUnloadSound(9);
  EXPECT_FALSE(audioIsSoundLoaded(9));
  EXPECT_EQ(std::string(audioGetFilename(9)), "");
  EXPECT_TRUE(log.contains("Unloading sound 9\n"));
  EXPECT_TRUE(audioLoadSound(&kSounds[1], 9));  // the slot is free again

  // Unloading a track that is playing also stops it on the device. Unloading an empty slot changes
  // nothing.
  ASSERT_TRUE(audioLoadMusic(&kTracks[1], 0));
  audioMusicStart(0, true, false, true);
  audioUnloadMusic(0);
  EXPECT_FALSE(state->musicLoaded[0]);
  EXPECT_FALSE(fake->musicPlaying);  // not left playing from freed data
  audioUnloadMusic(1);               // empty: nothing
  EXPECT_FALSE(state->musicLoaded[1]);
}

// A sound is decoded whole as it is made: its file's bytes go at once. A
// track is decoded as it plays, from its file's bytes, kept until it unloads.
TEST_F(Audio, ASoundsFileGoesOnceItIsMadeATracksStaysUntilItUnloads) {
  // The sound loads leave the tracked total where it was. Loading a track raises it by at least
  // the file's size, and unloading the track brings it back to the starting total.
  const int64_t before = memGetTrackedTotal();
  for (int i = 0; i < 3; i++) ASSERT_TRUE(audioLoadSound(&kSounds[i], i));
  EXPECT_EQ(memGetTrackedTotal(), before);
  ASSERT_TRUE(audioLoadMusic(&kTracks[0], 0));
  EXPECT_GE(memGetTrackedTotal(), before + (int64_t)std::string("OggS fake payload").size());
  audioUnloadMusic(0);
  EXPECT_EQ(memGetTrackedTotal(), before);
  // The sounds still play, from what the device made of them.
  for (int i = 0; i < 3; i++) EXPECT_GE(audioPlaySound(i, AUDIO_CHANNEL_EFFECTS, false), 0) << i;
}

// A sound or track the game cannot use leaves a line in the log that names it
// and says why, so that a damaged install can be told from a quiet game.
TEST_F(Audio, ASoundOrTrackThatCannotBeUsedIsLoggedWithWhy) {
  // Three files named empty, wave and noise, none of them holding an Ogg stream, so each is
  // refused before the device sees it.
  ASSERT_TRUE(testWriteFile("assets/audio/empty.ogg", ""));
  ASSERT_TRUE(testWriteFile("assets/audio/wave.ogg", std::string("RIFF\x24\0\0\0WAVEfmt ", 16)));
  ASSERT_TRUE(testWriteFile("assets/audio/noise.ogg", std::string(64, '\x5a')));
  // refusedByDevice marks the cases whose files are fine (chime and theme), where failCreate makes
  // the device the cause. Every case uses slot 5 and its own logCapture, so each finds only its
  // own line.
  struct Case {
    const char* name;
    bool music;
    bool refusedByDevice;
    const char* line;
  } cases[] = {
      {"empty", false, false, "Sound 5 cannot be used: assets/audio/empty.ogg is empty\n"},
      {"empty", true, false, "Music 5 cannot be used: assets/audio/empty.ogg is empty\n"},
      {"wave", false, false, "Sound 5 cannot be used: assets/audio/wave.ogg is not Ogg Vorbis\n"},
      {"noise", true, false, "Music 5 cannot be used: assets/audio/noise.ogg is not Ogg Vorbis\n"},
      {"nothere", false, false, "Sound 5 cannot be used: assets/audio/nothere.ogg is missing\n"},
      {"chime", false, true,
       "Sound 5 cannot be used: assets/audio/chime.ogg cannot be decoded (the fake device refuses every source)\n"},
      {"theme", true, true,
       "Music 5 cannot be used: assets/audio/theme.ogg cannot be decoded (the fake device refuses every source)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    fake->failCreate = c.refusedByDevice;
    logCapture log;
    if (c.music) {
      const audioMusicDef def = {c.name, 1.0f};
      EXPECT_FALSE(audioLoadMusic(&def, 5));
      EXPECT_FALSE(state->musicLoaded[5]);
    } else {
      const audioSoundDef def = {"", c.name, 1.0f, 0};
      EXPECT_FALSE(audioLoadSound(&def, 5));
      EXPECT_FALSE(audioIsSoundLoaded(5));
    }
    EXPECT_TRUE(log.contains(c.line)) << log.text();
  }
  fake->failCreate = false;
  EXPECT_FALSE(fake->soundSource[5]) << "nothing that is not Ogg reaches the device";
  EXPECT_FALSE(fake->musicSource[5]);
}

TEST_F(Audio, RefusedPlays) {
  loadAll();
  struct {
    const char* what;
    int sound, channel;
  } cases[] = {
      {"channel 2", 0, 2}, {"channel -1", 0, -1}, {"unloaded sound", 50, 0}, {"sound 100", 100, 0}, {"sound -1", -1, 0},
  };
  // Only channels 0 and 1 are accepted. Sound 50 is in range but not loaded, while 100 and -1 are
  // out of range. Every refusal returns -1 and leaves no fake record playing.
  for (const auto& c : cases) EXPECT_EQ(audioPlaySoundVolume(c.sound, c.channel, false, 1.0f), -1) << c.what;
  for (const audioFakeRecord& record : fake->records) EXPECT_FALSE(record.playing);
}

TEST_F(Audio, VoicePlaysAreLoggedEvenWhenTheSoundIsNotLoaded) {
  ASSERT_TRUE(audioLoadSound(&kSounds[1], 1));
  logCapture log;
  // A voice play logs its attempt and volume, then a line with 0 or 1 for whether the sound is
  // loaded, even when it is not. Effect plays log nothing, and neither does the out-of-range sound
  // 200 on the voice channel.
  EXPECT_EQ(audioPlaySoundVolume(7, AUDIO_CHANNEL_VOICE, false, 0.5f), -1);
  EXPECT_EQ(log.text(), "Trying to play voice soundID 7 volume at 0.500000\nLoaded 0\n");
  log.clear();
  EXPECT_GE(audioPlaySoundVolume(1, AUDIO_CHANNEL_VOICE, false, 1.0f), 0);
  EXPECT_EQ(log.text(), "Trying to play voice soundID 1 volume at 1.000000\nLoaded 1\n");
  log.clear();
  audioPlaySoundVolume(1, AUDIO_CHANNEL_EFFECTS, false, 1.0f);
  audioPlaySoundVolume(200, AUDIO_CHANNEL_VOICE, false, 1.0f);
  EXPECT_EQ(log.text(), "");
}

TEST_F(Audio, StopsAndFadesReachTheRightSound) {
  loadAll();
  // Each play returns a handle that indexes fake->records. effectA loops; the other two play once.
  int effectA = audioPlaySound(0, AUDIO_CHANNEL_EFFECTS, true);
  int voice = audioPlaySound(1, AUDIO_CHANNEL_VOICE, false);
  int effectB = audioPlaySoundVolume(0, AUDIO_CHANNEL_EFFECTS, false, 0.5f);
  ASSERT_GE(effectA, 0);
  ASSERT_GE(voice, 0);
  ASSERT_GE(effectB, 0);
  ASSERT_NE(effectA, effectB);
  EXPECT_TRUE(fake->records[effectA].loop);
  EXPECT_NEAR(fake->records[effectB].volume, 0.4f, 0.001f);  // 0.5 x table volume 0.8

  // A fade touches only its own record.
  audioSoundFade(AUDIO_FADE_OUT, effectA, 0.5f);
  tick(0.1f, 6);
  EXPECT_FLOAT_EQ(fake->records[effectA].volume, 0.0f);
  EXPECT_TRUE(fake->records[effectA].playing);  // a finished fade-out does not stop it
  EXPECT_NEAR(fake->records[effectB].volume, 0.4f, 0.001f);
  EXPECT_FLOAT_EQ(fake->records[voice].volume, 1.0f);

  // A channel volume re-levels that channel's records at the next update.
  audioSetSoundVolume(0.25f, AUDIO_CHANNEL_VOICE);
  audioSetSoundVolume(0.0f, 2);
  tick(0.1f);
  EXPECT_FLOAT_EQ(fake->records[voice].volume, 0.25f);
  EXPECT_NEAR(fake->records[effectB].volume, 0.4f, 0.001f);

  // A stop by handle stops only that record. A channel stop spares the newer voice play, and
  // audioStopAllSounds stops every record.
  audioStopSound(voice);
  EXPECT_FALSE(fake->records[voice].playing);
  EXPECT_TRUE(fake->records[effectA].playing);
  EXPECT_TRUE(fake->records[effectB].playing);

  int nextVoice = audioPlaySound(1, AUDIO_CHANNEL_VOICE, false);
  audioStopChannel(AUDIO_CHANNEL_EFFECTS);
  EXPECT_FALSE(fake->records[effectA].playing);
  EXPECT_FALSE(fake->records[effectB].playing);
  EXPECT_TRUE(fake->records[nextVoice].playing);

  audioStopAllSounds();
  for (const audioFakeRecord& record : fake->records) EXPECT_FALSE(record.playing);
}

TEST_F(Audio, DeviceVolumesStayWithinZeroToOne) {
  loadAll();
  // Table volume 2.0 times the requested 1.0 reaches the device as 1.0.
  int loud = audioPlaySoundVolume(2, AUDIO_CHANNEL_EFFECTS, false, 1.0f);  // table volume 2.0
  ASSERT_GE(loud, 0);
  EXPECT_FLOAT_EQ(fake->records[loud].volume, 1.0f);
  // The music volume is clamped only on its way to the device. 3.0 reaches it as 1, and -1 reaches
  // it as 0 at the next tick, yet the getter returns the stored -1 unchanged.
  audioSetMusicVolume(3.0f);
  audioMusicStart(1, true, false, true);
  EXPECT_FLOAT_EQ(fake->musicVolume, 1.0f);
  audioSetMusicVolume(-1.0f);
  tick(0.1f);
  EXPECT_FLOAT_EQ(fake->musicVolume, 0.0f);
  EXPECT_FLOAT_EQ(audioGetMusicVolume(), -1.0f);
}

// Hold the arguments of the last callback run, so a later trigger that runs nothing leaves them as
// they were.
int s_callbackValue = 0, s_callbackSlot = -1;
void recordCallback(int value, int slot) {
  s_callbackValue = value;
  s_callbackSlot = slot;
}

TEST_F(Audio, Callbacks) {
  audioSetCallback(3, recordCallback);
  // A slot index of AUDIO_MAX_PLAYING is out of range, so this registration and the later trigger
  // at that index do nothing.
  audioSetCallback(AUDIO_MAX_PLAYING, recordCallback);  // ignored
  audioTriggerCallback(42, 3);
  EXPECT_EQ(s_callbackValue, 42);
  EXPECT_EQ(s_callbackSlot, 3);
  // After clearing, triggering slot 3 runs nothing, so the value stays at 42.
  audioClearCallbacks(AUDIO_ALL);
  audioTriggerCallback(7, 3);
  audioTriggerCallback(7, AUDIO_MAX_PLAYING);
  EXPECT_EQ(s_callbackValue, 42);
}

TEST_F(Audio, SetupFailsWithoutADevice) {
  // The fixture has already set audio up, so it is torn down before setup is forced to fail. The
  // second setup succeeds again, leaving TearDown a device to unset.
  audioUnSetup();
  fake->failSetup = true;
  logCapture log;
  EXPECT_FALSE(audioSetup());
  EXPECT_TRUE(log.contains("Could not startup irrKlang sound engine\n"));
  fake->failSetup = false;
  EXPECT_TRUE(audioSetup());
}

}  // namespace
