/*
 * Tests how an editor takes and gives up the copy and paste focus. Grabbing the focus asks the
 * installed HandlerFunction for the object responsible for the component; if there is one, it is
 * told of the target and the editor becomes selected, which paintOutlineIfSelected makes visible.
 * The function pointer is static state shared by all targets, so the fixture installs it per test
 * and clears it afterwards.
 */
#include "core/gui/CopyPasteTarget.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

struct TableLikeEditor : public juce::Component, public CopyPasteTarget
{
    TableLikeEditor() { setSize(20, 10); }

    juce::String getObjectTypeName() override { return "Table"; }
    void copyAction() override {}
    void pasteAction() override {}

    juce::Image paintOutline()
    {
        juce::Image img(juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics g(img);
        paintOutlineIfSelected(g);
        return img;
    }
};

struct RecordingHandler : public CopyPasteTargetHandler
{
    void setCopyAndPasteFocus(CopyPasteTarget* t) override
    {
        target = t;
        // Counting the calls tells a repeated notification from none, which the target pointer
        // alone cannot show.
        ++calls;
    }

    CopyPasteTarget* target = nullptr;
    int calls = 0;
};

class CopyPasteFocus : public ::testing::Test
{
protected:
    // The installed function is a member of the fixture, so the static pointer must be cleared
    // before the fixture is destroyed.
    void TearDown() override { CopyPasteTarget::setHandlerFunction(nullptr); }

    void install()
    {
        // The lambda reads respond when it is called, so a test can change the answer after
        // install().
        function.getHandlerForComponent = [this](juce::Component* c) -> CopyPasteTargetHandler*
        {
            lastAsked = c;
            return respond ? &handler : nullptr;
        };
        CopyPasteTarget::setHandlerFunction(&function);
    }

    CopyPasteTarget::HandlerFunction function;
    RecordingHandler handler;
    juce::Component* lastAsked = nullptr;
    bool respond = true;
    TableLikeEditor editor;
};

TEST_F(CopyPasteFocus, WithoutAHandlerTheFocusHasNoEffect)
{
    editor.grabCopyAndPasteFocus();
    EXPECT_FALSE(editor.isSelected());
    EXPECT_EQ(editor.paintOutline().getPixelAt(0, 0).getAlpha(), 0);

    editor.dismissCopyAndPasteFocus();
    EXPECT_FALSE(editor.isSelected());
}

TEST_F(CopyPasteFocus, TheResponsibleObjectIsToldOfTheTargetAndItsDismissal)
{
    install();

    editor.grabCopyAndPasteFocus();
    EXPECT_EQ(lastAsked, &editor);
    EXPECT_EQ(handler.target, &editor);
    EXPECT_TRUE(editor.isSelected());

    const auto img = editor.paintOutline();
    const auto edge = img.getPixelAt(0, 0);
    // An alpha of 77 is about 0.3 of 255. The colour channels get a wider tolerance because
    // premultiplied storage loses precision at low alpha.
    EXPECT_NEAR(edge.getAlpha(), 77, 2);
    EXPECT_NEAR(edge.getRed(), 0x90, 3);
    EXPECT_NEAR(edge.getGreen(), 0xff, 3);
    EXPECT_NEAR(edge.getBlue(), 0xb1, 3);
    EXPECT_EQ(img.getPixelAt(img.getWidth() - 1, img.getHeight() - 1).getAlpha(), edge.getAlpha());
    EXPECT_EQ(img.getPixelAt(5, 5).getAlpha(), 0);

    editor.dismissCopyAndPasteFocus();
    EXPECT_EQ(handler.target, nullptr);
    // One call came from the grab with the editor and one from the dismissal with null.
    EXPECT_EQ(handler.calls, 2);
    EXPECT_FALSE(editor.isSelected());

    // Not selected: nothing to dismiss.
    editor.dismissCopyAndPasteFocus();
    EXPECT_EQ(handler.calls, 2);
}

TEST_F(CopyPasteFocus, AComponentWithoutAResponsibleObjectIsNotSelected)
{
    install();
    respond = false;

    editor.grabCopyAndPasteFocus();
    EXPECT_FALSE(editor.isSelected());
    EXPECT_EQ(handler.calls, 0);
}

TEST_F(CopyPasteFocus, DeselectClearsOnlyTheSelection)
{
    install();
    editor.grabCopyAndPasteFocus();

    editor.deselect();
    EXPECT_FALSE(editor.isSelected());
    // deselect() does not notify the handler, which therefore still holds the editor as its
    // target.
    EXPECT_EQ(handler.target, &editor);
    EXPECT_EQ(editor.paintOutline().getPixelAt(0, 0).getAlpha(), 0);
}

} // namespace
} // namespace runa
