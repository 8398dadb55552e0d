// Included by include_absolute.js.
var libraryValue = 1;

namespace Library
{
    const var size = 3;
}
