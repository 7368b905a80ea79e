// Colour of unit 1, shaped by the alpha of unit 0.
uniform sampler2D tex0;
uniform sampler2D tex1;

in vec4 vColour;
in vec2 vTexcoord0;
in vec2 vTexcoord1;

out vec4 fragColour;

void main() {
  vec4 mask = texture(tex0, vTexcoord0);
  vec4 picture = texture(tex1, vTexcoord1);
  fragColour = vec4(vColour.rgb * picture.rgb, vColour.a * mask.a);
}
