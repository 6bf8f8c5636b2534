// Nested arrays: a 100 x 100 grid of rows, filled and then read as a
// five-point stencil.
var g = [];
var y = 0;
var x = 0;
for (y = 0; y < 100; y++) {
    g[y] = [];
    for (x = 0; x < 100; x++) {
        g[y][x] = (x * y) % 17;
    }
}
var s = 0;
var r = 0;
for (r = 0; r < 3; r++) {
    for (y = 1; y < 99; y++) {
        for (x = 1; x < 99; x++) {
            s = (s + g[y][x] + g[y - 1][x] + g[y + 1][x] + g[y][x - 1] + g[y][x + 1]) % 1000003;
        }
    }
    for (y = 0; y < 100; y++) {
        g[y][r] = s % 7;
    }
}
result = s + "|" + g.length + "|" + g[99].length + "|" + g[50][50];
