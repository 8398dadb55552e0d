const var K = Content.addKnob("K", 0, 0);
// control: K 0.75
// recompile
// expect: K.getValue() == 0.75
