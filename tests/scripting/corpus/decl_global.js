// Globals live in the object shared by all scripts.
global g = 5;
g += 1;
print(g, Globals.g);
// expect: 6 6
