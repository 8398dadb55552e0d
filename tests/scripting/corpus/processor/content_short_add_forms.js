const var A = Content.addKnob("A");
const var B = Content.addButton("B", 10);
const var C = Content.addLabel("C", 5, 7);
// expect: A.get("x") == 0 && A.get("y") == 0
// expect: B.get("x") == 10 && B.get("y") == 0
// expect: C.get("x") == 5 && C.get("y") == 7
