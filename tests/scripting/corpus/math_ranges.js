// Ranges given as objects with the names of node parameters, script
// components or start and end; anything else is the range 0..1.
print(Math.from0To1(0.5, {min: 0, max: 10}), Math.from0To1(0.55, {min: 0, max: 10, stepSize: 1}));
print(Math.from0To1(0, {MinValue: 0, MaxValue: 10, SkewFactor: 0.5, Inverted: true}));
print(Math.to0To1(5, {Start: 0, End: 10}), Math.to0To1(2, {Start: 0, End: 10, Inverted: true}));
print(Math.round(1000 * Math.to0To1(1000, {min: 20, max: 20000, middlePosition: 1000})));
print(Math.from0To1(0.5, {MinValue: 0, MaxValue: 2, max: 100}));
print(Math.from0To1(0.25, 7), Math.from0To1(0.25, "range"), Math.to0To1(0.75, [1, 2]));
// expect: 5.0 5.0
// expect: 10.0
// expect: 0.5 0.8
// expect: 500
// expect: 1.0
// expect: 0.25 0.25 0.75
