/*
 * Checks the conversion of component values to their stored text and back, on bare Component trees
 * in which the type property alone selects the conversion. One test sends values through both
 * functions and compares the result with its source; the other pins the empty or void results.
 */
#include "scripting/api/ComponentValueText.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

juce::ValueTree component(const char* type)
{
    juce::ValueTree v("Component");
    v.setProperty("type", type, nullptr);
    return v;
}

juce::String json(const juce::var& v)
{
    return juce::JSON::toString(v, true);
}

TEST(ComponentValueText, ComplexValuesRoundTripThroughTheirStoredText)
{
    struct Case
    {
        const char* type;
        const char* valueJson;
    };

    const Case cases[] = {
        {"ScriptSliderPack", "[0.5, 1.0, 0.25]"},
        {"ScriptTable", "[[0.0, 0.0, 0.5], [0.5, 1.0, 0.5], [1.0, 0.25, 0.5]]"},
    };

    for (const auto& c : cases)
    {
        const auto tree = component(c.type);
        const auto text = componentValueToText(juce::JSON::parse(c.valueJson), tree);
        ASSERT_TRUE(text.isNotEmpty()) << c.type;
        // The comparison is textual, so the literals in the cases have to be spelled as the JSON
        // writer prints them: 1.0 instead of 1, with a space after the comma.
        EXPECT_EQ(json(componentValueFromText(text, tree)), c.valueJson) << c.type;
    }

    // a waveform's text is its file reference and passes through
    EXPECT_EQ(componentValueFromText("{PROJECT_FOLDER}a.wav", component("ScriptAudioWaveform")).toString(),
              "{PROJECT_FOLDER}a.wav");
}

TEST(ComponentValueText, EmptyTextsValuesOfOtherKindsAndOtherTypesGiveNothing)
{
    for (const auto* type : {"ScriptSliderPack", "ScriptTable", "ScriptAudioWaveform", "ScriptSlider", ""})
    {
        EXPECT_TRUE(componentValueFromText({}, component(type)).isVoid()) << type;
        EXPECT_EQ(componentValueToText(juce::var(0.5), component(type)), "") << type;
    }

    // Here the input is neither empty nor a plain number, so the empty results come from the type.
    EXPECT_TRUE(componentValueFromText("12.abc", component("ScriptSlider")).isVoid());
    EXPECT_EQ(componentValueToText(juce::JSON::parse("[1, 2]"), component("ScriptSlider")), "");
}

} // namespace
} // namespace runa
