// A namespace is declared once.
namespace A
{
}

namespace A
{
}
// error: Duplicate namespace A at line 6, column 11
