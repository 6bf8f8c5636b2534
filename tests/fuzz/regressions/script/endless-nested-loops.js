for (i = 0; i < 8000; i++) for (j = 0; j < 8000; j++) for (k = 0; k < 8000; k++) { x = i + j + k; }
