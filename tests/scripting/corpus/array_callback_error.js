// An error inside a callback is reported where it happens.
var a = [1, 2];
a.forEach(function(x)
{
    var y = x.noSuchMethod();
});
// error: Unknown function 'noSuchMethod' at line 5, column 27
