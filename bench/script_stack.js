// Push and pop: appends at a[a.length] onto fresh arrays, and a stack kept
// with its own top index that grows and shrinks.
var s = 0;
var r = 0;
var i = 0;
var q = [];
for (r = 0; r < 20; r++) {
    q = [];
    for (i = 0; i < 400; i++) {
        q[q.length] = (i * r) % 23;
    }
    s = (s + q.length + q[399]) % 1000003;
}
var st = [];
var top = 0;
var v = 0;
for (r = 0; r < 40; r++) {
    for (i = 0; i < 300; i++) {
        st[top] = i + r;
        top = top + 1;
    }
    for (i = 0; i < 250; i++) {
        top = top - 1;
        v = st[top];
        s = (s + v * 3) % 1000003;
    }
}
result = s + "|" + top + "|" + st.length + "|" + q.length;
