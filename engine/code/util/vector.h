// Vector, rectangle and scalar maths: the small value types the whole program
// computes with, the table-driven sine, the engine's random numbers and the
// shared colour constants.
#pragma once

// ---------------------------------------------------------------------------
// Value types
// ---------------------------------------------------------------------------

struct vec2 {
  float x, y;

  constexpr vec2() : x(0.0f), y(0.0f) {}
  constexpr vec2(float x_, float y_) : x(x_), y(y_) {}

  void set(float x_, float y_) {
    x = x_;
    y = y_;
  }
  float lengthSq() const { return x * x + y * y; }

  vec2& operator+=(const vec2& b) {
    x += b.x;
    y += b.y;
    return *this;
  }
  vec2& operator-=(const vec2& b) {
    x -= b.x;
    y -= b.y;
    return *this;
  }
  vec2& operator*=(float s) {
    x *= s;
    y *= s;
    return *this;
  }
};

inline vec2 operator+(const vec2& a, const vec2& b) { return vec2(a.x + b.x, a.y + b.y); }
inline vec2 operator-(const vec2& a, const vec2& b) { return vec2(a.x - b.x, a.y - b.y); }
inline vec2 operator-(const vec2& a) { return vec2(-a.x, -a.y); }
inline vec2 operator*(const vec2& a, float s) { return vec2(a.x * s, a.y * s); }
inline vec2 operator*(float s, const vec2& a) { return vec2(a.x * s, a.y * s); }
// Component-wise: scales a size by per-axis factors.
inline vec2 operator*(const vec2& a, const vec2& b) { return vec2(a.x * b.x, a.y * b.y); }

struct vec3 {
  float x, y, z;

  constexpr vec3() : x(0.0f), y(0.0f), z(0.0f) {}
  constexpr vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  void set(float x_, float y_, float z_) {
    x = x_;
    y = y_;
    z = z_;
  }
  float lengthSq() const { return x * x + y * y + z * z; }

  vec3& operator+=(const vec3& b) {
    x += b.x;
    y += b.y;
    z += b.z;
    return *this;
  }
  vec3& operator-=(const vec3& b) {
    x -= b.x;
    y -= b.y;
    z -= b.z;
    return *this;
  }
  vec3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
};

inline vec3 operator+(const vec3& a, const vec3& b) { return vec3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline vec3 operator-(const vec3& a, const vec3& b) { return vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline vec3 operator-(const vec3& a) { return vec3(-a.x, -a.y, -a.z); }
inline vec3 operator*(const vec3& a, float s) { return vec3(a.x * s, a.y * s, a.z * s); }
inline vec3 operator*(float s, const vec3& a) { return vec3(a.x * s, a.y * s, a.z * s); }

// A colour (r, g, b, a in 0..1), a rectangle (x0, y0, x1, y1: left, top, right,
// bottom, y growing downwards) or a texture rectangle.
struct vec4 {
  float x, y, z, w;

  constexpr vec4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
  constexpr vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  void set(float x_, float y_, float z_, float w_) {
    x = x_;
    y = y_;
    z = z_;
    w = w_;
  }

  vec4& operator+=(const vec4& b) {
    x += b.x;
    y += b.y;
    z += b.z;
    w += b.w;
    return *this;
  }
  // Component-wise: tints a colour.
  vec4& operator*=(const vec4& b) {
    x *= b.x;
    y *= b.y;
    z *= b.z;
    w *= b.w;
    return *this;
  }
};

inline vec4 operator+(const vec4& a, const vec4& b) { return vec4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline vec4 operator-(const vec4& a, const vec4& b) { return vec4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline vec4 operator*(const vec4& a, const vec4& b) { return vec4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w); }

// ---------------------------------------------------------------------------
// Shared colours (internal linkage: every including file has its own copy)
// ---------------------------------------------------------------------------

static constexpr vec4 COLOUR_BLACK(0.0f, 0.0f, 0.0f, 1.0f);
static constexpr vec4 COLOUR_WHITE(1.0f, 1.0f, 1.0f, 1.0f);
static constexpr vec4 COLOUR_BEIGE(0.75f, 0.67f, 0.61f, 1.0f);
static constexpr vec4 COLOUR_GOLD(0.95f, 0.8f, 0.47f, 1.0f);
static constexpr vec4 COLOUR_PLAIN(1.0f, 1.0f, 1.0f, 1.0f);

// ---------------------------------------------------------------------------
// Scalars
// ---------------------------------------------------------------------------

#define VECTOR_SIN_TABLE_SIZE 2048
#define VECTOR_SIN_TABLE_MASK (VECTOR_SIN_TABLE_SIZE - 1)
// Table steps per radian: 2048 / 2 pi.
#define VECTOR_SIN_STEPS_PER_RADIAN 325.9493f

// The sine over one full turn; filled once by initSinTable before any reader.
extern float g_sinTable[VECTOR_SIN_TABLE_SIZE];

void initSinTable();
// Table lookups without interpolation (steps of 2 pi / 2048).
float fastSin(float angle);
float fastCos(float angle);

float clampf(float value, float lo, float hi);
// The value brought into [lo, hi) by whole periods.
float wrapf(float value, float lo, float hi);
// The square root for x > 0; otherwise x itself.
float sqrtSafe(float x);

// The engine's one generator: the same sequence as the Windows C library's rand()
// (0 to 32767, starting state 1, never seeded), whatever the platform's RAND_MAX.
#define ENGINE_RANDOM_MAX 32767
int engineRandom();
// engineRandom() / 32767: 0 to 1, both ends included.
float random01();
// Back to the state of a fresh process, so tests can replay the fixed sequence.
void engineRandomReset();

bool checkPowerOfTwo(int n);
// The smallest power of two not below n (1 for n <= 1; at most 2^30).
int getNextPowerOfTwo(int n);

// ---------------------------------------------------------------------------
// vec2, vec3 and vec4 functions
// ---------------------------------------------------------------------------

inline float vec2lengthSq(const vec2& a) { return a.x * a.x + a.y * a.y; }
inline float vec2length(const vec2& a) { return sqrtSafe(vec2lengthSq(a)); }
inline float vec2distanceSq(const vec2& a, const vec2& b) { return vec2lengthSq(b - a); }
// A length of 1e-7 or less is a programming error and stops the program.
vec2 vec2normalise(const vec2& a);
inline vec2 vec2lerp(const vec2& a, const vec2& b, float t) { return a + (b - a) * t; }

inline float vec3lengthSq(const vec3& a) { return a.x * a.x + a.y * a.y + a.z * a.z; }
inline float vec3length(const vec3& a) { return sqrtSafe(vec3lengthSq(a)); }
// A length of 1e-5 or less is a programming error and stops the program.
vec3 vec3normalise(const vec3& a);
inline vec3 vec3lerp(const vec3& a, const vec3& b, float t) { return a + (b - a) * t; }

inline vec4 vec4scale(const vec4& a, float s) { return vec4(a.x * s, a.y * s, a.z * s, a.w * s); }
inline vec4 vec4lerp(const vec4& a, const vec4& b, float t) {
  return vec4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
}
inline vec4 vec4min(const vec4& a, const vec4& b) {
  return vec4(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z, a.w < b.w ? a.w : b.w);
}
inline vec4 colourWithAlpha(const vec4& colour, float f) { return vec4(colour.x, colour.y, colour.z, colour.w * f); }

// ---------------------------------------------------------------------------
// Rectangles (vec4 as x0, y0, x1, y1)
// ---------------------------------------------------------------------------

inline float rectWidth(const vec4& r) { return r.z - r.x; }
inline float rectHeight(const vec4& r) { return r.w - r.y; }
inline float rectLerpX(const vec4& r, float t) { return r.x + rectWidth(r) * t; }
inline float rectLerpY(const vec4& r, float t) { return r.y + rectHeight(r) * t; }
inline float rectCentreX(const vec4& r) { return rectLerpX(r, 0.5f); }
inline float rectCentreY(const vec4& r) { return rectLerpY(r, 0.5f); }
inline vec2 rectCentre(const vec4& r) { return vec2(rectCentreX(r), rectCentreY(r)); }
inline vec2 rectSize(const vec4& r) { return vec2(rectWidth(r), rectHeight(r)); }
inline vec2 rectPointAt(const vec4& r, const vec2& f) { return vec2(rectLerpX(r, f.x), rectLerpY(r, f.y)); }
inline vec2 rectPointAtFractions(const vec4& r, float fx, float fy) { return vec2(rectLerpX(r, fx), rectLerpY(r, fy)); }
// The part of r between the fractions f (x0, y0, x1, y1 of the unit square).
inline vec4 rectSubRect(const vec4& r, const vec4& f) {
  return vec4(rectLerpX(r, f.x), rectLerpY(r, f.y), rectLerpX(r, f.z), rectLerpY(r, f.w));
}
inline vec4 rectFromCentreSize(const vec2& c, const vec2& s) {
  return vec4(c.x - s.x / 2.0f, c.y - s.y / 2.0f, c.x + s.x / 2.0f, c.y + s.y / 2.0f);
}
inline vec4 rectFromCentreRadius(const vec2& c, float side) {
  return vec4(c.x - side / 2.0f, c.y - side / 2.0f, c.x + side / 2.0f, c.y + side / 2.0f);
}
// The same fractions f of the rectangle and of its texture rectangle.
void rectSubRectWithTexRect(vec4* outRect, vec4* outTexRect, const vec4& rect, const vec4& texRect, const vec4& f);
// Clips a textured rectangle to clip, moving the texture coordinates in proportion.
// False (outputs untouched) when nothing is left; touching edges still overlap.
bool rectTrimWithTexRect(vec4* outRect, vec4* outTexRect, const vec4& rect, const vec4& texRect, const vec4& clip);
