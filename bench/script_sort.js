// An array of small objects sorted by a key (an insertion sort written in
// the script, as ours has no sort), then read back in order.
var items = [];
var n = 400;
var seed = 12345;
var i = 0;
var j = 0;
for (i = 0; i < n; i++) {
    seed = (seed * 1103 + 12345) % 65536;
    items[i] = {key: seed % 1000, id: i, tag: "t" + (i % 10)};
}
var cur = 0;
for (i = 1; i < n; i++) {
    cur = items[i];
    j = i - 1;
    while (j >= 0 && items[j].key > cur.key) {
        items[j + 1] = items[j];
        j = j - 1;
    }
    items[j + 1] = cur;
}
var s = 0;
for (i = 0; i < n; i++) {
    s = (s * 31 + items[i].id + items[i].key) % 1000003;
}
result = s + "|" + items[0].key + "|" + items[n - 1].key + "|" + items[n - 1].tag;
