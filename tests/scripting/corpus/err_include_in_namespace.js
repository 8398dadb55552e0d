// Files are included at the top level only.
namespace N
{
    include("Other.js");
}
// error: Including files inside namespaces is not supported at line 4, column 12
