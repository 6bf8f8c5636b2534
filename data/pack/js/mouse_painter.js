// Mouse painter: the pointer leaves a trail of rings that grow and fade;
// the two colours alternate and the first button clears the trail.
var n = 40;
if (init || btn1) {
  tx = new Array(); ty = new Array(); ta = new Array();
  for (var i = 0; i < n; i++) { tx[i] = mouse_x; ty[i] = mouse_y; ta[i] = 0; }
  head = 0;
}
if (mouse_in || frames > 0) {
  tx[head] = mouse_x; ty[head] = mouse_y; ta[head] = 255;
  head = (head + 1) % n;
}
for (var i = 0; i < n; i++) {
  if (ta[i] > 0) {
    alfa(ta[i]);
    col(i % 2);
    circle(tx[i], ty[i], int((255 - ta[i]) / 6 + 3), 0);
    ta[i] = ta[i] - 6;
  }
}
alfa(255);
col(0);
circle(mouse_x, mouse_y, 4, 1);
move(mouse_x, mouse_y);
rectTo(20, 20);
