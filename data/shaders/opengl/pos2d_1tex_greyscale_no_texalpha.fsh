// Greyscale by luminance, tinted by the vertex colour; the texture alpha is ignored.
uniform sampler2D tex0;

in vec4 vColour;
in vec2 vTexcoord0;

out vec4 fragColour;

void main() {
  float grey = dot(texture(tex0, vTexcoord0).rgb, vec3(0.299, 0.587, 0.114));
  fragColour = vec4(grey * vColour.rgb, vColour.a);
}
