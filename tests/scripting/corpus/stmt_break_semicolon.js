// break and continue leave their semicolon to an empty statement of its own.
for (i = 0; i < 3; i++) { if (i == 1) break; }
print(i);
// expect: 1
