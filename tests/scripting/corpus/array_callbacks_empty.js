// Methods that visit no element give void; void and undefined elements are
// skipped, later ones keep their index.
var e = [];
var yes = function(x) { return true; };
print(e.map(yes), e.filter(yes), e.every(yes), e.some(yes), e.find(yes), e.findIndex(yes));
print([1, 2].findIndex(function(x) { return false; }), [1, 2].find(function(x) { return false; }));
var holes = [1, null, undefined, 4];
var seen = [];
holes.forEach(function(x, i) { seen.push(i); });
print(seen, holes.map(function(x, i) { return i; }));
// expect: void void void void void void
// expect: void void
// expect: [0, 3] [0, 3]
