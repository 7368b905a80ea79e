// kelvo-assets: sound effects and music, synthesised and encoded as Ogg Vorbis.
//
// Every effect is a short recipe over a handful of building blocks (oscillators
// with pitch glides, decaying envelopes, filtered noise, bells, plucked strings
// and a small reverb). The music tracks are generated from a chord progression:
// a soft pad, a bass, an arpeggio and a sparse melody, rendered into a buffer
// whose tails wrap around its end, so a track loops without a seam.
//
// Everything is deterministic: the noise comes from a generator seeded by the
// file name, and the Ogg stream serial number is derived from the name too.
#include "assets.h"

#include "puzzle/app/kelvoAudioTables.h"
#include "puzzle/rules/kelvoContent.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Settings

// The content pack of this edition: only its sounds and stage music are loaded.
static const int AUDIO_EDITION_PACK = 5;
// Effects are rendered at 44100 Hz and the looping music at half that rate; both quality values
// are Vorbis VBR qualities handed straight to vorbis_encode_init_vbr, so the music is encoded
// smaller than the effects.
static const int AUDIO_EFFECT_RATE = 44100;
static const int AUDIO_MUSIC_RATE = 22050;
static const float AUDIO_EFFECT_QUALITY = 0.2f;
static const float AUDIO_MUSIC_QUALITY = 0.1f;
static const double AUDIO_PI = 3.14159265358979323846;

// ---------------------------------------------------------------------------
// Building blocks

struct audioRng {
  uint32_t state;
  // A zero seed is replaced because an xorshift state of zero maps to zero on every step and would
  // yield silence-like constant noise forever.
  explicit audioRng(uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
  uint32_t next() {
    // Xorshift32 with the 13/17/5 shift triple: three shift-and-xor steps scramble the state, and
    // the updated state is itself the returned value.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  // Keeps the top 24 bits and scales by 2^-24, so the result lies in [0, 1) and never reaches 1;
  // for example 0xFFFFFFFF gives 16777215/16777216, about 0.99999994.
  double uniform() { return (next() >> 8) * (1.0 / 16777216.0); }  // 0..1
  double bipolar() { return uniform() * 2.0 - 1.0; }
};

// Multiply-xor hash over each byte of the name; it seeds the noise generator and the Ogg serial,
// so the same name always gives the same bytes in the output.
static uint32_t audioHash(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

struct audioBuffer {
  int rate;
  std::vector<float> s;
  bool wrap;  // notes past the end continue at the start (music loops)
  audioRng rng;
  // Length is seconds times rate, truncated, with at least one sample; for example 0.4 s at 44100
  // Hz gives 17640 samples.
  audioBuffer(int r, double seconds, uint32_t seed, bool w = false)
      : rate(r), s((size_t)std::max(1.0, seconds * r), 0.0f), wrap(w), rng(seed) {}
  void add(long i, double v) {
    long n = (long)s.size();
    // With wrap the index is folded into [0, n) even when negative: i = -1 with n = 100 gives ((-1
    // % 100) + 100) % 100 = 99. Without wrap, samples outside the buffer are dropped.
    if (wrap) i = ((i % n) + n) % n;
    else if (i < 0 || i >= n) return;
    s[(size_t)i] += (float)v;
  }
};

enum audioWave { AUDIO_SINE, AUDIO_TRIANGLE, AUDIO_SQUARE, AUDIO_SAW };

// Band-limits the discontinuities of square and saw waves (polyBLEP), which
// keeps high notes from aliasing into harsh tones.
static double audioPolyBlep(double t, double dt) {
  // Within one sample step after the phase wraps, t/dt runs 0..1 and the correction rises from -1
  // to 0; within one step before the wrap it rises from 0 to 1. Everywhere else the waveform is
  // left alone.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

static double audioOsc(audioWave w, double phase, double dt) {
  switch (w) {
    case AUDIO_SINE: return sin(2.0 * AUDIO_PI * phase);
    // Phase 0 gives -1, phase 0.5 gives +1 and phase 1 back to -1, so the triangle has no jump and
    // needs no correction.
    case AUDIO_TRIANGLE: return 1.0 - 4.0 * fabs(phase - 0.5);
    // The square jumps at phase 0 and again at 0.5, so a second correction is applied to the phase
    // shifted by half a cycle and subtracted because that edge falls instead of rises.
    case AUDIO_SQUARE: {
      double v = phase < 0.5 ? 1.0 : -1.0;
      v += audioPolyBlep(phase, dt);
      double p2 = phase + 0.5;
      if (p2 >= 1.0) p2 -= 1.0;
      return v - audioPolyBlep(p2, dt);
    }
    // The saw ramps from -1 to +1 and drops at the wrap; the correction is subtracted to smooth
    // that single falling edge.
    case AUDIO_SAW: return 2.0 * phase - 1.0 - audioPolyBlep(phase, dt);
  }
  return 0.0;
}

// Envelope: linear attack, then exponential decay with time constant tau (a
// large tau holds the level), and a short release into the end so no note
// ever ends with a click.
struct audioEnv {
  double attack, tau, release;
};

// Ramp reaches 1 exactly at the end of the attack, where exp(0) = 1 continues it, so there is no
// step. The release is capped at half the note, so a 0.04 s note with a 0.1 s release still fades
// over its last 0.02 s instead of from the start.
static double audioEnvAt(const audioEnv& e, double t, double dur) {
  double v = t < e.attack ? t / e.attack : exp(-(t - e.attack) / e.tau);
  double rel = std::min(e.release, dur * 0.5);
  // Example: dur 0.35, release 0.01, t = 0.343 lies in the last 10 ms, so the level is scaled by
  // (0.35 - 0.343) / 0.01 = 0.7, reaching 0 at the note's end.
  if (t > dur - rel) v *= std::max(0.0, (dur - t) / rel);
  return v;
}

// A state-variable filter (trapezoidal form, stable under fast sweeps).
struct audioSvf {
  double ic1 = 0, ic2 = 0, a1 = 0, a2 = 0, a3 = 0, k = 1;
  // The cutoff is capped at 0.45 of the rate because tan(pi * fc / rate) grows without bound as fc
  // nears half the rate. Example: fc 1100 at 22050 Hz gives g = tan(0.157), about 0.158.
  void set(double fc, double q, int rate) {
    fc = std::min(fc, rate * 0.45);
    double g = tan(AUDIO_PI * fc / rate);
    // k is the damping, the inverse of q; a1..a3 depend only on g and k, so set can be called
    // mid-stream while ic1 and ic2 keep the filter's state.
    k = 1.0 / q;
    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  }
  // mode 0 low, 1 band, 2 high
  double run(double x, int mode) {
    // ic1 and ic2 hold the two integrators' state; each sample solves the trapezoidal step and
    // updates them as 2v - ic, which keeps the filter stable even when set changes the
    // coefficients every few samples.
    double v3 = x - ic2;
    double v1 = a1 * ic1 + a2 * v3;
    double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    if (mode == 0) return v2;
    if (mode == 1) return v1;
    // High-pass output is the input minus the damped band-pass and the low-pass.
    return x - k * v1 - v2;
  }
};

// A tone gliding exponentially from f0 to f1, with optional vibrato.
static void audioTone(audioBuffer& b, double t0, double dur, double f0, double f1, audioWave w, double amp,
                      audioEnv env, double vibHz = 0, double vibDepth = 0) {
  // f0 and f1 must both be nonzero because the glide is f0 * (f1/f0)^(t/dur). Example: 520 to 90
  // Hz over 0.35 s passes 520 * sqrt(90/520), about 216 Hz, halfway through.
  long start = lround(t0 * b.rate), n = lround(dur * b.rate);
  double phase = 0;
  for (long i = 0; i < n; i++) {
    double t = (double)i / b.rate;
    double f = f0 * pow(f1 / f0, t / dur);
    // Vibrato scales the frequency, so a depth of 0.06 swings the pitch by up to 6 percent either
    // way.
    if (vibHz > 0) f *= 1.0 + vibDepth * sin(2 * AUDIO_PI * vibHz * t);
    double dt = f / b.rate;
    b.add(start + i, amp * audioEnvAt(env, t, dur) * audioOsc(w, phase, dt));
    // Phase advances by the current per-sample frequency and is kept in [0, 1), so pitch glides
    // never cause a jump in the waveform.
    phase += dt;
    phase -= floor(phase);
  }
}

// Noise through a filter whose cutoff moves exponentially from fc0 to fc1.
static void audioNoise(audioBuffer& b, double t0, double dur, double amp, audioEnv env, int mode, double fc0,
                       double fc1, double q) {
  long start = lround(t0 * b.rate), n = lround(dur * b.rate);
  audioSvf f;
  for (long i = 0; i < n; i++) {
    double t = (double)i / b.rate;
    // Coefficients are recomputed only every 16 samples to save tan and pow calls; the filter
    // state carries over, so the sweep stays smooth. Noise comes from the buffer's generator, so
    // the order of calls in a recipe fixes the result.
    if ((i & 15) == 0) f.set(fc0 * pow(fc1 / fc0, t / dur), q, b.rate);
    b.add(start + i, amp * audioEnvAt(env, t, dur) * f.run(b.rng.bipolar(), mode));
  }
}

// A struck bell or glass: a few inharmonic partials, the higher ones dying first.
static void audioBell(audioBuffer& b, double t0, double freq, double amp, double tau, double bright = 1.0) {
  // Partial ratios ascend, so the first one above 0.45 of the rate ends the loop and all higher
  // ones are skipped to avoid aliasing.
  static const double ratios[] = {1.0, 2.0, 2.76, 4.07, 5.4};
  static const double levels[] = {1.0, 0.45, 0.3, 0.16, 0.08};
  for (int p = 0; p < 5; p++) {
    double f = freq * ratios[p];
    if (f > b.rate * 0.45) break;
    // Higher partials decay faster: partial 4 gets tau / 4.6. Each one lasts five time constants,
    // by which point it has fallen to e^-5, under 1 percent.
    double pt = tau / (1.0 + p * 0.9);
    // The fundamental always plays at full level; bright scales only the upper partials.
    audioTone(b, t0, pt * 5.0, f, f, AUDIO_SINE, amp * levels[p] * (p ? bright : 1.0), {0.002, pt, 0.01});
  }
}

// A plucked string (Karplus-Strong); brightness 0..1 sets the loop's damping.
static void audioPluck(audioBuffer& b, double t0, double freq, double amp, double dur, double brightness) {
  // Period is the rate over the frequency, rounded, at least 2 samples: 440 Hz at 44100 Hz gives
  // 100 samples, which sounds at 441 Hz. The delay line starts as noise from the buffer's
  // generator.
  int period = std::max(2, (int)lround(b.rate / freq));
  std::vector<double> line((size_t)period);
  for (double& v : line) v = b.rng.bipolar();
  long start = lround(t0 * b.rate), n = lround(dur * b.rate);
  // damp runs from 0.5 (dark, strong averaging with the next sample) to 0.99 (bright); each pass
  // also loses 0.15 percent, so the string dies away even at full brightness.
  double damp = 0.5 + 0.49 * brightness, prev = 0;
  for (long i = 0; i < n; i++) {
    size_t k = (size_t)(i % period);
    double cur = line[k];
    double next = line[(k + 1) % period];
    line[k] = damp * cur + (1.0 - damp) * next;
    line[k] *= 0.9985;
    double t = (double)i / b.rate;
    // The last 20 ms fade linearly to zero so a note cut off by dur ends without a click.
    double fade = t > dur - 0.02 ? std::max(0.0, (dur - t) / 0.02) : 1.0;
    // Averaging the current and previous sample adds a gentle low-pass to the output.
    double out = 0.5 * (cur + prev);
    prev = cur;
    b.add(start + i, amp * fade * out);
  }
}

// A short knock: a sine dropping fast in pitch plus a tick of noise.
static void audioThump(audioBuffer& b, double t0, double freq, double amp, double dur) {
  // The pitch drops an octave from 2f to f and decays with a time constant of 30 percent of the
  // length; a 30 ms low-passed noise tick sweeping 3000 to 800 Hz adds the attack.
  audioTone(b, t0, dur, freq * 2.0, freq, AUDIO_SINE, amp, {0.001, dur * 0.3, 0.01});
  audioNoise(b, t0, 0.03, amp * 0.4, {0.001, 0.008, 0.005}, 0, 3000, 800, 0.7);
}

static void audioClick(audioBuffer& b, double t0, double amp, double fc) {
  // A 20 ms burst of band-passed noise at a fixed centre fc.
  audioNoise(b, t0, 0.02, amp, {0.0005, 0.004, 0.004}, 1, fc, fc, 2.0);
}

// A small reverb (four combs and two all-passes). For a looping buffer the
// input is fed twice, so the tail of the end already rings at the start.
static void audioReverb(audioBuffer& b, double wet, double room) {
  // Delays are in samples at 44100 Hz and scaled to the buffer's rate, so at 22050 Hz the
  // 1116-sample comb becomes 558 samples. Four combs run in parallel and two all-passes in series.
  static const int combDelays[] = {1116, 1188, 1277, 1356};
  static const int passDelays[] = {556, 441};
  double scale = b.rate / 44100.0;
  std::vector<std::vector<double>> combs, passes;
  std::vector<size_t> ci(4, 0), pi(2, 0);
  std::vector<double> store(4, 0.0);
  for (int d : combDelays) combs.emplace_back((size_t)std::max(1L, lround(d * scale)), 0.0);
  for (int d : passDelays) passes.emplace_back((size_t)std::max(1L, lround(d * scale)), 0.0);
  size_t n = b.s.size();
  std::vector<float> out(n, 0.0f);
  // A looping buffer is run through twice; the first pass only fills the delay lines, so on the
  // second pass the start already carries the reverb tail of the end.
  int passesNeeded = b.wrap ? 2 : 1;
  for (int pass = 0; pass < passesNeeded; pass++) {
    for (size_t i = 0; i < n; i++) {
      // Input is scaled by 0.25 so the sum of four combs stays near the input's level.
      double x = b.s[i] * 0.25, y = 0;
      for (int c = 0; c < 4; c++) {
        double v = combs[c][ci[c]];
        // A one-pole low-pass in each comb's feedback path (70 percent new, 30 percent old) makes
        // high frequencies die away first; room is the feedback gain and sets the tail length.
        store[c] = v * 0.7 + store[c] * 0.3;  // damping
        combs[c][ci[c]] = x + store[c] * room;
        ci[c] = (ci[c] + 1) % combs[c].size();
        y += v;
      }
      for (int a = 0; a < 2; a++) {
        double v = passes[a][pi[a]];
        // All-pass stage with gain 0.5: it smears the echoes in time without changing the overall
        // spectrum.
        passes[a][pi[a]] = y + v * 0.5;
        pi[a] = (pi[a] + 1) % passes[a].size();
        y = v - y * 0.5;
      }
      // Output is the untouched dry signal plus wet times the reverb, written only on the last
      // pass.
      if (pass == passesNeeded - 1) out[i] = (float)(b.s[i] + wet * y);
    }
  }
  b.s.swap(out);
}

// Scales to a peak level and, for effects, trims trailing silence and fades
// the first and last milliseconds.
static void audioFinish(audioBuffer& b, double peak) {
  // Normalises so the largest absolute sample equals peak; for example a maximum of 0.4 and peak
  // 0.85 give a gain of 2.125. An all-zero buffer is left as it is, avoiding a division by zero.
  double m = 0;
  for (float v : b.s) m = std::max(m, (double)fabsf(v));
  if (m > 0) {
    for (float& v : b.s) v = (float)(v * peak / m);
  }
  // Music returns here: trimming or fading its ends would break the seamless loop.
  if (b.wrap) return;
  size_t end = b.s.size();
  while (end > 1 && fabsf(b.s[end - 1]) < 1e-4f) end--;
  b.s.resize(end);
  // Fades are rate/500 samples, 2 ms (88 samples at 44100 Hz), capped at half the length so
  // fade-in and fade-out never overlap. The first and last samples end up at exactly zero.
  size_t fade = std::min(b.s.size() / 2, (size_t)(b.rate / 500));
  for (size_t i = 0; i < fade; i++) {
    b.s[i] *= (float)i / fade;
    b.s[b.s.size() - 1 - i] *= (float)i / fade;
  }
}

// MIDI note to Hz: note 69 is 440 Hz, each 12 notes double it, so note 60 is about 261.6 Hz.
static double audioMidi(double note) { return 440.0 * pow(2.0, (note - 69.0) / 12.0); }

// ---------------------------------------------------------------------------
// Ogg Vorbis output

static bool audioWriteOgg(const std::string& path, const audioBuffer& b, float quality, uint32_t serial) {
  if (!assetsMakeParentDirs(path)) return false;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) {
    fprintf(stderr, "kelvo-assets: cannot write %s\n", path.c_str());
    return false;
  }
  vorbis_info vi;
  vorbis_info_init(&vi);
  // Mono (one channel) VBR encoding at the buffer's own rate.
  if (vorbis_encode_init_vbr(&vi, 1, b.rate, quality) != 0) {
    fprintf(stderr, "kelvo-assets: vorbis encoder refused %d Hz\n", b.rate);
    vorbis_info_clear(&vi);
    fclose(f);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "kelvo-assets");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  // The serial is masked to 31 bits so the cast to int stays non-negative.
  ogg_stream_init(&os, (int)(serial & 0x7fffffff));

  bool ok = true;
  // ok is sticky: after the first failed write every later page is skipped, and the error is
  // reported once at the end.
  auto writePage = [&](const ogg_page& og) {
    ok = ok && fwrite(og.header, 1, (size_t)og.header_len, f) == (size_t)og.header_len;
    ok = ok && fwrite(og.body, 1, (size_t)og.body_len, f) == (size_t)og.body_len;
  };
  ogg_packet header, headerComm, headerCode;
  // The three Vorbis header packets go in first and are flushed onto their own pages, so the audio
  // data starts on a fresh page as the Vorbis stream layout expects.
  vorbis_analysis_headerout(&vd, &vc, &header, &headerComm, &headerCode);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &headerComm);
  ogg_stream_packetin(&os, &headerCode);
  ogg_page og;
  while (ogg_stream_flush(&os, &og) != 0) writePage(og);

  const size_t chunk = 1024;
  size_t pos = 0;
  bool eos = false;
  while (!eos) {
    // Samples are fed 1024 at a time into channel 0; once all are fed, writing 0 samples tells the
    // encoder the stream has ended.
    size_t n = std::min(chunk, b.s.size() - pos);
    if (n > 0) {
      float** in = vorbis_analysis_buffer(&vd, (int)n);
      memcpy(in[0], &b.s[pos], n * sizeof(float));
      vorbis_analysis_wrote(&vd, (int)n);
      pos += n;
    } else {
      vorbis_analysis_wrote(&vd, 0);
    }
    // libvorbis's usual chain: each ready block is analysed and passed to the bitrate manager,
    // whose packets are packed into pages. The loop ends once the page with the end-of-stream flag
    // has been written.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og) != 0) {
          writePage(og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  // Encoder state is released in reverse order of its setup.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  // A failed fclose also counts as a write failure, since buffered data may not have reached the
  // disk.
  ok = (fclose(f) == 0) && ok;
  if (!ok) fprintf(stderr, "kelvo-assets: cannot write %s\n", path.c_str());
  return ok;
}

// ---------------------------------------------------------------------------
// Effects

struct audioEffect {
  // Must match a row name in the sound table; it also names the output file and seeds its noise.
  const char* name;
  double seconds;  // room for the recipe; silence after it is trimmed
  // Draws the effect into an empty buffer; audioWriteAudio normalises and trims afterwards.
  std::function<void(audioBuffer&)> make;
};

// A percussive envelope: 3 ms attack, 80 ms decay constant, 10 ms release.
static const audioEnv ENV_PERC = {0.003, 0.08, 0.01};

static void audioChime(audioBuffer& b, double t0, const std::vector<double>& notes, double step, double amp,
                       double tau) {
  // Bells start step seconds apart, one per MIDI note, all with brightness 0.8.
  for (size_t i = 0; i < notes.size(); i++) audioBell(b, t0 + step * i, audioMidi(notes[i]), amp, tau, 0.8);
}

static void audioShatter(audioBuffer& b, double amp, double pitch) {
  // High-passed noise sweeping up from 2500 to 6000 Hz times pitch forms the crash.
  audioNoise(b, 0, 0.35, amp, {0.001, 0.07, 0.02}, 2, 2500 * pitch, 6000 * pitch, 0.8);
  for (int i = 0; i < 14; i++) {
    // Fourteen tiny glassy bells at random times between 0.01 and 0.36 s, from 2200 to 5200 Hz
    // times pitch, each quieter the later it comes (amp * 0.25 * (1 - t)).
    double t = 0.01 + b.rng.uniform() * 0.35;
    audioBell(b, t, (2200 + b.rng.uniform() * 3000) * pitch, amp * 0.25 * (1.0 - t), 0.03, 0.6);
  }
}

static void audioCrumble(audioBuffer& b, double amp, double pitch) {
  // A low knock at 70 Hz times pitch plus low-passed noise falling from 1800 to 300 Hz times
  // pitch.
  audioThump(b, 0, 70 * pitch, amp, 0.25);
  audioNoise(b, 0, 0.4, amp * 0.8, {0.002, 0.09, 0.03}, 0, 1800 * pitch, 300 * pitch, 0.9);
  for (int i = 0; i < 9; i++) {
    double t = 0.03 + b.rng.uniform() * 0.3;
    // Nine small random knocks between 0.03 and 0.33 s; the factor 1 - 2t falls to about 0.34 at
    // the latest, so it stays positive.
    audioThump(b, t, (120 + b.rng.uniform() * 160) * pitch, amp * 0.3 * (1.0 - t * 2), 0.05);
  }
}

static const std::vector<audioEffect>& audioEffects() {
  // Built once on first call as a function-local static and returned by reference, so
  // audioFindEffect's pointers stay valid.
  static const std::vector<audioEffect> effects = {
      {"levelcomplete", 1.8,
       [](audioBuffer& b) {
         // A rising arpeggio on MIDI 72, 76, 79, 84 at 90 ms steps; the high bell at 0.36 s lands
         // just after its fourth note.
         audioChime(b, 0.0, {72, 76, 79, 84}, 0.09, 0.5, 0.35);
         audioBell(b, 0.36, audioMidi(88), 0.35, 0.6);
         for (double n : {60.0, 64.0, 67.0})
           audioTone(b, 0.3, 1.2, audioMidi(n), audioMidi(n), AUDIO_TRIANGLE, 0.12, {0.05, 0.5, 0.2});
         audioReverb(b, 0.35, 0.8);
       }},
      {"spiked", 0.6,
       [](audioBuffer& b) {
         // A square wave falling from 520 to 90 Hz, over a band-passed noise burst and a low
         // knock.
         audioTone(b, 0, 0.35, 520, 90, AUDIO_SQUARE, 0.35, {0.002, 0.12, 0.03});
         audioNoise(b, 0, 0.25, 0.6, {0.001, 0.05, 0.02}, 1, 3500, 900, 1.5);
         audioThump(b, 0, 80, 0.6, 0.2);
       }},
      {"collect_drop", 0.4,
       [](audioBuffer& b) {
         audioTone(b, 0, 0.12, 500, 1300, AUDIO_SINE, 0.7, {0.003, 0.05, 0.02});
         audioBell(b, 0.05, 2100, 0.2, 0.08);
         audioReverb(b, 0.2, 0.6);
       }},
      {"portal_out", 0.9,
       [](audioBuffer& b) {
         // Two falling glides with different vibrato rates (14 and 9 Hz) and a narrow band of
         // noise sweeping down from 4000 to 700 Hz.
         audioTone(b, 0, 0.6, 1400, 300, AUDIO_SINE, 0.45, {0.02, 0.3, 0.1}, 14, 0.06);
         audioTone(b, 0, 0.6, 2100, 450, AUDIO_TRIANGLE, 0.15, {0.02, 0.25, 0.1}, 9, 0.04);
         audioNoise(b, 0, 0.5, 0.25, {0.05, 0.2, 0.1}, 1, 4000, 700, 4.0);
         audioReverb(b, 0.35, 0.75);
       }},
      {"gate_close", 0.5,
       [](audioBuffer& b) {
         audioThump(b, 0, 90, 0.8, 0.25);
         audioBell(b, 0.005, 620, 0.25, 0.06, 0.9);
         audioBell(b, 0.005, 950, 0.15, 0.05, 0.9);
       }},
      {"pair_push", 0.4,
       [](audioBuffer& b) {
         // A band-passed noise swell rising from 600 to 1400 Hz, ended by a knock at 0.22 s.
         audioNoise(b, 0, 0.25, 0.6, {0.02, 0.1, 0.05}, 1, 600, 1400, 2.0);
         audioThump(b, 0.22, 110, 0.4, 0.1);
       }},
      {"pairvanish", 0.6,
       [](audioBuffer& b) {
         // Four blips 50 ms apart, each starting four semitones above the previous one and gliding
         // up five semitones.
         for (int i = 0; i < 4; i++)
           audioTone(b, i * 0.05, 0.1, audioMidi(79 + i * 4), audioMidi(84 + i * 4), AUDIO_SINE, 0.35, ENV_PERC);
         audioNoise(b, 0, 0.3, 0.2, {0.01, 0.08, 0.05}, 2, 5000, 9000, 0.7);
         audioReverb(b, 0.3, 0.6);
       }},
      {"roto_move", 0.4,
       [](audioBuffer& b) {
         // Five clicks 55 ms apart, each quieter (0.8 down to 0.4) and lower (2200 down to 1600
         // Hz).
         for (int i = 0; i < 5; i++) audioClick(b, i * 0.055, 0.8 - i * 0.1, 2200 - i * 150);
         audioTone(b, 0, 0.28, 180, 260, AUDIO_TRIANGLE, 0.15, {0.02, 0.2, 0.05});
       }},
      {"menu_forward", 0.25,
       [](audioBuffer& b) {
         // Two notes rising from MIDI 76 to 83; menu_back plays the same pair in reverse order.
         audioTone(b, 0, 0.06, audioMidi(76), audioMidi(76), AUDIO_TRIANGLE, 0.5, {0.002, 0.05, 0.01});
         audioTone(b, 0.05, 0.12, audioMidi(83), audioMidi(83), AUDIO_TRIANGLE, 0.5, {0.002, 0.06, 0.02});
       }},
      {"menu_back", 0.25,
       [](audioBuffer& b) {
         audioTone(b, 0, 0.06, audioMidi(83), audioMidi(83), AUDIO_TRIANGLE, 0.5, {0.002, 0.05, 0.01});
         audioTone(b, 0.05, 0.12, audioMidi(76), audioMidi(76), AUDIO_TRIANGLE, 0.5, {0.002, 0.06, 0.02});
       }},
      {"menu_reject", 0.35,
       [](audioBuffer& b) {
         // A soft double buzz: mostly triangle, a little square for edge.
         audioTone(b, 0, 0.09, 196, 185, AUDIO_TRIANGLE, 0.5, {0.002, 0.2, 0.02});
         audioTone(b, 0, 0.09, 196, 185, AUDIO_SQUARE, 0.08, {0.002, 0.2, 0.02});
         audioTone(b, 0.11, 0.14, 175, 160, AUDIO_TRIANGLE, 0.5, {0.002, 0.2, 0.04});
         audioTone(b, 0.11, 0.14, 175, 160, AUDIO_SQUARE, 0.08, {0.002, 0.2, 0.04});
       }},
      {"retry", 0.5,
       [](audioBuffer& b) {
         // A falling triangle with a fast 30 Hz, 5 percent wobble.
         audioTone(b, 0, 0.32, 900, 220, AUDIO_TRIANGLE, 0.5, {0.005, 0.3, 0.05}, 30, 0.05);
         audioNoise(b, 0, 0.3, 0.2, {0.01, 0.1, 0.05}, 1, 3000, 600, 2.0);
       }},
      {"count_up", 0.08,
       [](audioBuffer& b) {
         // A single 50 ms sine blip at 1760 Hz.
         audioTone(b, 0, 0.05, 1760, 1760, AUDIO_SINE, 0.5, {0.001, 0.015, 0.005});
       }},
      {"hint_up", 0.9,
       [](audioBuffer& b) {
         audioChime(b, 0, {79, 83, 86, 91}, 0.06, 0.3, 0.2);
         audioNoise(b, 0, 0.5, 0.12, {0.1, 0.2, 0.15}, 1, 4000, 9000, 3.0);
         audioReverb(b, 0.4, 0.7);
       }},
      {"ice_smash1", 0.7, [](audioBuffer& b) { audioShatter(b, 0.7, 1.0); }},
      {"adaptive_spike", 0.5,
       [](audioBuffer& b) {
         // A narrow, high band of noise (q 5) with a bell and a short rising saw.
         audioNoise(b, 0, 0.2, 0.5, {0.001, 0.05, 0.02}, 1, 6000, 3500, 5.0);
         audioBell(b, 0, 1900, 0.3, 0.12, 0.8);
         audioTone(b, 0, 0.15, 300, 700, AUDIO_SAW, 0.12, {0.002, 0.05, 0.02});
       }},
      {"whoosh", 0.55,
       [](audioBuffer& b) { audioNoise(b, 0, 0.45, 0.8, {0.18, 0.15, 0.12}, 1, 400, 2500, 1.5); }},
      {"blocker_smash0", 0.6, [](audioBuffer& b) { audioCrumble(b, 0.8, 1.0); }},
      {"blocker_smash1", 0.6, [](audioBuffer& b) { audioCrumble(b, 0.8, 1.2); }},
      {"blocker_smash2", 0.6, [](audioBuffer& b) { audioCrumble(b, 0.8, 0.85); }},
      {"droplet_selection", 0.25,
       [](audioBuffer& b) {
         // A quick sine glide up from 700 to 1100 Hz.
         audioTone(b, 0, 0.08, 700, 1100, AUDIO_SINE, 0.6, {0.002, 0.03, 0.02});
       }},
      {"coins", 0.7,
       [](audioBuffer& b) {
         // Two bright bells, MIDI 83 then 88, 70 ms apart.
         audioBell(b, 0, audioMidi(83), 0.4, 0.12, 1.2);
         audioBell(b, 0.07, audioMidi(88), 0.45, 0.3, 1.2);
         audioReverb(b, 0.2, 0.5);
       }},
      {"tray_open", 0.4,
       [](audioBuffer& b) {
         // Noise and tone both sweep up here; tray_close sweeps the noise down instead and adds a
         // knock at 0.19 s, as the noise ends.
         audioNoise(b, 0, 0.25, 0.5, {0.03, 0.15, 0.08}, 1, 500, 2000, 1.2);
         audioTone(b, 0, 0.22, 200, 420, AUDIO_SINE, 0.2, {0.03, 0.15, 0.05});
       }},
      {"tray_close", 0.4,
       [](audioBuffer& b) {
         audioNoise(b, 0, 0.2, 0.5, {0.03, 0.12, 0.05}, 1, 2000, 500, 1.2);
         audioThump(b, 0.19, 150, 0.4, 0.08);
       }},
      {"ui_unlock", 0.9,
       [](audioBuffer& b) {
         // Two clicks 70 ms apart, then a two-note chime starting at 0.14 s.
         audioClick(b, 0, 0.8, 2500);
         audioClick(b, 0.07, 0.8, 1800);
         audioChime(b, 0.14, {84, 91}, 0.08, 0.4, 0.3);
         audioReverb(b, 0.3, 0.7);
       }},
      {"stage_summary", 1.8,
       [](audioBuffer& b) {
         // A C-major saw chord under a five-note rising chime.
         for (double n : {60.0, 64.0, 67.0, 72.0})
           audioTone(b, 0, 1.2, audioMidi(n), audioMidi(n), AUDIO_SAW, 0.08, {0.03, 0.6, 0.3});
         audioChime(b, 0.05, {72, 76, 79, 84, 88}, 0.08, 0.3, 0.4);
         audioReverb(b, 0.4, 0.8);
       }},
      {"shelf_summary", 1.2,
       [](audioBuffer& b) {
         audioBell(b, 0, audioMidi(79), 0.5, 0.5);
         audioBell(b, 0.12, audioMidi(86), 0.4, 0.5);
         audioReverb(b, 0.35, 0.75);
       }},
      {"jewel_collected", 1.0,
       [](audioBuffer& b) {
         audioChime(b, 0, {84, 88, 91, 96, 100}, 0.045, 0.3, 0.25);
         audioNoise(b, 0, 0.4, 0.1, {0.01, 0.15, 0.1}, 2, 7000, 9000, 0.7);
         audioReverb(b, 0.4, 0.7);
       }},
      {"clue_reveal", 1.2,
       [](audioBuffer& b) {
         // Two bells, MIDI 69 then 76, over a slow-attack sine an octave below the first.
         audioBell(b, 0, audioMidi(69), 0.35, 0.5, 0.6);
         audioBell(b, 0.2, audioMidi(76), 0.3, 0.6, 0.6);
         audioTone(b, 0, 1.0, audioMidi(57), audioMidi(57), AUDIO_SINE, 0.15, {0.2, 0.5, 0.3});
         audioReverb(b, 0.45, 0.8);
       }},
      {"menu_updown", 0.08,
       [](audioBuffer& b) { audioTone(b, 0, 0.04, 1320, 1250, AUDIO_TRIANGLE, 0.5, {0.001, 0.012, 0.005}); }},
      {"achievement_unlocked", 1.5,
       [](audioBuffer& b) {
         // A three-note chime, then a bell and a quiet square chord entering together at 0.3 s.
         audioChime(b, 0, {67, 72, 76}, 0.1, 0.4, 0.25);
         audioBell(b, 0.3, audioMidi(79), 0.5, 0.6);
         for (double n : {55.0, 64.0, 72.0})
           audioTone(b, 0.3, 0.9, audioMidi(n), audioMidi(n), AUDIO_SQUARE, 0.05, {0.02, 0.4, 0.2});
         audioReverb(b, 0.35, 0.75);
       }},
      {"dust_press", 0.25,
       [](audioBuffer& b) { audioNoise(b, 0, 0.15, 0.5, {0.01, 0.05, 0.03}, 1, 1500, 900, 1.0); }},
      {"dust_drag", 0.5,
       [](audioBuffer& b) {
         // Four overlapping 140 ms strokes, 100 ms apart, each starting 200 Hz higher (2200 to
         // 2800 Hz) and falling to 1500 Hz.
         for (int i = 0; i < 4; i++)
           audioNoise(b, i * 0.1, 0.14, 0.35, {0.04, 0.08, 0.04}, 1, 2200 + i * 200, 1500, 1.2);
       }},
      {"dust_reveal", 1.0,
       [](audioBuffer& b) {
         audioNoise(b, 0, 0.6, 0.2, {0.05, 0.3, 0.2}, 1, 3000, 8000, 2.0);
         audioChime(b, 0.05, {86, 91, 95}, 0.07, 0.25, 0.3);
         audioReverb(b, 0.4, 0.7);
       }},
      {"dust_reveal_lite", 0.6,
       [](audioBuffer& b) {
         audioNoise(b, 0, 0.3, 0.15, {0.02, 0.12, 0.1}, 1, 3000, 7000, 2.0);
         audioBell(b, 0.02, audioMidi(91), 0.25, 0.15);
         audioReverb(b, 0.3, 0.6);
       }},
      {"whoosh_zoom", 1.0,
       [](audioBuffer& b) {
         // Slow 0.35 s attacks on both parts make the sound swell in rather than strike.
         audioNoise(b, 0, 0.8, 0.7, {0.35, 0.25, 0.25}, 1, 250, 3000, 2.0);
         audioTone(b, 0, 0.8, 90, 240, AUDIO_SINE, 0.3, {0.35, 0.3, 0.25});
       }},
      {"conveyor_move", 0.5,
       [](audioBuffer& b) {
         // A 95 Hz saw hum with an 18 Hz, 3 percent wobble; tau 1.0 keeps it nearly level. Six
         // clicks 65 ms apart sit on top.
         audioTone(b, 0, 0.4, 95, 95, AUDIO_SAW, 0.15, {0.03, 1.0, 0.08}, 18, 0.03);
         for (int i = 0; i < 6; i++) audioClick(b, 0.02 + i * 0.065, 0.35, 1400);
       }},
      {"jubix_clear", 0.9,
       [](audioBuffer& b) {
         for (int i = 0; i < 3; i++) {
           // Three blips 80 ms apart, each gliding up an octave and starting five semitones above
           // the last, each with a noise tick.
           audioTone(b, i * 0.08, 0.09, audioMidi(72 + i * 5), audioMidi(84 + i * 5), AUDIO_SINE, 0.45, ENV_PERC);
           audioNoise(b, i * 0.08, 0.05, 0.2, {0.001, 0.015, 0.01}, 2, 4000, 4000, 0.7);
         }
         audioBell(b, 0.24, audioMidi(96), 0.3, 0.25);
         audioReverb(b, 0.3, 0.65);
       }},
  };
  return effects;
}

// Tables list a few rows this edition never loads; effects for them are made
// only when a recipe exists, since the game tolerates a missing sound.
static const audioEffect* audioFindEffect(const char* name) {
  // Linear search by exact name; the first match wins, and nullptr means no recipe exists.
  for (const audioEffect& e : audioEffects()) {
    if (strcmp(e.name, name) == 0) return &e;
  }
  return nullptr;
}

// Loud rows (table volume above 1) are mixed quieter so the table's factor
// lands them near the others instead of clipping.
static double audioEffectPeak(float tableVolume) {
  // Tables volumes up to 1.5 keep the full 0.85 peak; above that the peak shrinks in proportion,
  // so a volume of 3 gives 0.425. Volumes below 0.1 count as 0.1, avoiding a division by zero.
  return 0.85 * std::min(1.0, 1.5 / std::max(0.1f, tableVolume));
}

// ---------------------------------------------------------------------------
// Music

struct audioSong {
  const char* name;
  double bpm;
  int root;              // MIDI note of the key's tonic
  int scale[7];          // semitones of the mode
  int chords[8];         // scale degree of each bar's chord
  audioWave padWave;
  double padCutoff;
  int arpStyle;          // 0 pluck, 1 bell, 2 soft sine
  uint32_t seed;
};

// Each name must equal a track name in g_musicTracks, or assetsWriteAudio fails for that track.
static const audioSong AUDIO_SONGS[] = {
    // Title and first stages: bright, open major.
    {"music2", 72, 60, {0, 2, 4, 5, 7, 9, 11}, {0, 4, 5, 3, 0, 4, 3, 4}, AUDIO_SAW, 1100, 0, 11},
    // A calm minor with a marimba-like pluck.
    {"music4", 66, 57, {0, 2, 3, 5, 7, 8, 10}, {0, 5, 2, 6, 0, 5, 3, 4}, AUDIO_TRIANGLE, 1600, 2, 23},
    // A music-box figure over Dorian chords.
    {"music9", 80, 62, {0, 2, 3, 5, 7, 9, 10}, {0, 3, 0, 6, 0, 3, 4, 6}, AUDIO_SAW, 900, 1, 37},
    // Floating Lydian pads, slowest of the four.
    {"music10", 60, 63, {0, 2, 4, 6, 7, 9, 11}, {0, 1, 0, 5, 3, 1, 4, 0}, AUDIO_TRIANGLE, 1300, 1, 41},
};

static int audioScaleNote(const audioSong& song, int degree) {
  // Floor division, so negative degrees wrap into the octave below: degree -1 gives octave -1 and
  // step 6. Example: degree 9 with root 60 in major gives 60 + 12 + 4 = 76.
  int oct = (int)floor(degree / 7.0);
  int d = degree - oct * 7;
  return song.root + oct * 12 + song.scale[d];
}

static void audioPad(audioBuffer& b, double t0, double dur, double freq, audioWave w, double cutoff, double amp) {
  long start = lround(t0 * b.rate), n = lround(dur * b.rate);
  audioSvf f;
  f.set(cutoff, 0.7, b.rate);
  // Three oscillators detuned by +/-0.4 percent, with staggered start phases, beat slowly against
  // each other to thicken the pad.
  double p1 = 0, p2 = 0.37, p3 = 0.71;
  // 0.9 s attack and release with a decay so slow the level effectively holds; the release is
  // capped at half the note's length.
  audioEnv env = {0.9, 1e9, 0.9};
  for (long i = 0; i < n; i++) {
    double t = (double)i / b.rate;
    double d1 = freq / b.rate, d2 = freq * 1.004 / b.rate, d3 = freq * 0.996 / b.rate;
    double x = audioOsc(w, p1, d1) + audioOsc(w, p2, d2) + audioOsc(w, p3, d3);
    p1 += d1;
    p2 += d2;
    p3 += d3;
    p1 -= floor(p1);
    p2 -= floor(p2);
    p3 -= floor(p3);
    b.add(start + i, amp * audioEnvAt(env, t, dur) * f.run(x, 0));
  }
}

static bool audioWriteSong(const std::string& assetsDir, const audioSong& song) {
  // Eight bars of four beats per loop. Example: 72 bpm gives a 0.833 s beat, a 3.33 s bar and a
  // 26.7 s loop, 588000 samples at 22050 Hz.
  const int bars = 8, beatsPerBar = 4;
  double beat = 60.0 / song.bpm, bar = beat * beatsPerBar;
  // A wrapping buffer, so the pad, reverb and melody tails that pass the end continue at the
  // start.
  audioBuffer b(AUDIO_MUSIC_RATE, bars * bar, song.seed * 2654435761u, true);
  audioRng melodyRng(song.seed);
  int lastMelody = 7 + 2;  // a scale degree near the middle of the lead's range
  for (int i = 0; i < bars; i++) {
    double t = i * bar;
    int deg = song.chords[i];
    // A triad built by stacking scale thirds (degrees d, d+2, d+4), so its quality follows the
    // mode.
    int triad[3] = {audioScaleNote(song, deg), audioScaleNote(song, deg + 2), audioScaleNote(song, deg + 4)};
    // Pad: the triad around middle C, held a little past the bar so chords overlap.
    for (int k = 0; k < 3; k++) {
      int note = triad[k];
      while (note > 67) note -= 12;
      while (note < 55) note += 12;
      // Each pad note is folded into MIDI 55..67 and lasts a bar plus a beat, so each chord
      // overlaps the next.
      audioPad(b, t, bar + beat, audioMidi(note), song.padWave, song.padCutoff, 0.05);
    }
    // Bass on beats one and three.
    int bass = triad[0];
    while (bass > 47) bass -= 12;
    // The bass root is folded to MIDI 47 or below; beat three plays the fifth (+7 semitones),
    // shorter and quieter.
    audioTone(b, t, bar * 0.6, audioMidi(bass), audioMidi(bass), AUDIO_SINE, 0.3, {0.02, 0.9, 0.2});
    audioTone(b, t + 2 * beat, bar * 0.45, audioMidi(bass + 7), audioMidi(bass + 7), AUDIO_SINE, 0.18,
              {0.02, 0.6, 0.2});
    // Arpeggio in eighths through the chord an octave up.
    static const int pattern[8] = {0, 1, 2, 1, 3, 2, 1, 2};
    for (int e = 0; e < 8; e++) {
      // The pattern is rotated by the bar index so each bar starts on a different chord tone; p =
      // 3 means the root an octave up. Everything then moves up an octave and is folded to MIDI 84
      // or below.
      int p = pattern[(e + i) % 8];
      int note = (p == 3 ? triad[0] + 12 : triad[p]) + 12;
      while (note > 84) note -= 12;
      double te = t + e * beat * 0.5;
      // On-beat eighths are louder than off-beat ones; arpStyle then picks pluck, bell or sine.
      double amp = (e % 2 == 0) ? 0.13 : 0.09;
      if (song.arpStyle == 0) audioPluck(b, te, audioMidi(note), amp * 1.3, beat * 1.5, 0.6);
      else if (song.arpStyle == 1) audioBell(b, te, audioMidi(note), amp * 0.8, 0.35, 0.5);
      else audioTone(b, te, beat * 1.2, audioMidi(note), audioMidi(note), AUDIO_SINE, amp, {0.005, 0.25, 0.1});
    }
    // Melody: a few long notes per bar moving by small steps, landing on
    // chord tones on strong beats.
    double pos = 0;
    while (pos < beatsPerBar) {
      // Notes last one beat with 60 percent chance, otherwise two, cut at the bar's end; a quarter
      // of them are rests that still advance the position.
      double len = (melodyRng.uniform() < 0.6) ? 1.0 : 2.0;
      if (pos + len > beatsPerBar) len = beatsPerBar - pos;
      bool rest = melodyRng.uniform() < 0.25;
      if (!rest) {
        // uniform() * 5 lies in [0, 5), so the step is -2..2 scale degrees.
        int step = (int)(melodyRng.uniform() * 5) - 2;
        int target = lastMelody + step;
        // On the bar's first beat the target snaps to the nearest chord-tone degree within two
        // octaves either way; ties keep the first found. Example: chord degree 4, target 9:
        // candidates 8 (distance 1), 11 and 13, so 8 wins.
        if (pos == 0) {
          // Nearest chord tone to where the line is.
          int best = target, bestDist = 99;
          for (int c = 0; c < 3; c++) {
            for (int o = -14; o <= 14; o += 7) {
              int d = deg + c * 2 + o;
              if (abs(d - target) < bestDist) {
                bestDist = abs(d - target);
                best = d;
              }
            }
          }
          target = best;
        }
        // Degrees are clamped to 5..13 and the line continues from the clamped value; the note
        // sounds an octave above the scale note.
        target = std::max(5, std::min(13, target));
        lastMelody = target;
        int note = audioScaleNote(song, target) + 12;
        // Each note overlaps the next by 0.15 s and decays slowly enough (tau 1.5 times its
        // length) to sound held, with a light 5 Hz vibrato.
        audioTone(b, t + pos * beat, len * beat + 0.15, audioMidi(note), audioMidi(note), AUDIO_TRIANGLE, 0.14,
                  {0.04, len * beat * 1.5, 0.15}, 5.0, 0.004);
      }
      pos += len;
    }
  }
  // Reverb runs after every note has been placed so its two passes see the whole loop; the peak is
  // then normalised to 0.8 with no trimming.
  audioReverb(b, 0.45, 0.82);
  audioFinish(b, 0.8);
  std::string path = assetsDir + "/audio/" + song.name + ".ogg";
  // The serial comes from the song's name, so each track gets the same stream serial on every run.
  return audioWriteOgg(path, b, AUDIO_MUSIC_QUALITY, audioHash(song.name));
}

// ---------------------------------------------------------------------------

bool assetsWriteAudio(const std::string& assetsDir) {
  // A sound belongs to this edition when its pack mask has this bit.
  const int packBit = g_contentPacks[AUDIO_EDITION_PACK].contentBit;

  // Every effect the loading stage preloads for this edition's pack.
  for (int i = 0; i < KELVO_NUM_SOUNDS; i++) {
    const kelvoSoundDef& def = g_soundDefs[i];
    // A sound the edition loads must have a recipe or the run fails; rows not loaded are skipped.
    // Any row with a recipe is written whether loaded or not.
    bool loaded = (def.packMask & packBit) && (def.flags & KELVO_SOUND_EFFECT);
    const audioEffect* recipe = audioFindEffect(def.name);
    if (!recipe) {
      if (loaded) {
        fprintf(stderr, "kelvo-assets: no sound recipe for %s\n", def.name);
        return false;
      }
      continue;
    }
    // The noise seed comes from the sound's name, so the file is identical on every run.
    audioBuffer b(AUDIO_EFFECT_RATE, recipe->seconds, audioHash(def.name));
    recipe->make(b);
    audioFinish(b, audioEffectPeak(def.volume));
    // An empty subfolder puts the file directly in audio/.
    std::string folder = def.subfolder[0] ? std::string("/audio/") + def.subfolder : std::string("/audio");
    if (!audioWriteOgg(assetsDir + folder + "/" + def.name + ".ogg", b, AUDIO_EFFECT_QUALITY, audioHash(def.name)))
      return false;
  }

  // Every music row a stage of this edition's pack selects.
  std::set<int> tracks;
  const kelvoContentPack& pack = g_contentPacks[AUDIO_EDITION_PACK];
  // Walks the pack's tiers from first to last; a negative first tier means no stages are visited.
  // The set removes duplicates and keeps tracks in ascending order.
  for (int tier = pack.firstTier; tier >= 0 && tier <= pack.lastTier; tier++) {
    const kelvoTierInfo& info = g_tiers[tier];
    for (int k = 0; k < info.numStages; k++) {
      // A negative musicTrack means the stage sets no music of its own.
      int track = g_stages[info.stages[k]].musicTrack;
      if (track >= 0) tracks.insert(track);
    }
  }
  // Track 0 is always written, whatever the stages select.
  tracks.insert(0);  // the title music
  for (int track : tracks) {
    const char* name = g_musicTracks[track].name;
    const audioSong* song = nullptr;
    // No break, so if two songs shared a name the last would win.
    for (const audioSong& s : AUDIO_SONGS) {
      if (strcmp(s.name, name) == 0) song = &s;
    }
    // A missing recipe stops the run; files written before it are left in place.
    if (!song) {
      fprintf(stderr, "kelvo-assets: no music recipe for %s\n", name);
      return false;
    }
    if (!audioWriteSong(assetsDir, *song)) return false;
  }
  return true;
}
