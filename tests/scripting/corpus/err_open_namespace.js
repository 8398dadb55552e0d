// A namespace block must be closed.
namespace A
{
    var a = 1;
// error: Parsing error (open namespace) at line 5, column 1
