// A numeric loop: integer arithmetic in two loops that stay under the loop
// limit (8,192 passes per loop statement).
var s = 0;
var i = 0;
for (i = 0; i < 8000; i++) {
    s = (s * 7 + i * 3 + (i % 13)) % 1000003;
}
var j = 0;
while (j < 8000) {
    s = (s + j * j) % 1000003;
    j++;
}
result = "" + s;
