const var x = 0x1F + 1.5e3f - .5; // c
/* b */ "s\"t" #pre
{.unknown;}
