// Callbacks see the caller's variables and the this-argument; inline
// functions serve as callbacks and comparators; a comparator's equal keys
// keep their order.
function scaleAll(list, k)
{
    return list.map(function(x) { return x * k; });
}
print(scaleAll([1, 2], 10));
var o = {factor: 3};
print([1, 2].map(function(x) { return x * this.factor; }, o));
inline function twice(x) { return x * 2; }
print([1, 2, 3].map(twice));
var count = 0;
[5, 6].forEach(function(x) { count = count + x; });
print(count);
var pairs = [[2, "a"], [1, "b"], [2, "c"], [1, "d"]];
print(pairs.sort(function(p, q) { return p[0] - q[0]; }));
inline function descending(x, y) { return y - x; }
print([1, 3, 2].sort(descending));
var grows = [1, 2];
print(grows.map(function(x, i, list) { list.push(x); return x; }), grows);
// expect: [10, 20]
// expect: [3, 6]
// expect: [2, 4, 6]
// expect: 11
// expect: [[1, "b"], [1, "d"], [2, "a"], [2, "c"]]
// expect: [3, 2, 1]
// expect: [1, 2] [1, 2, 1, 2]
