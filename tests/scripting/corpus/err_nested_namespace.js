// Namespaces do not nest.
namespace A
{
    namespace B
    {
    }
}
// error: Nesting of namespaces is not allowed at line 4, column 5
