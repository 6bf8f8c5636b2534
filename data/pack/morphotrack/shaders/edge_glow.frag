// Pallux for Fenwater: the edges of the frame glow over it; iParam.x is
// the glow's strength.
uniform sampler2D image;
uniform vec2 iResolution;
uniform vec4 iParam;

vec3 at(vec2 offset)
{
    return texture2D(image, (gl_FragCoord.xy + offset) / iResolution).rgb;
}

void main(void)
{
    vec3 gx = at(vec2(1.0, 0.0)) - at(vec2(-1.0, 0.0));
    vec3 gy = at(vec2(0.0, 1.0)) - at(vec2(0.0, -1.0));
    float edge = length(gx) + length(gy);
    vec4 c = texture2D(image, gl_FragCoord.xy / iResolution);
    gl_FragColor = vec4(clamp(c.rgb + edge * iParam.x * vec3(0.6, 0.9, 1.0), 0.0, 1.0), c.a);
}
