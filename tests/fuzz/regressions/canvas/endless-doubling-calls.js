function f(d) { if (d > 0) { f(d - 1); f(d - 1); } } f(60);
