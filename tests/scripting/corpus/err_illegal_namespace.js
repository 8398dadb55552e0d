// Namespaces cannot take the names of the built-in API namespaces.
namespace Engine
{
}
// error: Illegal namespace ID at line 3, column 1
