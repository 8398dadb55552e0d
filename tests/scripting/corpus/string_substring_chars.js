// substring needs both ends (a missing end counts as 0); charAt and
// charCodeAt give nothing outside the text; fromCharCode ignores its text.
var s = "abc";
print("[" + s.substring(1) + "]", s.substring(1, 2), s.substring(-3, 1), s.substring(1, 99), "[" + s.substring(2, 1) + "]");
print("[" + s.charAt(5) + "]", s.charAt(1), "[" + s.charAt(-1) + "]");
print("A".charCodeAt(0), s.charCodeAt(3), s.charCodeAt(-1), s.charCodeAt(99), "\u00e9x".charCodeAt(1));
print(s.fromCharCode(66), "".fromCharCode(233), "".fromCharCode(-1) == "".fromCharCode(65533));
// expect: [] b a bc []
// expect: [] b []
// expect: 65 0 0 0 120
// expect: B é true
