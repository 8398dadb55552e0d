/*
 * Registers property ids under editor types and checks which type and slider range a lookup gives
 * back.
 */
#include "scripting/components/ScriptComponentPropertyTypes.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using Types = ScriptComponentPropertyTypes;

// An id under two types resolves to one of them: items, registered as Multiline and as Code, is
// Code. Type numbers outside the known ones, 42 and -1, are accepted without effect, and such ids
// come out as Text like those never registered.
TEST(ScriptComponentPropertyTypes, ListsAreSearchedInTheirOrderAndTextIsTheRest)
{
    Types types;
    types.registerType(Types::Colour, "bgColour");
    types.registerType(Types::Multiline, "items");
    types.registerType(Types::Code, "items");
    types.registerType(Types::Colour, "both");
    types.registerType(Types::Slider, "both", {0.0, 10.0, 1.0});
    types.registerType(Types::Choice, "toggled");
    types.registerType(Types::Toggle, "toggled");
    types.registerType(Types::Text, "plain");
    types.registerType(42, "unknown");
    types.registerType(-1, "negative");

    const std::pair<const char*, Types::EditorType> cases[] = {
        {"bgColour", Types::Colour}, {"items", Types::Code},   {"both", Types::Slider},   {"toggled", Types::Toggle},
        {"plain", Types::Text},      {"unknown", Types::Text}, {"negative", Types::Text}, {"never", Types::Text}};

    for (const auto& [id, expected] : cases)
        EXPECT_EQ(types.getTypeFor(id), expected) << id;
}

TEST(ScriptComponentPropertyTypes, ALaterSliderRegistrationReplacesTheRange)
{
    // The range is replaced whole, not merged: both the maximum and the step come from the second
    // call.
    Types types;
    types.registerType(Types::Slider, "alpha", {0.0, 1.0, 0.1});
    types.registerType(Types::Slider, "alpha", {0.0, 2.0, 0.5});

    const auto r = types.getSliderRange("alpha");
    EXPECT_DOUBLE_EQ(r.max, 2.0);
    EXPECT_DOUBLE_EQ(r.stepSize, 0.5);
    EXPECT_EQ(types.getTypeFor("alpha"), Types::Slider);
}

} // namespace
} // namespace runa
