// The MIDI-learn assignments as script data: round trips, the popup
// numbers and the update callback.

#include "scripting/api/ScriptedMidiAutomationHandler.h"
#include "frontend/MidiControllerAutomationHandler.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "tests/scripting/api/ScriptCodeFixture.h"

namespace runa
{
namespace
{

class ScriptedMidiAutomationHandlerTest : public test::ScriptCodeTest
{
protected:
    ScriptedMidiAutomationHandlerTest()
    {
        compileOk("var h = Engine.createMidiAutomationHandler(); var updates = [];");
    }

    MidiControllerAutomationHandler& handler() { return *mc.getMidiAutomationHandler(); }

    juce::String assignment(int cc)
    {
        return "{Controller: " + juce::String(cc) + ", Processor: '" + mc.getChain().getId() +
               "', Attribute: 0, Start: 0, End: 1, FullStart: 0, FullEnd: 1, Skew: 1, Interval: 0, Inverted: false}";
    }
};

TEST_F(ScriptedMidiAutomationHandlerTest, DataRoundTripsAndUpdates)
{
    run("h.setUpdateCallback(function(data) { updates.push(data.length); });");
    EXPECT_EQ(eval("updates.join(',')"), "0") << "called at once with the current data";

    run("h.setAutomationDataFromObject([" + assignment(7) + ", " + assignment(9) + "]);");
    EXPECT_EQ(eval("h.getAutomationDataObject().length"), "2");
    EXPECT_EQ(eval("h.getAutomationDataObject()[1].Controller"), "9");

    // set(get()) leaves the data as it was
    const auto before = eval("JSON.stringify(h.getAutomationDataObject())");
    run("h.setAutomationDataFromObject(h.getAutomationDataObject());");
    EXPECT_EQ(eval("JSON.stringify(h.getAutomationDataObject())"), before);

    EXPECT_TRUE(loopUntil([&]() { return eval("updates[updates.length - 1]") == "2"; }));

    run("h.setAutomationDataFromObject(5);");
    EXPECT_EQ(eval("h.getAutomationDataObject().length"), "0");
}

TEST_F(ScriptedMidiAutomationHandlerTest, PopupNumbersAndNames)
{
    struct Case
    {
        const char* numbers;
        int controller;
        bool inPopup;
    };

    const Case cases[] = {
        {"[1, 64]", 64, true},
        {"[1, 64]", 2, false},
        // out of range numbers set no bit
        {"[-1, 128, 5000, 3]", 3, true},
        {"[-1, 128, 5000, 3]", 127, false},
        {"'none'", 10, true},
    };

    for (const auto& c : cases)
    {
        run(juce::String("h.setControllerNumbersInPopup(") + c.numbers + ");");
        EXPECT_EQ(handler().isControllerInPopup(c.controller), c.inPopup) << c.numbers << " " << c.controller;
    }

    run("h.setControllerNumberNames('Knobs', ['Mod', 'Breath']);");
    EXPECT_EQ(handler().getPopupTitle(), "Knobs");
    EXPECT_EQ(handler().getControllerName(1), "Breath");
}

} // namespace
} // namespace runa
