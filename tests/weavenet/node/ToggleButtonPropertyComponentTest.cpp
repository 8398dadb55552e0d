/*
 * Tests the rows of a property editor: the factory that picks a row from a property id, and the
 * toggle, limit slider, text and colour rows themselves. The rows work on bare value trees,
 * without a node behind them. Each reads its property from the tree and writes back through an
 * undo manager, so the tests check the widget, the tree and the state after an undo. Button clicks
 * and colour selector changes arrive as messages, which is why the message loop is run briefly
 * before their results are read.
 */
#include "weavenet/node/ToggleButtonPropertyComponent.h"
#include "weavenet/node/NodeBase.h"

#include <gtest/gtest.h>

#include <memory>

namespace weavenet
{
namespace test
{
namespace
{

// Only integers and text count as colours; doubles, booleans, objects and void give 0. The result
// is cut to the low 32 bits, so 0x12ff90ffb1 loses its 0x12 and -1 becomes 0xffffffff. Text may be
// hexadecimal with a 0x prefix or decimal, and decimal reading stops at the first character that
// is no digit, as in "12abc".
TEST(ParseIntFromVar, ReadsColoursFromNumbersAndText)
{
    const struct
    {
        juce::var value;
        juce::int64 expected;
    } cases[] = {
        {"0xff90ffb1", 0xff90ffb1},
        {static_cast<juce::int64>(4287692721), 0xff90ffb1},
        {static_cast<juce::int64>(0x12ff90ffb1), 0xff90ffb1},
        {-1, 0xffffffff},
        {"255", 0x000000ff},
        {"12abc", 12},
        {"abc", 0},
        {2.5, 0},
        {true, 0},
        {juce::var(), 0},
        {juce::var(new juce::DynamicObject()), 0},
    };

    for (const auto& c : cases)
        EXPECT_EQ(parseIntFromVar(c.value), c.expected) << c.value.toString();
}

// The kinds of row the factory can return, with the two text rows told apart by their editor.
enum class Row
{
    Toggle,
    Colour,
    Limit,
    MultiLineText,
    SingleLineText
};

// Identifies a row by its class. What is left has to be a text row; anything else fails the check
// below and is then reported as single line text.
Row getRowKind(juce::PropertyComponent* p)
{
    if (dynamic_cast<ToggleButtonPropertyComponent*>(p) != nullptr)
        return Row::Toggle;
    if (dynamic_cast<ColourSelectorPropertyComponent*>(p) != nullptr)
        return Row::Colour;
    if (dynamic_cast<SliderWithLimit*>(p) != nullptr)
        return Row::Limit;

    auto* t = dynamic_cast<juce::TextPropertyComponent*>(p);
    // ASSERT cannot be used in a function that returns a value, so the null case is handled again
    // in the return.
    EXPECT_NE(t, nullptr);
    return t != nullptr && t->isTextEditorMultiLine() ? Row::MultiLineText : Row::SingleLineText;
}

// The longest text the row's editor accepts.
int getMaxTextLength(juce::PropertyComponent& p)
{
    for (auto* c : p.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(c))
        {
            // The text editor exists only while the label is being edited, so it has to be opened
            // before it can be fetched.
            label->showEditor();

            if (auto* editor = label->getCurrentTextEditor())
            {
                // 3000 characters exceed both limits in use, 256 and 2048, so the count that
                // remains is the limit itself.
                editor->insertTextAtCaret(juce::String::repeatedString("x", 3000));
                return editor->getTotalNumChars();
            }
        }

    // No label or no editor was found. -1 matches none of the expected lengths, so the caller's
    // check fails.
    return -1;
}

TEST(CreatePropertyComponent, ChoosesTheRowByPropertyId)
{
    // A maxLength of 0 means that no length is checked. The toggle ids also match behind a prefix,
    // as custom.HasTail shows, while Comment and NodeColour have to be the whole id. With a prefix
    // those two fall through to the plain text row.
    const struct
    {
        const char* id;
        Row kind;
        int maxLength;
    } cases[] = {
        {"NodeColour", Row::Colour, 0},
        {"MinValue", Row::Limit, 0},
        {"MaxValue", Row::Limit, 0},
        {"SplitSignal", Row::Toggle, 0},
        {"AllowCompilation", Row::Toggle, 0},
        {"HasTail", Row::Toggle, 0},
        {"SuspendOnSilence", Row::Toggle, 0},
        {"AllowPolyphonic", Row::Toggle, 0},
        {"custom.HasTail", Row::Toggle, 0},
        {"Comment", Row::MultiLineText, 2048},
        {"custom.Comment", Row::SingleLineText, 256},
        {"custom.NodeColour", Row::SingleLineText, 256},
        {"Name", Row::SingleLineText, 256},
    };

    juce::ValueTree tree("Node");
    juce::UndoManager um;

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        // The factory returns a raw pointer that the caller owns.
        std::unique_ptr<juce::PropertyComponent> p(createPropertyComponent(tree, c.id, &um));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getName(), c.id);
        EXPECT_EQ(getRowKind(p.get()), c.kind);

        if (c.kind == Row::Toggle)
        {
            EXPECT_EQ(p->getPreferredHeight(), 25);
        }

        if (c.maxLength > 0)
        {
            // No parent lays this row out, so it is given a size before its label is asked to open
            // an editor.
            p->setSize(300, 25);
            EXPECT_EQ(getMaxTextLength(*p), c.maxLength);
        }
    }
}

TEST(CreatePropertyComponent, TextRowWritesThroughTheUndoManager)
{
    juce::ValueTree tree("Node");
    // Set without the undo manager, so the undo below can take back only the row's own write.
    tree.setProperty("Name", "old", nullptr);
    juce::UndoManager um;

    std::unique_ptr<juce::PropertyComponent> p(createPropertyComponent(tree, "Name", &um));
    auto* text = dynamic_cast<juce::TextPropertyComponent*>(p.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getText(), "old");

    text->setText("new");
    EXPECT_EQ(tree["Name"].toString(), "new");

    um.undo();
    EXPECT_EQ(tree["Name"].toString(), "old");
}

TEST(ToggleButtonPropertyComponent, ClickFlipsThePropertyAndIsUndone)
{
    juce::ValueTree tree("Node");
    tree.setProperty("HasTail", true, nullptr);
    juce::UndoManager um;

    ToggleButtonPropertyComponent row(tree, "HasTail", &um);
    auto& button = row.getButton();
    EXPECT_TRUE(button.getToggleState());
    EXPECT_EQ(button.getButtonText(), "Enabled");

    // triggerClick posts a message rather than clicking at once, so the property changes only
    // while the loop below runs.
    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);

    EXPECT_FALSE(static_cast<bool>(tree["HasTail"]));
    EXPECT_FALSE(button.getToggleState());
    EXPECT_EQ(button.getButtonText(), "Disabled");

    um.undo();
    EXPECT_TRUE(static_cast<bool>(tree["HasTail"]));
    // The message loop is not run after the undo, so the button has to follow the tree's change
    // directly.
    EXPECT_TRUE(button.getToggleState());
    EXPECT_EQ(button.getButtonText(), "Enabled");
}

// The slider spans both stored limits and the current value. Zero can lower the start but never
// raises the end: 0.5..2.0 starts at 0, whereas -5 and -8 give -8..-5. Missing properties count as
// 0..1 with a step of 0.01. If the span is empty, the end moves up by one step, as in -2..-1.99.
TEST(SliderWithLimit, RangeTakesTheLimitsTheValueAndZero)
{
    const struct
    {
        juce::var minValue, maxValue, value, stepSize;
        double start, end, interval;
    } cases[] = {
        {0.5, 2.0, 1.0, {}, 0.0, 2.0, 0.01},
        {-1.0, 1.0, -3.0, 0.1, -3.0, 1.0, 0.1},
        {{}, {}, {}, {}, 0.0, 1.0, 0.01},
        {0.0, 1.0, 4.0, 0.5, 0.0, 4.0, 0.5},
        // an inverted or collapsed stored range never gives an empty slider
        {1.0, 0.0, 0.0, {}, 0.0, 1.0, 0.01},
        {0.0, 0.0, 0.0, 0.25, 0.0, 0.25, 0.25},
        {-2.0, -2.0, -2.0, {}, -2.0, -1.99, 0.01},
        {-5.0, -8.0, -6.0, {}, -8.0, -5.0, 0.01},
    };

    for (const auto& c : cases)
    {
        juce::ValueTree tree("Parameter");

        // Void entries are not written at all, so the row meets a missing property and not an
        // empty one.
        for (auto [id, v] : {std::pair<const char*, juce::var>{"MinValue", c.minValue},
                             {"MaxValue", c.maxValue},
                             {"Value", c.value},
                             {"StepSize", c.stepSize}})
            if (!v.isVoid())
                tree.setProperty(id, v, nullptr);

        SCOPED_TRACE(tree.toXmlString());
        SliderWithLimit row(tree, "MinValue", nullptr);
        auto& s = row.getSlider();
        EXPECT_DOUBLE_EQ(s.getMinimum(), c.start);
        EXPECT_DOUBLE_EQ(s.getMaximum(), c.end);
        EXPECT_DOUBLE_EQ(s.getInterval(), c.interval);
        // Holds for every case, including the inverted and collapsed ranges.
        EXPECT_LT(s.getMinimum(), s.getMaximum());
        EXPECT_FALSE(s.isScrollWheelEnabled());
        EXPECT_EQ(row.getPreferredHeight(), 25);
    }
}

// A typed value sets the step one decimal finer than its own text: "5" gives 0.1 and "0.25" gives
// 0.001. The finest step is 0.00001, which is where the eight decimals of "1.23456789" end up.
// Values outside the limits widen them.
TEST(SliderWithLimit, TypedValuesMoveTheLimitsAndRefineTheStep)
{
    juce::ValueTree tree("Parameter");
    tree.setProperty("MinValue", 0.0, nullptr);
    tree.setProperty("MaxValue", 1.0, nullptr);
    juce::UndoManager um;
    SliderWithLimit row(tree, "MaxValue", &um);
    auto& s = row.getSlider();

    // The cases build on each other, so their order matters. The limits only ever widen: the -3
    // typed in the third case is still the start in the last one.
    const struct
    {
        const char* typed;
        double interval, start, end;
    } cases[] = {
        {"0.25", 0.001, 0.0, 1.0},
        {"5", 0.1, 0.0, 5.0},
        {"-3", 0.1, -3.0, 5.0},
        {"0.3", 0.01, -3.0, 5.0},
        {"1.23456789", 0.00001, -3.0, 5.0},
        {"12.5", 0.01, -3.0, 12.5},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // Reading the text is what changes the step and the limits, so this line has to come
        // before the three checks below.
        EXPECT_DOUBLE_EQ(s.getValueFromText(c.typed), juce::String(c.typed).getDoubleValue());
        EXPECT_NEAR(s.getInterval(), c.interval, 1e-12);
        EXPECT_DOUBLE_EQ(s.getMinimum(), c.start);
        EXPECT_DOUBLE_EQ(s.getMaximum(), c.end);
    }

    // a typed value above the maximum ends up in the property
    s.setValue(s.getValueFromText("7"), juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ(static_cast<double>(tree["MaxValue"]), 7.0);
    // 7 lies within the range widened to 12.5 earlier, so the slider's maximum stays where it was.
    EXPECT_DOUBLE_EQ(s.getMaximum(), 12.5);
    um.undo();
    // Back to the value stored at the start, which was written without the undo manager.
    EXPECT_DOUBLE_EQ(static_cast<double>(tree["MaxValue"]), 1.0);

    // At least one decimal is shown, and further trailing zeros are dropped. The small remainder
    // in 12.0004 is rounded away, leaving "12.0".
    const std::pair<double, const char*> texts[] = {
        {2.0, "2.0"}, {0.25, "0.25"}, {-3.0, "-3.0"}, {12.0004, "12.0"}, {1.5, "1.5"}};

    for (const auto& [v, text] : texts)
        EXPECT_EQ(s.getTextFromValue(v), text) << v;
}

TEST(ColourSelectorPropertyComponent, ShowsTypesAndSelectsTheColour)
{
    juce::ValueTree tree("Node");
    juce::UndoManager um;
    ColourSelectorPropertyComponent row(tree, "NodeColour", &um);
    row.setSize(300, 25);
    auto& comp = row.getColourComp();
    // Matches the size of the image painted below, whatever width the row gave the component.
    comp.setSize(200, 25);

    // no colour: the plain checkerboard and eight zeros
    EXPECT_EQ(comp.getLabel().getText(), "#00000000");
    juce::Image img(juce::Image::ARGB, 200, 25, true);
    {
        // The inner scope ends the graphics context before any pixel is read.
        juce::Graphics g(img);
        comp.paint(g);
    }
    // The probes move 10 pixels to the right and then 10 down, so the shade has to change and
    // change back, as on a checkerboard.
    EXPECT_EQ(img.getPixelAt(85, 5), juce::Colour(0xff888888));
    EXPECT_EQ(img.getPixelAt(95, 5), juce::Colour(0xff444444));
    EXPECT_EQ(img.getPixelAt(95, 15), juce::Colour(0xff888888));
    EXPECT_EQ(row.getPreferredHeight(), 25);

    for (const char* typed : {"ff0000ff", "#ff0000ff", "##FF0000FF"})
    {
        // Clears the colour left by the previous spelling, so each one has to write the property
        // by itself.
        tree.setProperty("NodeColour", 0, nullptr);
        // The synchronous notification runs the label's handler before the call returns, so no
        // message loop is needed here.
        comp.getLabel().setText(typed, juce::sendNotificationSync);
        EXPECT_EQ(ColourSelectorPropertyComponent::toColour(tree["NodeColour"]), juce::Colour(0xff0000ff)) << typed;
        // However it was typed, the text is shown again with a single # and capital digits, alpha
        // first.
        EXPECT_EQ(comp.getLabel().getText(), "#FF0000FF");
    }

    // a change elsewhere shows after refresh; the selector writes continuously
    tree.setProperty("NodeColour", "4294901760", nullptr);
    // The property now holds the decimal text of 0xffff0000. The row reads it again only when
    // refreshed.
    row.refresh();
    EXPECT_EQ(comp.getColour(), juce::Colour(0xffff0000));

    ColourSelectorPropertyComponent::ColourComp::Popup popup(comp);
    EXPECT_EQ(popup.getWidth(), 300);
    // The popup is 300 wide, and a margin of 10 on either side leaves 280 for the selector.
    EXPECT_EQ(popup.getSelector().getBounds(), juce::Rectangle<int>(10, 10, 280, 280));
    EXPECT_EQ(popup.getSelector().getCurrentColour(), juce::Colour(0xffff0000));
    popup.getSelector().setCurrentColour(juce::Colour(0x8000ff00), juce::sendNotification);
    // The selector sends its change as a message, so the property is written only once the loop
    // has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(ColourSelectorPropertyComponent::toColour(tree["NodeColour"]), juce::Colour(0x8000ff00));

    um.undo();
    // Asks only that the selected colour is gone, not which earlier one came back.
    EXPECT_NE(ColourSelectorPropertyComponent::toColour(tree["NodeColour"]), juce::Colour(0x8000ff00));

    // without a zoomable viewport the call-out opens in the property panel
    juce::PropertyPanel panel;
    // This component has neither a viewport nor a property panel above it, so there is nothing to
    // open in.
    EXPECT_EQ(comp.findCallOutParent(), nullptr);
    // Created with new because the panel takes ownership of the rows added to it and deletes them.
    auto* owned = new ColourSelectorPropertyComponent(tree, "NodeColour", &um);
    panel.addProperties({owned});
    EXPECT_EQ(owned->getColourComp().findCallOutParent(), &panel);
}

} // namespace
} // namespace test
} // namespace weavenet
