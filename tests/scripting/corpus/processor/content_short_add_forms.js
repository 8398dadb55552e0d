const var A = Content.addKnob("A");
const var B = Content.addButton("B", 10);
const var C = Content.addLabel("C", 5, 7);
// expect: A.get("x") + A.get("y") == 0
// expect: B.get("x") == 10
// expect: B.get("y") == 0
// expect: C.get("y") == 7
