// String building: a text grown piece by piece, then read back one
// character at a time.
var text = "";
var i = 0;
for (i = 0; i < 4000; i++) {
    text = text + "ab" + (i % 10) + ";";
}
var picked = "";
for (i = 0; i < 3000; i++) {
    picked = picked + text.charAt(i * 5);
}
result = text.length + "|" + picked.length + "|" + picked.substring(0, 40);
