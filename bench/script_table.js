// A table of 5,000 string keys filled by a script and read back.
var t = {};
var i = 0;
for (i = 0; i < 5000; i++) {
    t["k" + i] = i * 3;
}
var s = 0;
var r = 0;
for (r = 0; r < 4; r++) {
    for (i = 0; i < 5000; i++) {
        s = (s + t["k" + ((i * 7 + r) % 5000)]) % 1000003;
    }
}
result = s + "|" + t.k4999 + "|" + t["k17"];
