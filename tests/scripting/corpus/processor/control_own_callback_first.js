var own = 0;
var general = 0;
const var A = Content.addKnob("A", 0, 0);
const var B = Content.addKnob("B", 0, 0);

inline function onA(component, value)
{
	own = value;
}

A.setControlCallback(onA);

function onControl(number, value)
{
	general = value;
}
// control: A 0.25
// expect: own == 0.25
// expect: general == 0.0
// control: B 0.5
// expect: general == 0.5
// expect: own == 0.25
