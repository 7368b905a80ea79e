/*
 * Column-major 4x4 matrices: element (row, col) is m[4*col+row], and the translation is m[12..14].
 * rotate, scale and translate post-multiply, so each new transform acts on points before the ones
 * already in the matrix. The set functions overwrite the matrix instead. Angles are in degrees and
 * converted to radians before sine and cosine.
 */
#include "util/matrix.h"

#include <cmath>
#include <cstring>

#define MATRIX_PI 3.1415927f

// The degrees-to-radians step stays in float; sine and cosine are taken in double.
static float matrixRadians(float degrees) { return degrees * MATRIX_PI / 180.0f; }

// In column-major order; the layout is symmetric, so it reads the same either way.
static const float s_matrixIdentity[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                           0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

// ---------------------------------------------------------------------------
// Construction and products
// ---------------------------------------------------------------------------

matrix4::matrix4() { setIdentity(); }

void matrix4::setIdentity() { memcpy(m, s_matrixIdentity, sizeof(m)); }

// Column c of the result is a applied to column c of b, so the product applies b first. For
// example, a translation times a scale scales points and then moves them.
matrix4 operator*(const matrix4& a, const matrix4& b) {
  matrix4 out;
  for (int c = 0; c < 4; c++) {
    for (int r = 0; r < 4; r++) {
      out.m[4 * c + r] = a.m[r] * b.m[4 * c] + a.m[4 + r] * b.m[4 * c + 1] + a.m[8 + r] * b.m[4 * c + 2] +
                         a.m[12 + r] * b.m[4 * c + 3];
    }
  }
  return out;
}

// Through a temporary, so m *= m works.
matrix4& matrix4::operator*=(const matrix4& b) {
  *this = *this * b;
  return *this;
}

// Element (row, col) of the result is element (col, row) of m.
matrix4 matrix4Transpose(const matrix4& m) {
  matrix4 out;
  for (int c = 0; c < 4; c++) {
    for (int r = 0; r < 4; r++) out.m[4 * c + r] = m.m[4 * r + c];
  }
  return out;
}

// Gauss-Jordan elimination by column operations: reducing T (m's elements by row
// and column) to the identity turns R into the inverse. R is then written out row
// by row, which the column-major reader sees as the inverse's transpose.
matrix4 matrix4InverseTranspose(const matrix4& m) {
  float t[4][4];
  float r[4][4];
  for (int row = 0; row < 4; row++) {
    for (int col = 0; col < 4; col++) {
      t[row][col] = m.m[4 * col + row];
      r[row][col] = row == col ? 1.0f : 0.0f;
    }
  }

  // Pivots come from row p, columns p onward, choosing the entry of largest magnitude; the column
  // swap is mirrored in r.
  for (int p = 0; p < 4; p++) {
    int best = p;
    float bestAbs = fabsf(t[p][p]);
    for (int col = p + 1; col < 4; col++) {
      if (fabsf(t[p][col]) > bestAbs) {
        best = col;
        bestAbs = fabsf(t[p][col]);
      }
    }
    // A zero pivot row means the matrix is singular, and the identity is returned.
    if (bestAbs == 0.0f) return matrix4();

    if (best != p) {
      for (int row = 0; row < 4; row++) {
        float tmp = t[row][p];
        t[row][p] = t[row][best];
        t[row][best] = tmp;
        tmp = r[row][p];
        r[row][p] = r[row][best];
        r[row][best] = tmp;
      }
    }

    float pivot = t[p][p];
    for (int row = 0; row < 4; row++) {
      t[row][p] /= pivot;
      r[row][p] /= pivot;
    }

    // Subtracts multiples of the pivot column so row p has zeros everywhere but the pivot.
    for (int g = 0; g < 4; g++) {
      if (g == p) continue;
      float f = t[p][g];
      for (int row = 0; row < 4; row++) {
        t[row][g] -= t[row][p] * f;
        r[row][g] -= r[row][p] * f;
      }
    }
  }

  matrix4 out;
  for (int row = 0; row < 4; row++) {
    for (int col = 0; col < 4; col++) out.m[4 * row + col] = r[row][col];
  }
  return out;
}

// The bottom row is ignored and w is taken as 1, so there is no perspective divide.
vec3 matrix4::transformPoint(const vec3& p) const {
  return vec3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
              m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

// ---------------------------------------------------------------------------
// Post-multiplying transforms
// ---------------------------------------------------------------------------

// Columns a and b become (c a + s b) and (c b - s a): a rotation in their plane.
static void matrixRotateColumns(float* m, int a, int b, float s, float c) {
  for (int row = 0; row < 4; row++) {
    float va = m[4 * a + row];
    float vb = m[4 * b + row];
    m[4 * a + row] = c * va + s * vb;
    m[4 * b + row] = c * vb - s * va;
  }
}

void matrix4::rotate(float angle, float x, float y, float z) {
  float radians = matrixRadians(angle);

  // About a coordinate axis only two columns change.
  int axis = -1;
  float sign = 1.0f;
  // A negative axis flips the angle's sign. For example, rotate(90, 0, 0, 1) on the identity sends
  // column 0 to (0, 1, 0) and column 1 to (-1, 0, 0), so x maps onto y.
  if (y == 0.0f && z == 0.0f && x != 0.0f) {
    axis = 0;
    sign = x > 0.0f ? 1.0f : -1.0f;
  } else if (x == 0.0f && z == 0.0f && y != 0.0f) {
    axis = 1;
    sign = y > 0.0f ? 1.0f : -1.0f;
  } else if (x == 0.0f && y == 0.0f && z != 0.0f) {
    axis = 2;
    sign = z > 0.0f ? 1.0f : -1.0f;
  }
  if (axis >= 0) {
    double r = (double)(radians * sign);
    float s = (float)sin(r);
    float c = (float)cos(r);
    if (axis == 0) matrixRotateColumns(m, 1, 2, s, c);
    if (axis == 1) matrixRotateColumns(m, 2, 0, s, c);
    if (axis == 2) matrixRotateColumns(m, 0, 1, s, c);
    return;
  }

  // Scale by the largest component first so tiny axes do not underflow to zero
  // length when squared.
  float big = fmaxf(fabsf(x), fmaxf(fabsf(y), fabsf(z)));
  // A zero or NaN axis leaves the matrix unchanged.
  if (!(big > 0.0f)) return;
  x /= big;
  y /= big;
  z /= big;
  float length = sqrtf(x * x + y * y + z * z);
  x /= length;
  y /= length;
  z /= length;

  float s = (float)sin((double)radians);
  float c = (float)cos((double)radians);
  float t = 1.0f - c;
  matrix4 rot;
  // The axis-angle rotation matrix for the unit axis, filled column by column; its bottom row and
  // translation stay from the identity.
  rot.m[0] = x * x * t + c;
  rot.m[1] = x * y * t + z * s;
  rot.m[2] = x * z * t - y * s;
  rot.m[4] = x * y * t - z * s;
  rot.m[5] = y * y * t + c;
  rot.m[6] = y * z * t + x * s;
  rot.m[8] = x * z * t + y * s;
  rot.m[9] = y * z * t - x * s;
  rot.m[10] = z * z * t + c;
  *this *= rot;
}

// The columns for x, y and z are scaled, the translation column is not, so the scale applies in
// local space.
void matrix4::scale(float x, float y, float z) {
  for (int row = 0; row < 4; row++) {
    m[row] *= x;
    m[4 + row] *= y;
    m[8 + row] *= z;
  }
}

void matrix4::translate(float x, float y, float z) {
  // Adds the matrix applied to (x, y, z, 0). After scale(2, 2, 2), translate(1, 0, 0) moves the
  // translation by 2 along x.
  m[12] += m[0] * x + m[4] * y + m[8] * z;
  m[13] += m[1] * x + m[5] * y + m[9] * z;
  m[14] += m[2] * x + m[6] * y + m[10] * z;
}

// ---------------------------------------------------------------------------
// Overwriting set-ups
// ---------------------------------------------------------------------------

void matrix4::setOrtho(float left, float right, float bottom, float top, float nearZ, float farZ) {
  memset(m, 0, sizeof(m));
  // Maps left..right and bottom..top onto -1..1, and near..far onto -1..1 with z negated.
  m[0] = 2.0f / (right - left);
  m[5] = 2.0f / (top - bottom);
  m[10] = -2.0f / (farZ - nearZ);
  m[12] = -(right + left) / (right - left);
  m[13] = -(top + bottom) / (top - bottom);
  m[14] = -(farZ + nearZ) / (farZ - nearZ);
  m[15] = 1.0f;
}

void matrix4::setPerspective(float fieldOfView, float aspect, float nearZ, float farZ) {
  // f is the cotangent of half the field of view, measured vertically; 90 degrees gives f = 1.
  // m[11] = -1 puts -z into w, and m[15] stays 0.
  float f = (float)(1.0 / tan((double)(matrixRadians(fieldOfView) / 2.0f)));
  memset(m, 0, sizeof(m));
  m[0] = f / aspect;
  m[5] = f;
  m[10] = (farZ + nearZ) / (nearZ - farZ);
  m[11] = -1.0f;
  m[14] = 2.0f * farZ * nearZ / (nearZ - farZ);
}

static vec3 matrixCross(const vec3& a, const vec3& b) {
  return vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

static float matrixDot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A camera set-up with the up vector along the view direction has no side vector;
// it is left zero rather than stopping the program over a degenerate view.
static vec3 matrixNormaliseOrZero(const vec3& v) {
  float length = vec3length(v);
  return length > 0.0f ? v * (1.0f / length) : vec3();
}

void matrix4::setLookAlong(float eyeX, float eyeY, float eyeZ, float dirX, float dirY, float dirZ, float upX,
                           float upY, float upZ) {
  vec3 eye(eyeX, eyeY, eyeZ);
  // The camera looks down -f. s = up × f and u = f × s complete the basis, and a zero length
  // leaves a vector zero.
  vec3 f = matrixNormaliseOrZero(vec3(-dirX, -dirY, -dirZ));
  vec3 s = matrixNormaliseOrZero(matrixCross(vec3(upX, upY, upZ), f));
  vec3 u = matrixNormaliseOrZero(matrixCross(f, s));

  m[0] = s.x;
  m[4] = s.y;
  m[8] = s.z;
  m[1] = u.x;
  m[5] = u.y;
  m[9] = u.z;
  m[2] = f.x;
  m[6] = f.y;
  m[10] = f.z;
  // The basis vectors go in as rows, and the translation is minus the eye projected on each, so
  // the eye maps to the origin. All 16 elements are written.
  m[12] = -matrixDot(eye, s);
  m[13] = -matrixDot(eye, u);
  m[14] = -matrixDot(eye, f);
  m[3] = m[7] = m[11] = 0.0f;
  m[15] = 1.0f;
}

void matrix4::setRotationXYZ(float x, float y, float z) {
  double rx = (double)matrixRadians(x);
  double ry = (double)matrixRadians(y);
  double rz = (double)matrixRadians(z);
  float sx = (float)sin(rx), cx = (float)cos(rx);
  float sy = (float)sin(ry), cy = (float)cos(ry);
  float sz = (float)sin(rz), cz = (float)cos(rz);

  memset(m, 0, sizeof(m));
  // Equals Rz·Ry·Rx with the angles in degrees, so points turn about x first, then y, then z; the
  // translation is zero.
  m[0] = cy * cz;
  m[1] = cy * sz;
  m[2] = -sy;
  m[4] = sx * sy * cz - cx * sz;
  m[5] = cx * cz + sx * sy * sz;
  m[6] = sx * cy;
  m[8] = cx * sy * cz + sx * sz;
  m[9] = cx * sy * sz - sx * cz;
  m[10] = cx * cy;
  m[15] = 1.0f;
}

void matrix4::setTranslation(const vec3& t) {
  // The identity is restored first, so any earlier rotation or scale is dropped.
  setIdentity();
  m[12] = t.x;
  m[13] = t.y;
  m[14] = t.z;
}
