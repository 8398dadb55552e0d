// Registers are fixed slots.
reg r = 1;
r += 2;
print(r);
namespace N
{
    reg r = 10;
    print(r);
}
print(r, N.r);
// expect: 3
// expect: 10
// expect: 3 10
