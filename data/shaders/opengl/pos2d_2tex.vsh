// 2-D position, two texture sets (a mask on unit 0, a picture on unit 1).
in vec2 inPosition;
in vec4 inColor;
in vec2 inTexcoord0;
in vec2 inTexcoord1;

uniform mat4 modelViewProjectionMatrix;

out vec4 vColour;
out vec2 vTexcoord0;
out vec2 vTexcoord1;

void main() {
  vColour = inColor;
  vTexcoord0 = inTexcoord0;
  vTexcoord1 = inTexcoord1;
  gl_Position = modelViewProjectionMatrix * vec4(inPosition, 0.0, 1.0);
}
