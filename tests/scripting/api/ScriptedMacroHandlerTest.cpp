// The macro connections as script data: round trips, skipped elements and
// the coalesced update callback.

#include "scripting/api/ScriptedMacroHandler.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "tests/scripting/api/ScriptCodeFixture.h"

namespace runa
{
namespace
{

class ScriptedMacroHandlerTest : public test::ScriptCodeTest
{
protected:
    ScriptedMacroHandlerTest() { compileOk("var m = Engine.createMacroHandler(); var updates = [];"); }

    juce::String connection(const juce::String& macro, const juce::String& processor)
    {
        return "{MacroIndex: " + macro + ", Processor: '" + processor +
               "', Attribute: 0, FullStart: 0, FullEnd: 1, Start: 0.25, End: 0.75, Interval: 0, Skew: 1, "
               "Inverted: true}";
    }
};

TEST_F(ScriptedMacroHandlerTest, ConnectionsRoundTripAsData)
{
    const auto chain = mc.getChain().getId();

    run("m.setUpdateCallback(function(data) { updates.push(data.length); });");
    EXPECT_EQ(eval("updates.join(',')"), "0") << "called at once with the current data";

    // elements with a macro outside 0..7 or an unknown module are skipped
    run("m.setMacroDataFromObject([" + connection("2", chain) + ", " + connection("9", chain) + ", " +
        connection("1", "Nobody") + "]);");

    const CodeCase cases[] = {
        {"", "m.getMacroDataObject().length", "1"},
        {"", "m.getMacroDataObject()[0].MacroIndex", "2"},
        {"", "m.getMacroDataObject()[0].Processor", chain.toRawUTF8()},
        {"", "m.getMacroDataObject()[0].Start + '/' + m.getMacroDataObject()[0].End", "0.25/0.75"},
        {"", "m.getMacroDataObject()[0].FullStart + '/' + m.getMacroDataObject()[0].FullEnd", "0.0/1.0"},
        {"", "m.getMacroDataObject()[0].Inverted", "1"},
    };

    runCases([]() {}, cases);

    const auto before = eval("JSON.stringify(m.getMacroDataObject())");
    run("m.setMacroDataFromObject(m.getMacroDataObject());");
    EXPECT_EQ(eval("JSON.stringify(m.getMacroDataObject())"), before);

    run("m.setMacroDataFromObject('nothing');");
    EXPECT_EQ(eval("m.getMacroDataObject().length"), "1");

    EXPECT_TRUE(loopUntil([&]() { return eval("updates[updates.length - 1]") == "1"; }));
    const auto numUpdates = eval("updates.length").getIntValue();
    runMessageLoop(100);
    // the removals and additions of one call collapse into one update
    EXPECT_LE(numUpdates, 3);

    run("m.setMacroDataFromObject([]);");
    EXPECT_EQ(eval("m.getMacroDataObject().length"), "0");
}

} // namespace
} // namespace runa
