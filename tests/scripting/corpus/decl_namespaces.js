// Namespaces hold constants, registers and inline functions; inside its block
// a namespace's name may prefix its members.
namespace Colours
{
    const var red = 1;
    reg green = 2;
    inline function blue() { return 3; }
    print(red, Colours.red, green, blue());
}
print(Colours.red, Colours.green, Colours.blue());
print(isDefined(red));
const var k = "root";
namespace M
{
    const var k = "M";
    print(k, root.k);
}
print(k);
// expect: 1 1 2 3
// expect: 1 2 3
// expect: false
// expect: M root
// expect: root
