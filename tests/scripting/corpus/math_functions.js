// Math functions keep int results for int arguments.
print(Math.abs(-3), Math.abs(-2.5), Math.abs(4));
print(Math.round(2.5), Math.round(3.5), Math.round(-2.5), Math.round(7), Math.round(2.4999));
print(Math.sign(0), Math.sign(-5), Math.sign(-0.1), Math.sign(0.0));
print(Math.min(1, 2), Math.min(1, 2.0), Math.max(3, 2.5), Math.max(-1, -2));
print(Math.range(5, 0, 3), Math.range(1.5, 0, 1), Math.range(2, 5, 1), Math.range(-1, 0, 3));
print(Math.wrap(-1, 4), Math.wrap(5, 4), Math.wrap(-4, 4), Math.wrap(2.5, 2));
print(Math.smoothstep(0.5, 0, 1), Math.smoothstep(0.5, 1, 0), Math.smoothstep(2, 0, 1), Math.smoothstep(0.25, 0, 1));
print(Math.skew(0, 1, 0.5), Math.sanitize(5 / 0), Math.sanitize(1e-310), Math.sanitize(1.5), Math.sanitize(0 - 0.0));
print(Math.pow(2, 10), Math.fmod(7, 3), Math.sqr(3), Math.floor(-1.5), Math.ceil(1.2), Math.sqrt(16));
print(Math.isnan(Math.sqrt(-1)), Math.isinf(5 / 0), Math.isinf(1), Math.isnan(1));
print(Math.toDegrees(Math.PI), Math.toRadians(180) == Math.PI, Math.log(Math.E), Math.log10(1000), Math.exp(0));
print(Math.randInt(3, 3), Math.randInt(5, 2));
// expect: 3 2.5 4
// expect: 2 4 -2 7 2
// expect: 0 -1 -1.0 0.0
// expect: 1 1.0 3.0 -1
// expect: 3 1.0 5 0
// expect: 3.0 1.0 0.0 0.5
// expect: 0.5 0.0 1.0 0.15625
// expect: 1.0 0.0 0.0 1.5 0.0
// expect: 1024.0 1.0 9.0 -2.0 2.0 4.0
// expect: true true false false
// expect: 180.0 true 1.0 3.0 1.0
// expect: 3 5
