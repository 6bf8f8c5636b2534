// Pallux for Fenwater: turns the hue of the frame; iParam.x sets the turn
// (1.0 a half turn).
uniform sampler2D image;
uniform vec2 iResolution;
uniform vec4 iParam;

void main(void)
{
    vec4 c = texture2D(image, gl_FragCoord.xy / iResolution);
    float a = iParam.x * 3.14159265;
    // Rotation about the grey axis in YIQ.
    float y = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    float i = dot(c.rgb, vec3(0.596, -0.274, -0.322));
    float q = dot(c.rgb, vec3(0.211, -0.523, 0.312));
    float i2 = i * cos(a) - q * sin(a);
    float q2 = i * sin(a) + q * cos(a);
    vec3 rgb = vec3(y + 0.956 * i2 + 0.621 * q2, y - 0.272 * i2 - 0.647 * q2, y - 1.106 * i2 + 1.703 * q2);
    gl_FragColor = vec4(clamp(rgb, 0.0, 1.0), c.a);
}
