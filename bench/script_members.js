// Object member access: reads and writes of members, some through a member
// that holds another object.
var o = {x: 1, y: 2, z: 3, w: 4};
var p = {a: o, b: 5};
var s = 0;
var i = 0;
for (i = 0; i < 8000; i++) {
    p.a.x = p.a.x + p.b;
    o.y = o.x % 97 + p.a.z;
    s = (s + p.a.y * o.w) % 1000003;
}
result = s + "|" + o.x + "|" + o.y;
