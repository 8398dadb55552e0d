// String literals in both quotes, escapes, and literals over two lines.
print('say "hi"', "it's");
print('a\qb', "back\\slash", "\u0041\u00e9", 'x\/y');
print("tab\tand".length, "\n".length);
print('two
lines');
print("" + 'joined' + "" + 1);
// expect: say "hi" it's
// expect: aqb back\slash Aé x/y
// expect: 7 1
// expect: two
// expect: lines
// expect: joined1
