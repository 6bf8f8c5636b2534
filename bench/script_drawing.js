// A drawing-like script: per-pixel calls along lines, integer arithmetic in
// loops that stay under the loop limit, and a string built up frame by
// frame. It keeps to what every engine it is compared with reads the same
// way: integers only (divisions are exact), no unary minus after an operator.
function pixel(x, y, c) {
    return (x * 31 + y * 17 + c) & 255;
}
function line(xs, ys, xe, ye, c) {
    var sum = 0;
    var n = 0;
    var dx = xe - xs;
    var dy = ye - ys;
    for (n = 0; n < 32; n++) {
        sum = sum + pixel(xs + (dx * n - (dx * n) % 32) / 32, ys + (dy * n - (dy * n) % 32) / 32, c);
    }
    return sum;
}
var total = 0;
var text = "";
var frame = 0;
var i = 0;
for (frame = 0; frame < 10; frame++) {
    for (i = 0; i < 40; i++) {
        total = (total + line(i, frame, i * 3 + 7, frame * 2 + 5, frame + i)) % 1000003;
    }
    text = text + frame + ":" + (total % 100) + ";";
}
result = total + "|" + text.length + "|" + text;
