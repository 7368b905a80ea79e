// The audio module on the real SDL2_mixer device, with SDL's disk driver standing
// in for a sound card: the mixed output lands in a raw file that the test measures.
// The Ogg Vorbis fixtures are encoded here, so nothing outside the test is needed.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/audiodevice.h"
#include "engine/engine.h"
#include "file/file.h"
#include "testsupport.h"

namespace {

const int kRate = 44100;

// A mono sine tone as an Ogg Vorbis file.
std::string encodeTone(float seconds, float frequency, float amplitude, int rate = kRate) {
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, 1, rate, 0.4f) != 0) return "";
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);

  std::string out;
  ogg_page page;
  auto appendPage = [&]() {
    out.append((const char*)page.header, (size_t)page.header_len);
    out.append((const char*)page.body, (size_t)page.body_len);
  };
  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  while (ogg_stream_flush(&stream, &page)) appendPage();

  auto drain = [&]() {
    ogg_packet packet;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) appendPage();
      }
    }
  };
  int total = (int)(seconds * rate);
  for (int done = 0; done < total;) {
    int n = std::min(1024, total - done);
    float** buffer = vorbis_analysis_buffer(&dsp, n);
    for (int i = 0; i < n; i++)
      buffer[0][i] = amplitude * sinf(2.0f * (float)M_PI * frequency * (float)(done + i) / (float)rate);
    vorbis_analysis_wrote(&dsp, n);
    drain();
    done += n;
  }
  vorbis_analysis_wrote(&dsp, 0);
  drain();
  while (ogg_stream_flush(&stream, &page)) appendPage();

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

// The Ogg file with its last page claiming that the sound ends after `samples`
// samples: its length as read from the pages, not its sound, changes.
std::string claimingSamples(std::string ogg, int64_t samples) {
  const size_t at = ogg.rfind("OggS");
  if (at == std::string::npos || ogg.size() < at + 27) return "";
  for (int i = 0; i < 8; i++) ogg[at + 6 + i] = (char)((uint64_t)samples >> (8 * i));
  ogg_page page;
  page.header = reinterpret_cast<unsigned char*>(&ogg[at]);
  page.header_len = 27 + (uint8_t)ogg[at + 26];
  page.body = page.header + page.header_len;
  page.body_len = (long)(ogg.size() - at) - page.header_len;
  ogg_page_checksum_set(&page);
  return ogg;
}

long fileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (long)st.st_size : 0;
}

// Runs frames until the disk driver has written `milliseconds` more of sound
// to `output`. The driver's thread keeps a sound card's pace only while it
// gets a processor, so each frame lasts as long as the sound written during
// it: the game's fades and the sound keep step however busy the machine is.
// Bounded on the wall clock, for a driver that stopped writing.
void runFor(const std::string& output, long bytesPerSecond, int milliseconds) {
  const long end = fileSize(output) + bytesPerSecond * milliseconds / 1000;
  long last = fileSize(output);
  for (const testDeadline giveUp; last < end && !giveUp.passed();) {
    SDL_Delay(10);
    const long now = fileSize(output);
    enginePushDeltaSecs((float)(now - last) / (float)bytesPerSecond);
    audioTick();
    enginePopDeltaSecs();
    last = now;
  }
}

// Root mean square of the signed 16-bit samples in [from, to) bytes of the output.
double rms(const std::string& raw, long from, long to) {
  from &= ~3L;
  to = std::min<long>(to, (long)raw.size()) & ~3L;
  double sum = 0;
  long samples = 0;
  for (long at = from; at + 1 < to; at += 2, samples++) {
    int16_t sample = (int16_t)((uint8_t)raw[at] | ((uint8_t)raw[at + 1] << 8));
    sum += (double)sample * sample;
  }
  return samples ? sqrt(sum / (double)samples) : 0.0;
}

class AudioMixer : public ::testing::Test {
 protected:
  void SetUp() override {
    memInit();
    ASSERT_TRUE(fileInit(nullptr));
    fileSetup();
    audioDeviceUseBackend(audioGetMixerBackend());
    audioInit();
  }
  void TearDown() override {
    audioUnSetup();
    audioDeviceUseBackend(nullptr);
    fileUnSetup();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }
};

TEST_F(AudioMixer, PlaysASoundAndFadesMusicOutIntoTheOutput) {
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  const std::string output = std::string(cwd) + "/disk_audio.raw";
  remove(output.c_str());
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);

  mkdir("assets", 0755);
  mkdir("assets/audio", 0755);
  std::string beep = encodeTone(0.4f, 880.0f, 0.5f), tune = encodeTone(1.0f, 440.0f, 0.5f);
  ASSERT_FALSE(beep.empty());
  ASSERT_TRUE(testWriteFile("assets/audio/beep.ogg", beep));
  ASSERT_TRUE(testWriteFile("assets/audio/tune.ogg", tune));

  ASSERT_TRUE(audioSetup());
  ASSERT_STREQ(SDL_GetCurrentAudioDriver(), "disk");
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  ASSERT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 1);
  ASSERT_EQ(format, AUDIO_S16LSB);
  const long bytesPerSecond = (long)frequency * channels * 2;

  const audioSoundDef beepDef = {"", "beep", 1.0f, 0};
  const audioMusicDef tuneDef = {"tune", 1.0f};
  ASSERT_TRUE(audioLoadSound(&beepDef, 0));
  ASSERT_TRUE(audioLoadMusic(&tuneDef, 0));

  runFor(output, bytesPerSecond, 200);  // let the device settle
  long soundStart = fileSize(output);
  ASSERT_GE(audioPlaySound(0, AUDIO_CHANNEL_EFFECTS, false), 0);
  runFor(output, bytesPerSecond, 300);
  long soundEnd = fileSize(output);
  runFor(output, bytesPerSecond, 300);  // the 0.4 s sound ends

  audioMusicStart(0, true, false, true);
  runFor(output, bytesPerSecond, 200);
  long musicStart = fileSize(output);
  runFor(output, bytesPerSecond, 500);
  long musicEnd = fileSize(output);

  audioFadeToMusic(-1, false, 0.5f, 0.0f, 0.0f);
  runFor(output, bytesPerSecond, 150);
  long fadeStart = fileSize(output);
  runFor(output, bytesPerSecond, 200);
  long fadeEnd = fileSize(output);
  runFor(output, bytesPerSecond, 250);
  EXPECT_EQ(audioGetState()->currentMusic, -1);
  long silenceStart = fileSize(output);
  runFor(output, bytesPerSecond, 400);
  long silenceEnd = fileSize(output);
  audioUnSetup();  // closes the output file

  std::string raw;
  ASSERT_TRUE(testReadFile(output, &raw));
  ASSERT_GT((long)raw.size(), silenceEnd - bytesPerSecond / 10);
  ASSERT_GT(soundEnd - soundStart, bytesPerSecond / 10);
  ASSERT_GT(silenceEnd - silenceStart, bytesPerSecond / 10);

  double soundLevel = rms(raw, soundStart + bytesPerSecond / 20, soundEnd);
  double musicLevel = rms(raw, musicStart, musicEnd);
  double fadeLevel = rms(raw, fadeStart, fadeEnd);
  double silenceLevel = rms(raw, silenceStart, silenceEnd);
  // A full-scale half-amplitude sine has an RMS near 11585.
  EXPECT_GT(soundLevel, 3000.0) << "sound";
  EXPECT_GT(musicLevel, 3000.0) << "music";
  EXPECT_GT(fadeLevel, musicLevel * 0.15) << "the fade is gradual, not a cut";
  EXPECT_LT(fadeLevel, musicLevel * 0.85) << "the fade lowers the music";
  EXPECT_LT(silenceLevel, 30.0) << "after the fade-out";
}

TEST_F(AudioMixer, FallsBackToTheDummyDriverWithoutADevice) {
  setenv("SDL_AUDIODRIVER", "no_such_sound_card", 1);
  logCapture log;
  ASSERT_TRUE(audioSetup());
  EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "dummy");
  EXPECT_TRUE(log.contains("No sound device")) << log.text();
  // Sounds still load and play, silently.
  mkdir("assets", 0755);
  mkdir("assets/audio", 0755);
  ASSERT_TRUE(testWriteFile("assets/audio/quiet.ogg", encodeTone(0.1f, 440.0f, 0.1f)));
  const audioSoundDef quiet = {"", "quiet", 1.0f, 0};
  ASSERT_TRUE(audioLoadSound(&quiet, 3));
  EXPECT_GE(audioPlaySound(3, AUDIO_CHANNEL_EFFECTS, false), 0);
}

TEST_F(AudioMixer, RefusesAFileThatIsNotSound) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(audioSetup());
  mkdir("assets", 0755);
  mkdir("assets/audio", 0755);
  ASSERT_TRUE(testWriteFile("assets/audio/garbage.ogg", std::string(512, 'x')));
  const audioSoundDef garbage = {"", "garbage", 1.0f, 0};
  const audioMusicDef garbageTrack = {"garbage", 1.0f};
  EXPECT_FALSE(audioLoadSound(&garbage, 0));
  EXPECT_FALSE(audioLoadMusic(&garbageTrack, 0));
  EXPECT_FALSE(audioIsSoundLoaded(0));
}

// A sound is decoded whole as it loads (10.6 MB a minute): one that lasts
// longer than the bound is refused before the mixer decodes it, whether its
// pages claim that length (read without decoding) or claim less than the
// sound it holds. A track streams as it plays: it loads whatever its length.
TEST_F(AudioMixer, ASoundLongerThanTheBoundIsRefusedBeforeItIsDecoded) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(audioSetup());
  mkdir("assets", 0755);
  mkdir("assets/audio", 0755);
  const int bound = AUDIO_DEVICE_MAX_SOUND_SECONDS;
  // Silence at a low rate encodes quickly; the mixer still decodes it to 44.1 kHz stereo.
  const int silentRate = 8000;
  // Each fills several pages: the first tells where the sound starts, the
  // last (rewritten in two of them) where it ends.
  const std::string over = encodeTone((float)bound + 1, 0.0f, 0.0f, silentRate);
  const std::string within = encodeTone((float)bound - 1, 0.0f, 0.0f, silentRate);
  ASSERT_TRUE(testWriteFile("assets/audio/hour.ogg", claimingSamples(within, 3600LL * silentRate)));
  ASSERT_TRUE(testWriteFile("assets/audio/over.ogg", over));
  ASSERT_TRUE(testWriteFile("assets/audio/liar.ogg", claimingSamples(over, silentRate)));
  ASSERT_TRUE(testWriteFile("assets/audio/within.ogg", within));
  const std::string longer = " seconds, longer than the " + std::to_string(bound) + " seconds a sound may last\n";
  struct Case {
    const char* name;
    bool music;
    const std::string line;  // empty: it loads
  } cases[] = {
      {"hour", false, "Sound 4 cannot be used: assets/audio/hour.ogg lasts 3600" + longer},
      {"over", false, "Sound 4 cannot be used: assets/audio/over.ogg lasts " + std::to_string(bound + 1) + longer},
      {"liar", false,
       "Sound 4 cannot be used: assets/audio/liar.ogg holds more than " + std::to_string(bound) +
           " seconds of sound (its pages claim "},
      {"within", false, ""},
      {"hour", true, ""},
      {"liar", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.music ? "track " : "sound ") + c.name);
    logCapture log;
    const audioSoundDef sound = {"", c.name, 1.0f, 0};
    const audioMusicDef track = {c.name, 1.0f};
    const bool loaded = c.music ? audioLoadMusic(&track, 4) : audioLoadSound(&sound, 4);
    EXPECT_EQ(loaded, c.line.empty()) << log.text();
    if (!c.line.empty()) {
      EXPECT_TRUE(log.contains(c.line)) << log.text();
    }
    if (c.music) {
      audioUnloadMusic(4);
    } else {
      audioUnloadSound(4);
    }
  }
}

// What the real decoder says of an Ogg file it cannot read reaches the log,
// for a sound as for a track.
TEST_F(AudioMixer, TheDecodersWordsOnABrokenOggFileAreLogged) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(audioSetup());
  mkdir("assets", 0755);
  mkdir("assets/audio", 0755);
  // An Ogg page's capture pattern followed by noise.
  ASSERT_TRUE(testWriteFile("assets/audio/broken.ogg", "OggS" + std::string(508, 'x')));
  const audioSoundDef broken = {"", "broken", 1.0f, 0};
  const audioMusicDef brokenTrack = {"broken", 1.0f};
  logCapture log;
  EXPECT_FALSE(audioLoadSound(&broken, 0));
  EXPECT_FALSE(audioLoadMusic(&brokenTrack, 0));
  for (const char* kind : {"Sound", "Music"}) {
    const std::string start = std::string(kind) + " 0 cannot be used: assets/audio/broken.ogg cannot be decoded (";
    const size_t at = log.text().find(start);
    ASSERT_NE(at, std::string::npos) << log.text();
    const size_t end = log.text().find(")\n", at);
    ASSERT_NE(end, std::string::npos) << log.text();
    EXPECT_GT(end, at + start.size()) << "the decoder's reason is given\n" << log.text();
  }
}

}  // namespace
