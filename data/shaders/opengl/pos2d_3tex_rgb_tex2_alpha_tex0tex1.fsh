// Colour of unit 2, alpha of units 0 and 1: the rubbed picture, cut by the spot
// mask and the extra mask.
uniform sampler2D tex0;
uniform sampler2D tex1;
uniform sampler2D tex2;

in vec4 vColour;
in vec2 vTexcoord0;
in vec2 vTexcoord1;
in vec2 vTexcoord2;

out vec4 fragColour;

void main() {
  float alpha = texture(tex0, vTexcoord0).a * texture(tex1, vTexcoord1).a;
  vec4 picture = texture(tex2, vTexcoord2);
  fragColour = vec4(vColour.rgb * picture.rgb, vColour.a * alpha);
}
