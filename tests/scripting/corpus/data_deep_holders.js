// Deep data whose last holder is not a variable is dropped without a crash:
// a loop's collection, a case value, an inline function's local, argument
// and return value, a capture, and the temporaries of member access,
// operators, conditions, native and callback calls.
var W = 0;
for (var i = 0; i < 100000; i++)
    W = [W];
var L = 0;
for (var i = 0; i < 100000; i++)
    L = {next: L};
var T = "";
for (var i = 0; i < 100000; i++)
    T += "[";
for (var i = 0; i < 100000; i++)
    T += "]";
var J = '{"name": "field", "deep": ' + T + '}';
var n = 0;
for (x in [W.clone()])
    n++;
for (k in {a: L.clone()})
    n++;
print("collections", n);
switch (2) { case W.clone(): print("never"); break; default: print("case value kept"); }
inline function keepLocal() { local l = W.clone(); return 1; }
inline function takeArgument(a) { return 2; }
inline function give() { return W.clone(); }
give();
give();
print("inline", keepLocal(), takeArgument(W.clone()), give().length);
for (var r = 0; r < 2; r++)
{
    var c = r == 0 ? L.clone() : 0;
    var f = function [c]() { return 1; };
    c = 0;
}
print("captured again", f());
function fresh() { return W.clone(); }
print("members", W.clone().length, fresh().length, T.parseAsJSON().length, typeof T.parseAsJSON(), J.parseAsJSON().name);
print("operators", W.clone() == 0, W.clone() ? 1 : 2, W.clone() && 3, !L.clone());
if (L.clone())
    print("condition");
[1].forEach(function(x) { return W.clone(); });
print("callback results", [1, 2].map(function(x) { return L.clone() ? x : 0; }).length);
// expect: collections 2
// expect: case value kept
// expect: inline 1 2 1
// expect: captured again 1
// expect: members 1 1 1 object field
// expect: operators false 1 true false
// expect: condition
// expect: callback results 2
