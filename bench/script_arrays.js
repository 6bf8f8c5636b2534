// Indexed reads and writes over an array of 1,000 elements built by index.
var a = [];
var n = 1000;
var i = 0;
for (i = 0; i < n; i++) {
    a[i] = (i * 7) % 13;
}
var s = 0;
var r = 0;
for (r = 0; r < 20; r++) {
    for (i = 0; i < n; i++) {
        s = (s + a[i] * (r + 1)) % 1000003;
    }
    for (i = 0; i < n; i++) {
        a[i] = (a[i] + i + r) % 1009;
    }
}
result = s + "|" + a.length + "|" + a[n - 1];
