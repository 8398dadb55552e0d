// Data a loop builds, nested far deeper than the stack could recurse: it is
// compared, copied, written as JSON and dropped without a crash.
var head = 0;
for (var i = 0; i < 200000; i++)
    head = {value: i, next: head};
print(head.value, head.next.value);
head = 0;
print("list dropped");
var deep = [];
for (var i = 0; i < 120000; i++)
    deep = [deep];
var copy = deep.clone();
print(copy == deep, copy[0] == deep[0]);
deep = 0;
copy = 0;
var x = [];
var y = [];
for (var i = 0; i < 250000; i++)
{
    x = [x];
    y = [y];
}
print(x == y);
y = [y];
print(x == y);
var o = {};
for (var i = 0; i < 1000; i++)
    o = {a: o};
print(JSON.stringify(o).length);
var nested = [];
for (var i = 0; i < 50000; i++)
    nested = [nested];
print(JSON.stringify(nested[0][0]).length);
// expect: 199999 199998
// expect: list dropped
// expect: true true
// expect: true
// expect: false
// expect: 2013004
// error: Out of memory at line 33, column 21
