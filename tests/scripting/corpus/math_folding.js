// Math calls with constant arguments are constant expressions, except the
// random functions.
{
    .lock(Math.max(0, 1))
    print("constant");
}
const var c = Math.abs(-2);
{
    .lock(Math.min(c, 3))
    print(c);
}
// expect: constant
// expect: 2
