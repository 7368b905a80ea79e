// 2-D position, one texture set, vertex colour. The loader prepends the version line.
in vec2 inPosition;
in vec4 inColor;
in vec2 inTexcoord0;

uniform mat4 modelViewProjectionMatrix;

out vec4 vColour;
out vec2 vTexcoord0;

void main() {
  vColour = inColor;
  vTexcoord0 = inTexcoord0;
  gl_Position = modelViewProjectionMatrix * vec4(inPosition, 0.0, 1.0);
}
