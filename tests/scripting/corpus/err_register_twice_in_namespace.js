// A register is declared once per namespace.
namespace N
{
    reg x;
    reg x;
}
// error: N.x: error at definition at line 5, column 9
