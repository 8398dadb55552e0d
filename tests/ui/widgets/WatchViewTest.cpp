/*
 * Checks the watch widgets by building each one directly or through its creator function, changing
 * the value behind it and calling timerCallback() by hand. No message loop runs, so each call is
 * exactly one tick and flash levels can be compared with fixed numbers. The value bodies read
 * through a getter, which lets a test change the source between two ticks. The last test needs a
 * real script component and therefore runs on the script module fixture, while the others use
 * plain values and stub parents.
 */
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include "modules/doc/ProcessorHelpers.h"
#include "ui/widgets/MapItemWithScriptComponentConnection.h"
#include "ui/widgets/SimpleVarBody.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// Paints into a cleared transparent image, so the component needs no window or parent. It must
// already have a size, since the image takes its width and height.
juce::Image render(juce::Component& c)
{
    juce::Image img(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g(img);
    c.paintEntireComponent(g, false);
    return img;
}

TEST(LiveUpdateVarBody, AChangeFlashesAndFadesOverTwentyTicks)
{
    juce::var current = true;
    // The getter captures by reference, so the assignment to current below is what the next tick
    // reads.
    LiveUpdateVarBody body(nullptr, "enabled", [&current] { return current; });
    EXPECT_EQ(body.getDisplayType(), LiveUpdateVarBody::DisplayType::Toggle);
    EXPECT_EQ(body.getText(), "true");
    EXPECT_EQ(body.labelText(), "enabled: ");

    current = false;
    body.timerCallback();
    EXPECT_EQ(body.getText(), "");
    EXPECT_FLOAT_EQ(body.getFlashLevel(), 0.95f);

    // Eighteen more ticks make nineteen in total. At 0.05 per tick the level is then about 0.05,
    // and the twentieth tick brings it to zero.
    for (int i = 1; i < 19; ++i)
        body.timerCallback();

    EXPECT_GT(body.getFlashLevel(), 0.0f);
    body.timerCallback();
    EXPECT_NEAR(body.getFlashLevel(), 0.0f, 1e-6);
}

TEST(LiveUpdateVarBody, LabelsAndDisplayTypes)
{
    struct Case
    {
        const char* id;
        juce::var value;
        LiveUpdateVarBody::DisplayType type;
        const char* label;
    };

    const Case cases[] = {
        {"", 12, LiveUpdateVarBody::DisplayType::Text, "12"},
        {"text", "Gain", LiveUpdateVarBody::DisplayType::Text, "text: Gain"},
        {"colour", static_cast<juce::int64>(0xffff0000), LiveUpdateVarBody::DisplayType::Colour, "colour: "},
        {"visible", false, LiveUpdateVarBody::DisplayType::Toggle, "visible: "},
        {"on", 1, LiveUpdateVarBody::DisplayType::Toggle, "on: "},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        const auto v = c.value;
        LiveUpdateVarBody body(nullptr, c.id, [v] { return v; });
        EXPECT_EQ(body.getDisplayType(), c.type);
        EXPECT_EQ(body.labelText(), c.label);
        EXPECT_EQ(body.getPreferredWidth(), SimpleVarBody::codeFont().getStringWidth(c.label) + 35);
    }
}

TEST(LiveUpdateVarBody, AColourBodyFillsItsBoxWithTheColour)
{
    LiveUpdateVarBody body(nullptr, "colour", [] { return juce::var(static_cast<juce::int64>(0xffff0000)); });
    body.setSize(120, 32);
    // The inner area ends at x = 6 + 108 = 114 and its middle row is 8 + 16 / 2 = 16, so the pixel
    // read below lies 8 pixels inside the right end of the box.
    const auto img = render(body);

    // the box sits at the right end of the inner area (6, 8, 108, 16)
    const auto px = img.getPixelAt(114 - 8, 16);
    EXPECT_EQ(px.getRed(), 255);
    EXPECT_EQ(px.getGreen(), 0);
    EXPECT_EQ(px.getBlue(), 0);
}

TEST(PrimitiveArrayDisplay, KeepsElementsTheArrayLost)
{
    juce::var array(juce::Array<juce::var>{1, 2, 3});
    PrimitiveArrayDisplay display(nullptr, array);
    EXPECT_EQ(display.getShownText(), "data[0] = 1\ndata[1] = 2\ndata[2] = 3\n");
    EXPECT_EQ(display.getPreferredHeight(), juce::roundToInt(SimpleVarBody::codeFont().getHeight() * 3) + 16);

    // The array is now {7, 2}. Slot 0 is refreshed, while slot 2 has no source any more and keeps
    // its last text.
    array.getArray()->remove(2);
    array.getArray()->set(0, 7);
    display.timerCallback();
    EXPECT_EQ(display.getShownText(), "data[0] = 7\ndata[1] = 2\ndata[2] = 3\n");

    // Appends two elements, giving {7, 2, 8, 9}. The kept slot 2 is overwritten with 8 and a
    // fourth line appears.
    array.getArray()->add(8, 9);
    display.timerCallback();
    EXPECT_EQ(display.getShownText(), "data[0] = 7\ndata[1] = 2\ndata[2] = 8\ndata[3] = 9\n");
}

// Returns a null processor, yet the first case below still expects a body: having this type as
// parent is enough.
struct ParentWithProcessor : public juce::Component, public ProcessorHelpers::ObjectWithProcessor
{
    Processor* getProcessor() override { return nullptr; }
};

TEST(WatchViewCreators, MakeBodiesOnlyForTheirValues)
{
    ParentWithProcessor knowing;
    juce::Component plain;

    struct Case
    {
        juce::Component* parent;
        juce::var value;
        bool expected;
    };

    // A body needs both a parent of the right type and a flat array. The plain parent, the nested
    // array and the bare number each break one condition.
    const Case cases[] = {
        {&knowing, juce::Array<juce::var>{1, 2}, true},
        {&plain, juce::Array<juce::var>{1, 2}, false},
        {&knowing, juce::Array<juce::var>{1, juce::Array<juce::var>{2}}, false},
        {&knowing, 5, false},
    };

    for (const auto& c : cases)
    {
        std::unique_ptr<juce::Component> body(createPrimitiveArrayBody(c.parent, c.value));
        EXPECT_EQ(body != nullptr, c.expected) << juce::JSON::toString(c.value, true);
    }

    EXPECT_EQ(createValueDisplayBody(&plain, 5), nullptr);
    EXPECT_EQ(createPropertyMapBody(&plain, juce::var(new juce::DynamicObject())), nullptr);
}

TEST(ComponentValueDisplay, BarWidths)
{
    // The width is 39 times the value, held between 8 and 39: 0.5 gives 19.5, 0 and -1 give 8, and
    // 2 gives 39.
    const std::pair<float, float> cases[] = {{0.5f, 19.5f}, {0.0f, 8.0f}, {-1.0f, 8.0f}, {2.0f, 39.0f}};

    for (const auto& [v, w] : cases)
        EXPECT_FLOAT_EQ(ScriptingObjects::ComponentValueDisplay::barWidth(v), w) << v;
}

class ComponentWatchTest : public test::ScriptModuleTest
{
};

TEST_F(ComponentWatchTest, MapItemsFollowTheirComponent)
{
    const auto r = compile("const var K = Content.addKnob('K', 0, 0); K.set('text', 'Gain');");
    ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    auto* k = processor->getScriptingContent()->getComponentWithName("K");

    auto* o = new juce::DynamicObject();
    o->setProperty("component", juce::var(k));
    o->setProperty("properties", juce::Array<juce::var>{"text", "visible"});
    std::unique_ptr<juce::Component> map(createPropertyMapBody(nullptr, juce::var(o)));
    auto* item = dynamic_cast<ComponentWithPreferredSize*>(map.get());
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->getNumChildrenWithPreferredSize(), 2);
    // Each of the two property rows adds 32, so the total is 93.
    EXPECT_EQ(item->getPreferredHeight(), 24 + 32 + 32 + 5);

    auto* text = dynamic_cast<LiveUpdateVarBody*>(item->getChildWithPreferredSize(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->labelText(), "text: Gain");

    std::unique_ptr<juce::Component> display(createValueDisplayBody(nullptr, juce::var(k)));
    auto* valueDisplay = dynamic_cast<ScriptingObjects::ComponentValueDisplay*>(display.get());
    ASSERT_NE(valueDisplay, nullptr);
    // The value changes after the display was built, so the single tick below sees a difference
    // and starts the flash.
    k->setValue(0.5);
    valueDisplay->timerCallback();
    EXPECT_FLOAT_EQ(valueDisplay->getLastValue(), static_cast<float>(k->getValueNormalized()));
    EXPECT_FLOAT_EQ(valueDisplay->getFlashLevel(), 0.95f);
}

} // namespace
} // namespace runa
