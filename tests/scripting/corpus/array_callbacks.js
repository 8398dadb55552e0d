// The callback methods call a script function with element, index and array;
// they are no properties of the "Array" object.
var a = [1, 2, 3, 4];
print(a.map(function(x) { return x * 2; }), a.filter(function(x) { return x % 2 == 0; }));
print(a.find(function(x) { return x > 2; }), a.findIndex(function(x) { return x > 2; }));
print(a.some(function(x) { return x > 3; }), a.some(function(x) { return x > 9; }));
print(a.every(function(x) { return x > 0; }), a.every(function(x) { return x > 1; }));
var visited = [];
print(a.forEach(function(x, i, list) { visited.push(i + ":" + x + "/" + list.length); }), visited);
print(Array.map, Array.sort, Array.forEach);
// expect: [2, 4, 6, 8] [2, 4]
// expect: 3 2
// expect: true false
// expect: true false
// expect: void ["0:1/4", "1:2/4", "2:3/4", "3:4/4"]
// expect: void void void
