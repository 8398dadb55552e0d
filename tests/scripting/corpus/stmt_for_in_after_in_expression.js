// An "in" written outside a loop header does not keep its name as a loop
// variable: later collection loops still read their own elements, whether
// their variable has that name or another.
var o = {a: 1};
var list = [1, 2];
var s = "";
if (x in o) {}
for (x in list)
    s = s + x;
print(s);
if (y in o) {}
for (z in list)
    s = s + z;
print(s);
// expect: 12
// expect: 1212
