// A set statement changes a value for the duration of its block.
var x = 1;
{
    .set(x, 5)
    print(x);
}
print(x);
{
    .if (false): set(x, 9)
    .trace("debug only")
    print(x);
}
// expect: 5
// expect: 1
// expect: 1
