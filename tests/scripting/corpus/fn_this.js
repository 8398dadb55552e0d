// this is the object before the dot of a call.
var o = {v: 3, get: function() { return this.v; }};
print(o.get());
// expect: 3
