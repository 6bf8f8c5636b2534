for (i = 0; i < 8000; i++) for (j = 0; j < 8000; j++) { circle(i % 64, j % 48, 3); }
