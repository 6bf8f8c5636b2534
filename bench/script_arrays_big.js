// Indexed reads and writes over an array of 10,000 elements (rows of 100,
// as every engine bounds no loop but ours bounds one at 8,192 passes).
var a = [];
var b = 0;
var j = 0;
var i = 0;
for (b = 0; b < 100; b++) {
    for (j = 0; j < 100; j++) {
        a[b * 100 + j] = (b + j) % 11;
    }
}
var s = 0;
var r = 0;
for (r = 0; r < 3; r++) {
    for (b = 0; b < 100; b++) {
        for (j = 0; j < 100; j++) {
            i = b * 100 + j;
            s = (s + a[i] * (r + 1)) % 1000003;
            a[i] = (a[i] + r + j) % 1009;
        }
    }
}
result = s + "|" + a.length + "|" + a[9999];
