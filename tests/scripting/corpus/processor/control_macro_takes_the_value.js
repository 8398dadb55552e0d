var own = 0;
const var M = Content.addKnob("M", 0, 0);
M.set("macroControl", "Macro 1");
M.set("max", 127);

inline function onM(component, value)
{
	own = value;
}

M.setControlCallback(onM);
// control: M 100
// expect: own == 0
// expect: M.getValue() == 100.0
