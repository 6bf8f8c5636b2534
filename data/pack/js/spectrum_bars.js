// Spectrum bar graph: 32 bars of the smoothed spectrum, capped with dots
// that fall slowly, and the waveform as a line along the floor.
var n = 32;
var w = x_res / n;
if (init) { peaks = new Array(); for (var i = 0; i < n; i++) peaks[i] = 0; }
var gain = y_res * (0.5 + slider1 * 4);
for (var i = 0; i < n; i++) {
  var v = (fft[i * 4] + fft[i * 4 + 1] + fft[i * 4 + 2] + fft[i * 4 + 3]) * 0.25;
  var h = Math.min(y_res - 8, v * gain / 64);
  if (h > peaks[i]) peaks[i] = h; else peaks[i] = peaks[i] - y_res * 0.01;
  color_mix(i * 255 / n);
  square(int(i * w + 1), int(y_res - h), int(w - 2), int(h));
  col(1);
  squareTo(0, 0);
  square(int(i * w + 1), int(y_res - peaks[i] - 4), int(w - 2), 3);
}
color(255, 255, 255);
alfa(160);
var step = wave_num() / 64;
move(0, int(y_res * 0.5));
for (var k = 1; k <= 64; k++) {
  var y = y_res * 0.5 + wave(k * step - 1) * y_res * 0.4;
  lineTo(int(x_res / 64), int(y - posY()));
}
alfa(255);
