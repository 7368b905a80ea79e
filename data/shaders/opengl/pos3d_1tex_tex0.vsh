// 3-D position (the glass shatter), one texture set, vertex colour.
in vec3 inPosition;
in vec4 inColor;
in vec2 inTexcoord0;

uniform mat4 modelViewProjectionMatrix;

out vec4 vColour;
out vec2 vTexcoord0;

void main() {
  vColour = inColor;
  vTexcoord0 = inTexcoord0;
  gl_Position = modelViewProjectionMatrix * vec4(inPosition, 1.0);
}
