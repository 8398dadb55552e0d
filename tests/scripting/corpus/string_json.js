// parseAsJSON reads JSON text; invalid text gives void.
var o = '{"a": [1, 2], "b": "x"}'.parseAsJSON();
print(o.a, o.b);
print("[1, 2".parseAsJSON(), "".parseAsJSON(), "[true, null]".parseAsJSON());
// expect: [1, 2] x
// expect: void void [true, null]
