// Function calls with recursion: a doubly recursive Fibonacci and a
// linear recursion kept shallow enough for every engine's call depth.
function fib(n) {
    if (n < 2) return n;
    return fib(n - 1) + fib(n - 2);
}
function sum(n) {
    if (n == 0) return 0;
    return n + sum(n - 1);
}
var total = 0;
var k = 0;
for (k = 0; k < 50; k++) {
    total = total + sum(40);
}
result = fib(18) + "|" + total;
