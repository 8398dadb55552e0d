// sort without a comparator orders numbers, bools and undefined by value and
// leaves texts as they are; 64-bit values keep their order.
var a = [3, 1, 2];
print(a.sort(), a);
print([2.5, 1, 2].sort(), [true, 3, false, -1].sort());
print(["b", "a", "c"].sort());
var big = "4294967296".getIntValue();
print([big, 1, -big].sort());
print([2, 1].sort("not a comparator"), [2, 1].sort({}));
// expect: [1, 2, 3] [1, 2, 3]
// expect: [1, 2, 2.5] [-1, 0, 1, 3]
// expect: ["b", "a", "c"]
// expect: [-4294967296, 1, 4294967296]
// expect: [1, 2] [2, 1]
