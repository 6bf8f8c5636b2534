// Blit collage of the other channels: tiles of the down and up channels
// blitted over a source-filled disc, the tiles drifting with the time.
mapSrc(src1);
mapSrc(src2);
var tw = int(x_res / 4);
var th = int(y_res / 4);
fillSrc(src1);
circle(int(x_res / 2), int(y_res / 2), int(y_res * 0.45), 1);
fillSrc(src2);
alfa(200);
for (var j = 0; j < 4; j++) {
  for (var i = 0; i < 4; i++) {
    if ((i + j) % 2 == 0) {
      var ox = int((Math.sin(time + i) * 0.5 + 0.5) * (x_res - tw));
      var oy = int((Math.cos(time * 0.7 + j) * 0.5 + 0.5) * (y_res - th));
      blitSrc(i * tw, j * th, tw, th, ox, oy);
    }
  }
}
alfa(255);
fillSrc(0);
col(1);
for (var i = 1; i < 4; i++) { line(i * tw, 0, i * tw, y_res); line(0, i * th, x_res, i * th); }
