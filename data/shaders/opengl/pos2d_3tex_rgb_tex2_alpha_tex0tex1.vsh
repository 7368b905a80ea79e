// 2-D position, three texture sets.
in vec2 inPosition;
in vec4 inColor;
in vec2 inTexcoord0;
in vec2 inTexcoord1;
in vec2 inTexcoord2;

uniform mat4 modelViewProjectionMatrix;

out vec4 vColour;
out vec2 vTexcoord0;
out vec2 vTexcoord1;
out vec2 vTexcoord2;

void main() {
  vColour = inColor;
  vTexcoord0 = inTexcoord0;
  vTexcoord1 = inTexcoord1;
  vTexcoord2 = inTexcoord2;
  gl_Position = modelViewProjectionMatrix * vec4(inPosition, 0.0, 1.0);
}
