// Texture colour without its alpha: the vertex alpha alone decides coverage.
uniform sampler2D tex0;

in vec4 vColour;
in vec2 vTexcoord0;

out vec4 fragColour;

void main() {
  fragColour = vec4(vColour.rgb * texture(tex0, vTexcoord0).rgb, vColour.a);
}
