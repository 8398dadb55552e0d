/*
 * Builds a multipage dialog by script and checks its backdrop and the dialog shown on it. The
 * setup script just describes the pages; a dialog object exists between D.show and its closing, so
 * the tests fetch it from the backdrop after showing it. Script calls and simulated clicks then
 * have to change that dialog, and its modal page has to report back to a script function.
 */
#include "tests/scripting/wrappers/WidgetTestHelpers.h"

#include "core/gui/SafeAsyncCall.h"
#include "dialogs/Dialog.h"
#include "dialogs/Factory.h"
#include "dialogs/LabelledComponent.h"
#include "scripting/components/ScriptMultipageDialog.h"
#include "scripting/wrappers/MultipageDialogWrapper.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"

namespace runa
{
namespace
{

using Backdrop = ScriptingApi::Content::ScriptMultipageDialog::Backdrop;

class MultipageDialogWrapperTest : public test::WidgetWrapperTest
{
protected:
    void SetUp() override
    {
        if (!test::hasWindowDisplay())
            GTEST_SKIP() << test::noDisplayMessage();
    }

    /** A full-size dialog over a bright panel, with a text page and a second page. */
    void build(bool confirmClose)
    {
        // Pages and elements share one count in the order they are added: page p is 0, its text 1,
        // the name input 2, the button 3, page q 4, its text 5, the modal page m 6 and the code
        // input 7. The tests use these numbers, so inserting an element here shifts them. The
        // values object fills the code input of the modal page with "x".
        compileUi(juce::String("const var P = Content.addPanel('P', 0, 0); P.set('width', 600); P.set('height', 400);"
                               "P.setPaintRoutine(function(g) { g.fillAll(0xFFFFFFFF); });"
                               "const var D = Content.addMultipageDialog('D', 0, 0);"
                               "D.set('width', 600); D.set('height', 400); D.set('text', 'Setup');"
                               "D.set('ConfirmClose', ") +
                  (confirmClose ? "true" : "false") +
                  ");"
                  "var p = D.addPage(); D.add(p, 'SimpleText', {'Text': 'Your name:'});"
                  "D.add(p, 'TextInput', {'ID': 'name', 'Text': 'Name', 'Required': true});"
                  "D.add(p, 'Button', {'ID': 'agree', 'Text': 'Agree', 'ButtonType': 'Toggle'});"
                  "var q = D.addPage(); D.add(q, 'SimpleText', {'Text': 'Done'});"
                  "var m = D.addModalPage(); D.add(m, 'TextInput', {'ID': 'code', 'Text': 'Code'});"
                  "var result = ''; var values = {'code': 'x'};"
                  "function onModal(i, s) { result = i + s.code; }");
        open(600, 400);
        runMessageLoop(50);
    }

    Backdrop* backdrop() { return dynamic_cast<Backdrop*>(widget("D")); }

    void click(juce::Point<float> pos)
    {
        // The backdrop is called directly, with the position in its own coordinates. The message
        // loop then gives a closing dialog time to go.
        backdrop()->mouseDown(test::widgetMouseEvent(backdrop(), pos, pos));
        runMessageLoop(100);
    }
};

TEST_F(MultipageDialogWrapperTest, ShowDimsTheInterfaceAroundTheCentredDialog)
{
    build(false);
    ASSERT_NE(backdrop(), nullptr);
    EXPECT_EQ(backdrop()->getDialog(), nullptr);
    EXPECT_EQ(snapshot().getPixelAt(5, 5), juce::Colour(0xFFFFFFFF)) << "nothing dims without a dialog";

    run("D.show(false)");
    auto* d = backdrop()->getDialog();
    ASSERT_NE(d, nullptr);
    // The dialog is 500 wide and centred in 600, which leaves (600 - 500) / 2 = 50 on each side,
    // and it takes the full height.
    EXPECT_EQ(d->getBounds(), juce::Rectangle<int>(50, 0, 500, 400));

    const auto img = snapshot();
    const auto out =
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile("multipage_dialog.png");
    // A JUCE file stream appends to an existing file, so a picture from an earlier run has to go
    // first. The inner block closes the stream and completes the file.
    out.deleteFile();
    {
        juce::FileOutputStream stream(out);
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(img, stream));
    }

    // white under black at 90 %
    const auto dimmed = img.getPixelAt(10, 200);
    // 10 % of white is left: 255 * 0.1 = 25.5, so about 26, with some room for rounding.
    EXPECT_NEAR(dimmed.getRed(), 26, 2);
    EXPECT_EQ(dimmed.getRed(), dimmed.getBlue());
    EXPECT_NE(img.getPixelAt(300, 200), dimmed);

    // an appearance change builds the dialog anew
    run("D.set('DialogWidth', 400)");
    // The dialog is fetched again, since d points to the one that was replaced. At a width of 400
    // the side margins grow to (600 - 400) / 2 = 100.
    ASSERT_NE(backdrop()->getDialog(), nullptr);
    EXPECT_EQ(backdrop()->getDialog()->getBounds(), juce::Rectangle<int>(100, 0, 400, 400));
}

TEST_F(MultipageDialogWrapperTest, ABackdropClickClosesUnlessConfirmCloseIsSet)
{
    for (bool confirm : {false, true})
    {
        SCOPED_TRACE(confirm);
        build(confirm);
        run("D.show(false)");
        ASSERT_NE(backdrop()->getDialog(), nullptr);
        EXPECT_EQ(backdrop()->closesOnClick(), !confirm);

        // The point lies in the 50 pixel margin to the left of the dialog, so it hits the
        // backdrop.
        click({10.0f, 10.0f});
        EXPECT_EQ(backdrop()->getDialog() == nullptr, !confirm);
        EXPECT_EQ(eval("D.get('visible')"), confirm ? "1" : "0");

        // Cancelling closes the dialog whatever ConfirmClose says. In the first round it is
        // already closed, and the call must change nothing.
        run("D.cancel()");
        EXPECT_EQ(backdrop()->getDialog(), nullptr);
        EXPECT_EQ(eval("D.get('visible')"), "0");
    }
}

TEST_F(MultipageDialogWrapperTest, NavigationAndElementChangesReachTheShownDialog)
{
    build(false);
    run("D.show(true)");
    auto* d = backdrop()->getDialog();
    ASSERT_NE(d, nullptr);

    // submitting page 0 checks the required name first
    run("D.navigate(1, true)");
    // The name is still empty, so the dialog stays on its first page and shows an error.
    EXPECT_EQ(d->getState().currentPageIndex, 0);
    EXPECT_TRUE(d->getErrorMessage().isNotEmpty());

    run("D.setElementValue(2, 'Ada')");
    // The input widget is found through the element's own info object, number 2 in the count of
    // the setup script.
    auto* input = dynamic_cast<multipage::factory::TextInput*>(d->findPageBaseForInfoObject(
        dynamic_cast<ScriptingApi::Content::ScriptMultipageDialog*>(component("D"))->getElements()[2]));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->editor.getText(), "Ada");

    // Unlike a change of DialogWidth, this reaches the existing widget, so d and input stay valid.
    run("D.setElementProperty(2, 'EmptyText', 'type here')");
    EXPECT_EQ(input->editor.getTextToShowWhenEmpty(), "type here");

    // The same call as before now passes, because the required name has been filled in.
    run("D.navigate(1, true)");
    EXPECT_EQ(d->getState().currentPageIndex, 1);

    run("D.navigate(0, false)");
    EXPECT_EQ(d->getState().currentPageIndex, 0);

    // a modal page reports its index and state object to the finish function
    run("D.showModalPage(m, values, onModal)");
    ASSERT_TRUE(d->isModalPageShown());
    // The code input is the one element of the modal page, so it is the first child.
    auto* code = dynamic_cast<multipage::factory::TextInput*>(d->getModalContent()->getChildComponent(0));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->editor.getText(), "x");
    // The change is sent as a notification, so that the state object takes "y" in place of "x".
    code->editor.setText("y", true);
    juce::Button* ok = nullptr;
    // The search ends as soon as the function returns true. Any other button sets ok back to null,
    // so it stays null if no button reads "OK".
    callRecursive<juce::TextButton>(d->getModalPopup(),
                                    [&](juce::TextButton* b)
                                    {
                                        ok = b->getButtonText() == "OK" ? b : nullptr;
                                        return ok != nullptr;
                                    });
    ASSERT_NE(ok, nullptr);
    // A triggered click is delivered through the message queue, so the loop has to run before the
    // result can arrive.
    ok->triggerClick();
    runMessageLoop(300);
    waitFor([&] { return eval("result") != ""; });
    // 6 is the index of the modal page, y the code typed into it.
    EXPECT_EQ(eval("result"), "6y");
}

} // namespace
} // namespace runa
