#include "util/vector.h"

#include <cmath>

#include "base/debug.h"

// Reports of a zero-length normalisation name this fixed place, whatever path the
// build compiled the file from, so they read the same on every platform.
#define VECTOR_ASSERT_FILE       "engine\\code\\util\\vector"
#define VECTOR_ASSERT_LINE_VEC2  162
#define VECTOR_ASSERT_LINE_VEC3  338
#define VECTOR_NORMALISE_MIN_VEC2 1e-7f
#define VECTOR_NORMALISE_MIN_VEC3 1e-5f

// The Windows C library's linear congruential generator.
#define VECTOR_RANDOM_MUL   214013u
#define VECTOR_RANDOM_ADD   2531011u
#define VECTOR_RANDOM_START 1u

float g_sinTable[VECTOR_SIN_TABLE_SIZE];

struct vectorState {
  unsigned int randomState;
};

static vectorState s_vector = {VECTOR_RANDOM_START};

// ---------------------------------------------------------------------------
// Sine table
// ---------------------------------------------------------------------------

void initSinTable() {
  for (int i = 0; i < VECTOR_SIN_TABLE_SIZE; i++) {
    float turn = (float)i / (float)VECTOR_SIN_TABLE_SIZE;
    float angle = turn * 6.2831855f;
    g_sinTable[i] = (float)sin((double)angle);
  }
}

// Truncated towards zero, so small negative steps land on entry 0. Angles from
// long-running timers can outgrow an int; they are brought back by whole turns
// first, since converting an out-of-range float to int is undefined.
static int sinTableStep(float angle) {
  float steps = angle * VECTOR_SIN_STEPS_PER_RADIAN + 0.5f;
  if (!(steps > -2147483520.0f && steps < 2147483520.0f)) {
    if (std::isnan(steps)) return 0;
    if (std::isinf(steps)) return 0;
    steps = fmodf(steps, (float)VECTOR_SIN_TABLE_SIZE);
  }
  return (int)steps;
}

float fastSin(float angle) { return g_sinTable[sinTableStep(angle) & VECTOR_SIN_TABLE_MASK]; }

float fastCos(float angle) {
  return g_sinTable[(sinTableStep(angle) + VECTOR_SIN_TABLE_SIZE / 4) & VECTOR_SIN_TABLE_MASK];
}

// ---------------------------------------------------------------------------
// Scalars
// ---------------------------------------------------------------------------

float clampf(float value, float lo, float hi) {
  float v = value < hi ? value : hi;
  return lo > v ? lo : v;
}

float wrapf(float value, float lo, float hi) {
  float period = hi - lo;
  // An empty range has no period to wrap by; lo is its only point.
  if (period == 0.0f) return lo;
  return value - floorf((value - lo) / period) * period;
}

float sqrtSafe(float x) { return x > 0.0f ? sqrtf(x) : x; }

int engineRandom() {
  s_vector.randomState = s_vector.randomState * VECTOR_RANDOM_MUL + VECTOR_RANDOM_ADD;
  return (int)((s_vector.randomState >> 16) & 0x7fffu);
}

float random01() { return (float)engineRandom() * (1.0f / (float)ENGINE_RANDOM_MAX); }

void engineRandomReset() { s_vector.randomState = VECTOR_RANDOM_START; }

bool checkPowerOfTwo(int n) { return (n & (n - 1)) == 0; }

// Integer doubling rather than logarithms: float logs round up past exact powers
// for sizes above 2^21 and give half the size needed.
int getNextPowerOfTwo(int n) {
  int p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

// ---------------------------------------------------------------------------
// Vectors
// ---------------------------------------------------------------------------

vec2 vec2normalise(const vec2& a) {
  float length = vec2length(a);
  if (!(length > VECTOR_NORMALISE_MIN_VEC2)) {
    engineAssertFailed("0", engineFormat("vector with zero length %f %f\n", a.x, a.y), VECTOR_ASSERT_FILE,
                       VECTOR_ASSERT_LINE_VEC2, __func__);
  }
  return a * (1.0f / length);
}

vec3 vec3normalise(const vec3& a) {
  float length = vec3length(a);
  if (!(length > VECTOR_NORMALISE_MIN_VEC3)) {
    engineAssertFailed("0", engineFormat("vector with zero length %f %f %f\n", a.x, a.y, a.z), VECTOR_ASSERT_FILE,
                       VECTOR_ASSERT_LINE_VEC3, __func__);
  }
  return a * (1.0f / length);
}

// ---------------------------------------------------------------------------
// Rectangles
// ---------------------------------------------------------------------------

void rectSubRectWithTexRect(vec4* outRect, vec4* outTexRect, const vec4& rect, const vec4& texRect, const vec4& f) {
  *outRect = rectSubRect(rect, f);
  *outTexRect = rectSubRect(texRect, f);
}

bool rectTrimWithTexRect(vec4* outRect, vec4* outTexRect, const vec4& rect, const vec4& texRect, const vec4& clip) {
  if (clip.x > rect.z || rect.x > clip.z || clip.y > rect.w || rect.y > clip.w) return false;

  vec4 r = rect;
  vec4 t = texRect;
  // Fractions are taken from the unclipped rectangle and applied to the unclipped
  // texture rectangle, so each edge moves independently of the others.
  if (clip.x > rect.x) {
    r.x = clip.x;
    t.x = rectLerpX(texRect, (clip.x - rect.x) / rectWidth(rect));
  }
  if (clip.y > rect.y) {
    r.y = clip.y;
    t.y = rectLerpY(texRect, (clip.y - rect.y) / rectHeight(rect));
  }
  if (rect.z > clip.z) {
    r.z = clip.z;
    t.z = rectLerpX(texRect, (clip.z - rect.x) / rectWidth(rect));
  }
  if (rect.w > clip.w) {
    r.w = clip.w;
    t.w = rectLerpY(texRect, (clip.w - rect.y) / rectHeight(rect));
  }
  *outRect = r;
  *outTexRect = t;
  return true;
}
