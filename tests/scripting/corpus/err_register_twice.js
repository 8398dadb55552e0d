// A register is declared once per namespace.
reg a = 1;
reg a = 2;
// error: root.a: error at definition at line 3, column 5
