/*
 * Checks both directions between a script combo box and its widget: items and values set by the
 * script show in the widget, and a choice made in the widget reaches the attribute and the
 * script's callback.
 */
#include "tests/scripting/wrappers/WidgetTestHelpers.h"

#include "ui/frontend/RuComboBox.h"

namespace runa
{
namespace
{

using ComboBoxWrapperTest = test::WidgetWrapperTest;

TEST_F(ComboBoxWrapperTest, ItemsKeepTheSelectionOfTheValue)
{
    compileUi("const var C = Content.addComboBox('C', 0, 0); C.set('items', 'One\\nTwo\\nThree');"
              "C.set('text', 'Pick');");
    open();
    run("C.setValue(2)");
    auto* cb = dynamic_cast<RuComboBox*>(widget("C"));
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->getNumItems(), 3);
    EXPECT_EQ(cb->getSelectedId(), 2);
    EXPECT_EQ(cb->getText(), "Two");
    EXPECT_EQ(cb->getTextWhenNothingSelected(), "Pick");

    // The value stays 2 while the list is replaced, so the text moves from 'Two' to 'B', the new
    // second item.
    run("C.set('items', 'A\\nB\\nC\\nD');");
    EXPECT_EQ(cb->getNumItems(), 4);
    EXPECT_EQ(cb->getText(), "B") << "selected by id";

    run("C.setValue(4); C.set('popupAlignment', 'bottom');");
    EXPECT_EQ(cb->getSelectedId(), 4);
    EXPECT_EQ(cb->getProperties()["popupAlignment"].toString(), "bottom");
}

TEST_F(ComboBoxWrapperTest, AChoiceSetsTheAttribute)
{
    compileUi("var calls = 0; const var C = Content.addComboBox('C', 0, 0); C.set('items', 'One\\nTwo');"
              "inline function onK(c, v) { calls++; } C.setControlCallback(onK);");
    open();
    auto* cb = dynamic_cast<RuComboBox*>(widget("C"));
    ASSERT_NE(cb, nullptr);
    run("calls = 0");

    // The widget's listeners run before this returns, but the script callback may come later,
    // hence the wait below.
    cb->setSelectedId(2, juce::sendNotificationSync);
    waitFor([this] { return eval("calls") != "0"; });
    EXPECT_EQ(processor->getAttribute(content().getComponentIndex("C")), 2.0f);
    EXPECT_EQ(eval("calls"), "1");
}

} // namespace
} // namespace runa
