// An absolute file is included once; the second include is an empty statement.
include("%CORPUS%/include/Library.js");
include("%CORPUS%/include/Library.js");
print(libraryValue, Library.size);
// expect: 1 3
