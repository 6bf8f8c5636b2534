// Pallux for Fenwater: rings spread from the pointer; iParam.x is their
// strength, iParam.y their spacing.
uniform sampler2D image;
uniform vec2 iResolution;
uniform vec2 iMouse;
uniform float iTime;
uniform vec4 iParam;

void main(void)
{
    vec2 p = gl_FragCoord.xy;
    vec2 d = p - vec2(iMouse.x, iResolution.y - iMouse.y);
    float r = length(d);
    float spacing = 8.0 + 64.0 * abs(iParam.y);
    float wave = sin(r / spacing * 6.2831853 - iTime * 4.0);
    vec2 shift = r > 0.0 ? d / r * wave * 12.0 * iParam.x : vec2(0.0);
    gl_FragColor = texture2D(image, (p + shift) / iResolution);
}
