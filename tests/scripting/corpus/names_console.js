// Console calls do nothing in compiled code.
Console.print(undefinedName.member);
print("still here");
// expect: still here
