// A nine-tap Gaussian blur across neighbouring texels in y; the texture alpha is ignored.
uniform sampler2D tex0;
uniform vec2 size_tex0;

in vec4 vColour;
in vec2 vTexcoord0;

out vec4 fragColour;

void main() {
  // One texel, from the size the texture bind records.
  vec2 stepUV = vec2(0.0, 1.0 / max(size_tex0.y, 1.0));
  vec3 sum = texture(tex0, vTexcoord0).rgb * 0.2270270;
  sum += texture(tex0, vTexcoord0 + stepUV * 1.0).rgb * 0.1945946;
  sum += texture(tex0, vTexcoord0 - stepUV * 1.0).rgb * 0.1945946;
  sum += texture(tex0, vTexcoord0 + stepUV * 2.0).rgb * 0.1216216;
  sum += texture(tex0, vTexcoord0 - stepUV * 2.0).rgb * 0.1216216;
  sum += texture(tex0, vTexcoord0 + stepUV * 3.0).rgb * 0.0540540;
  sum += texture(tex0, vTexcoord0 - stepUV * 3.0).rgb * 0.0540540;
  sum += texture(tex0, vTexcoord0 + stepUV * 4.0).rgb * 0.0162162;
  sum += texture(tex0, vTexcoord0 - stepUV * 4.0).rgb * 0.0162162;
  fragColour = vec4(sum * vColour.rgb, vColour.a);
}
