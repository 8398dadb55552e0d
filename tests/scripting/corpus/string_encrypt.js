// encrypt and decrypt with a key the script gives each time.
var secret = "h\u00e9llo".encrypt("key");
print(secret.decrypt("key"), secret.decrypt("other") != "h\u00e9llo", secret == "h\u00e9llo".encrypt("key"));
print(secret.upToFirstOccurrenceOf("."), "x".encrypt("").decrypt(""));
print("[" + "abc".decrypt("key") + "]", "[" + "1000000000.abc".decrypt("key") + "]");
// expect: héllo true true
// expect: 8 x
// expect: [] []
