// switch: the first equal case value runs its body, no fall-through;
// clauses without a body share the next body.
function name(x)
{
    switch (x)
    {
        case 1:
            return "one";
        case 2:
        case 3:
            return "two or three";
        default:
            return "other";
    }
}
print(name(1), name(3), name(9));
var log = "";
switch (2)
{
    case 1: log = log + "a";
    case 2: log = log + "b";
    case 3: log = log + "c";
}
print(log);
switch (5)
{
    case 1: { log = "block"; }
    default:
}
print(log);
// expect: one two or three other
// expect: b
// expect: b
