// if, else if and else; an empty statement.
function grade(x)
{
    if (x > 2)
        return "high";
    else if (x > 1)
        return "mid";
    else
    {
        ;
        return "low";
    }
}
print(grade(3), grade(2), grade(1));
// expect: high mid low
