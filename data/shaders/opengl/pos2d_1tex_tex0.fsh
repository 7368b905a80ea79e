// The ordinary sprite: texel times vertex colour (the fixed path's modulate).
uniform sampler2D tex0;

in vec4 vColour;
in vec2 vTexcoord0;

out vec4 fragColour;

void main() {
  fragColour = vColour * texture(tex0, vTexcoord0);
}
