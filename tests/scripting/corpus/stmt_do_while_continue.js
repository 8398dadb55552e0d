// continue in a do-while body runs the body again without testing.
var n = 0;
var rounds = 0;
do
{
    rounds++;
    n++;
    if (n < 3)
        continue;
} while (false)
print(rounds);
// expect: 3
