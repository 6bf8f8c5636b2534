// Pallux for Fenwater: the left half of the frame mirrored onto the right.
uniform sampler2D image;
uniform vec2 iResolution;

void main(void)
{
    vec2 p = gl_FragCoord.xy;
    if (p.x > iResolution.x * 0.5)
        p.x = iResolution.x - p.x;
    gl_FragColor = texture2D(image, p / iResolution);
}
