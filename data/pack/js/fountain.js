// Particle fountain: drops leave the nozzle with speeds taken from the
// generators and fall back under gravity; blobs for drops, a line for the jet.
var count = 60;
if (init) {
  px = new Array(); py = new Array(); vx = new Array(); vy = new Array();
  for (var i = 0; i < count; i++) { px[i] = x_res / 2; py[i] = y_res; vx[i] = 0; vy[i] = 0; }
  next = 0;
}
var g = y_res * 0.0015;
for (var k = 0; k < 3; k++) {
  px[next] = x_res / 2;
  py[next] = y_res - 4;
  vx[next] = (rand(200) - 100 + gen1 % 50) * x_res * 0.00005;
  vy[next] = -y_res * (0.02 + (gen2 % 64 + 64) * 0.0001 + fft[2] * 0.0005);
  next = (next + 1) % count;
}
for (var i = 0; i < count; i++) {
  vy[i] = vy[i] + g;
  px[i] = px[i] + vx[i];
  py[i] = py[i] + vy[i];
  if (py[i] < y_res) blob(int(px[i]), int(py[i]), (i + gen3) % 32, 2 + i % 5);
}
col(0);
lineW(int(x_res / 2), int(y_res), int(x_res / 2), int(y_res * 0.9), 3);
