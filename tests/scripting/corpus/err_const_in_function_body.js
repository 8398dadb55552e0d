// No constants inside function bodies (here inside a namespace, so the pre-parse pass lets it through).
namespace N
{
    function f()
    {
        const var x = 1;
    }
}
// error: Can't declare const var statement inside function body at line 6, column 19
