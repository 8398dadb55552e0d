// Collection loops over arrays and objects; the loop variable is the loop's
// own name only inside the body.
var list = [10, 20, 30];
var s = 0;
for (x in list)
    s += x;
print(s);
var o = {a: 1, b: 2};
var names = "";
for (key in o)
    names = names + key;
print(names);
for (v in o)
    v = 5;
print(o.a, o.b);
var x = "after";
print(x);
var pairs = "";
for (p in [1, 2])
    for (q in [3, 4])
        pairs = pairs + p + q + ",";
print(pairs);
// expect: 60
// expect: ab
// expect: 5 5
// expect: after
// expect: 13,14,23,24,
