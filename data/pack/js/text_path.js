// Text on a path: the words walk along a sine wave, one character at a time,
// with the path drawn faintly under them.
var words = "MORPHOTRACK * PALLUX FOR FENWATER * ";
var len = words.length;
var amp = y_res * (0.15 + slider1 * 0.3);
setFont(3);
col(1);
alfa(80);
move(0, int(y_res / 2));
for (var x = 8; x <= x_res; x += 8) {
  lineTo(8, int(y_res / 2 + amp * Math.sin(x * 0.01 + time * 2) - posY()));
}
alfa(255);
var gap = int(18 * x_res / 640) + 6;
var shift = int(time * 80) % gap;
for (var i = 0; i < x_res / gap + 1; i++) {
  var x = i * gap - shift;
  var y = y_res / 2 + amp * Math.sin(x * 0.01 + time * 2) - 8;
  var c = words.charAt((i + int(time * 80 / gap)) % len);
  printAt(int(x), int(y), c);
}
