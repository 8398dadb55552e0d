// concat appends the elements of array arguments in place and gives void;
// join joins the text forms with the separator.
var a = [1, 2];
print(a.concat([3], 4, [5, 6]), a);
var b = [1, 2];
b.concat(b);
print(b);
print([1, 2, 3].join(), [1, 2, 3].join(", "), ["a", 1.5, true].join("/"));
print("[" + [].join("-") + "]", "[" + Array.join(",") + "]", Array.concat([1]));
// expect: void [1, 2, 3, 5, 6]
// expect: [1, 2, 1, 2]
// expect: 123 1, 2, 3 a/1.5/1
// expect: [] [] void
