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

enum class Row
{
    Toggle,
    Colour,
    Limit,
    MultiLineText,
    SingleLineText
};

Row getRowKind(juce::PropertyComponent* p)
{
    if (dynamic_cast<ToggleButtonPropertyComponent*>(p) != nullptr)
        return Row::Toggle;
    if (dynamic_cast<ColourSelectorPropertyComponent*>(p) != nullptr)
        return Row::Colour;
    if (dynamic_cast<SliderWithLimit*>(p) != nullptr)
        return Row::Limit;

    auto* t = dynamic_cast<juce::TextPropertyComponent*>(p);
    EXPECT_NE(t, nullptr);
    return t != nullptr && t->isTextEditorMultiLine() ? Row::MultiLineText : Row::SingleLineText;
}

// The longest text the row's editor accepts.
int getMaxTextLength(juce::PropertyComponent& p)
{
    for (auto* c : p.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(c))
        {
            label->showEditor();

            if (auto* editor = label->getCurrentTextEditor())
            {
                editor->insertTextAtCaret(juce::String::repeatedString("x", 3000));
                return editor->getTotalNumChars();
            }
        }

    return -1;
}

TEST(CreatePropertyComponent, ChoosesTheRowByPropertyId)
{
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
            p->setSize(300, 25);
            EXPECT_EQ(getMaxTextLength(*p), c.maxLength);
        }
    }
}

TEST(CreatePropertyComponent, TextRowWritesThroughTheUndoManager)
{
    juce::ValueTree tree("Node");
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

    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);

    EXPECT_FALSE(static_cast<bool>(tree["HasTail"]));
    EXPECT_FALSE(button.getToggleState());
    EXPECT_EQ(button.getButtonText(), "Disabled");

    um.undo();
    EXPECT_TRUE(static_cast<bool>(tree["HasTail"]));
    EXPECT_TRUE(button.getToggleState());
    EXPECT_EQ(button.getButtonText(), "Enabled");
}

} // namespace
} // namespace test
} // namespace weavenet
