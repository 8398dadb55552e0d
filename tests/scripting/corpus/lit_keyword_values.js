// true and false are the integers 1 and 0, null is void, undefined is
// undefined.
print(true, false, null, undefined);
print(true + true, typeof null, typeof undefined);
print(isDefined(null), isDefined(undefined), isDefined(0));
// expect: 1 0 void undefined
// expect: 2 void undefined
// expect: false false true
