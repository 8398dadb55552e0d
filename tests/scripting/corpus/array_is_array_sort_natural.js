// isArray looks at its argument only; sortNatural orders the texts with
// numbers by value, ignoring case, and gives the same array.
print(Array.isArray([1]), Array.isArray("text"), Array.isArray(), [].isArray([]));
var names = ["file10", "File9", "file1"];
var sorted = names.sortNatural();
print(sorted, names);
print(["b", "A", "c", 10, 9].sortNatural());
// expect: true false false true
// expect: ["file1", "File9", "file10"] ["file1", "File9", "file10"]
// expect: [9, 10, "A", "b", "c"]
