// Rotating polygon field: a grid of triangles turning about their own
// centres, each at its own speed, coloured between the two colours.
var cols = 8 + val1 % 8;
var rows = int(cols * y_res / x_res) + 1;
var cw = x_res / cols;
var ch = y_res / rows;
var s = cw * (0.3 + slider2 * 0.6);
for (var j = 0; j < rows; j++) {
  for (var i = 0; i < cols; i++) {
    move(int(i * cw + cw / 2), int(j * ch + ch / 2));
    rot(time * (1 + (i + j) % 3) + i * 0.4 + j * 0.7);
    color_mix(int(128 + 127 * Math.sin(time + i * 0.5 - j * 0.3)));
    triangleTo(0, int(-s), int(s * 0.87), int(s / 2), int(-s * 0.87), int(s / 2), 1);
    if (btn1) { col(0); circleTo(int(s / 4), 0); }
  }
}
