// The engine's 4 by 4 float matrix, with OpenGL's conventions: column vectors,
// column-major storage (m[4 c + r] is row r, column c), matrices multiplied on the
// right. Column 3 (m[12..14]) holds the translation. Angles are in degrees.
#pragma once

#include "util/vector.h"

struct matrix4 {
  float m[16];

  // The identity.
  matrix4();
  void setIdentity();

  matrix4& operator*=(const matrix4& b);

  // (x, y, z, 1) transformed; the first three components, no division by w.
  vec3 transformPoint(const vec3& point) const;

  // These post-multiply: this = this x the given transform.
  // Rotation about the axis (normalised first), as glRotate builds it; a zero axis
  // leaves the matrix unchanged.
  void rotate(float angle, float x, float y, float z);
  void scale(float x, float y, float z);
  // Exact for affine matrices: row 3 is left as it is.
  void translate(float x, float y, float z);

  // These overwrite the matrix.
  void setOrtho(float left, float right, float bottom, float top, float nearZ, float farZ);
  void setPerspective(float fieldOfView, float aspect, float nearZ, float farZ);
  // A camera at the eye looking along the direction (gluLookAt with the centre at
  // eye + direction).
  void setLookAlong(float eyeX, float eyeY, float eyeZ, float dirX, float dirY, float dirZ, float upX, float upY,
                    float upZ);
  // Rz(z) x Ry(y) x Rx(x): about x first, then y, then z.
  void setRotationXYZ(float x, float y, float z);
  void setTranslation(const vec3& t);
};

// a x b: applied to a point, transforms by b first, then by a.
matrix4 operator*(const matrix4& a, const matrix4& b);
matrix4 matrix4Transpose(const matrix4& m);
// The transpose of the inverse (for normals); the identity when m is singular.
matrix4 matrix4InverseTranspose(const matrix4& m);
