/*
 * Runs a SettingWindows over a fresh settings tree and checks both what the panel shows and what
 * ends up in the tree. A test opens the window through the fixture, finds editors by their visible
 * names, edits them or hands a button to buttonClicked, then reads the tree and the dialogs
 * recorded by the scripted presenter. Filter changes, tab clicks and tree changes take effect in
 * the message loop, so tests run it before they look. Save and Cancel delete the window, which is
 * why it is held by a SafePointer, and the tree has to outlive the window that refers to it.
 */
#include "resources/settings/SettingWindows.h"

#include "markdown/MarkdownHelpButton.h"
#include "resources/settings/RunaSettings.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "ui/data/FileNameValuePropertyComponent.h"

#include <gtest/gtest.h>

#include <memory>

namespace runa
{
namespace
{

using Data = RunaSettings::Data;

/** Every component of the type below the root, depth first. */
template <class T>
juce::Array<T*> findAll(juce::Component& root)
{
    // A component is added before its own descendants and siblings keep their child order, so
    // results have a fixed order that tests can compare. The root itself is not tested against T.
    // The pointers are not owned and go stale once the panel drops its editors.
    juce::Array<T*> found;

    for (auto* c : root.getChildren())
    {
        if (auto* t = dynamic_cast<T*>(c))
            found.add(t);

        found.addArray(findAll<T>(*c));
    }

    return found;
}

// Keeps the panel's order, so comparing the result with a StringArray checks the order of the
// editors as well as their names.
juce::StringArray editorNames(SettingWindows& w)
{
    juce::StringArray names;

    for (auto* p : findAll<juce::PropertyComponent>(w.getPropertyPanel()))
        names.add(p->getName());

    return names;
}

// The search ends at the first editor of that name. The result is null when there is no such
// editor and also when it is of another kind, so a non-null result proves the name and the type
// together.
template <class T>
T* findEditor(SettingWindows& w, const juce::String& name)
{
    for (auto* p : findAll<juce::PropertyComponent>(w.getPropertyPanel()))
        if (p->getName() == name)
            return dynamic_cast<T*>(p);

    return nullptr;
}

// A missing category or key gives an invalid tree, whose property is a void var, so a wrong name
// shows up as an empty value in the comparison instead of a crash.
juce::var valueOf(Data& d, const char* category, const char* key)
{
    return d.data.getChildWithName(category).getChildWithName(key).getProperty("value");
}

class SettingWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping here leaves data and window null. The test body is then not run, but TearDown
        // still is, so it has to cope with a window that was never opened.
        if (!test::hasWindowDisplay())
            GTEST_SKIP() << test::noDisplayMessage();

        data = std::make_unique<Data>(nullptr);
    }

    void TearDown() override
    {
        // The pointer is already null when the test closed the window through Save or Cancel.
        // Otherwise the window is deleted here, while data and presenter are still alive.
        if (window != nullptr)
            delete window.getComponent();

        // messages posted by a closing window reach this test's presenter
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }

    // An empty category list stands for the full list of ids. The window is not owned through the
    // returned reference, which dangles after Save or Cancel. A second call overwrites the
    // pointer, so the earlier window must be gone by then.
    SettingWindows& open(const juce::Array<juce::Identifier>& categories = {})
    {
        window = new SettingWindows(*data, categories);
        return *window;
    }

    /** Types the text into the named text editor as the user would. */
    void type(const juce::String& editorName, const juce::String& text)
    {
        // ASSERT_NE leaves just this helper when the editor is missing; the calling test records
        // the failure and carries on.
        auto* e = findEditor<juce::TextPropertyComponent>(*window, editorName);
        ASSERT_NE(e, nullptr) << editorName;
        e->setText(text);
    }

    // Collects the dialogs in windows and replies with answer. Tests that loop clear the list at
    // the start of a round, so that its size counts the dialogs of that round.
    test::ScriptedDialogPresenter presenter;
    std::unique_ptr<Data> data;
    juce::Component::SafePointer<SettingWindows> window;
};

TEST_F(SettingWindowsTest, OpensWithTheTreesOwnCategoriesAndItsLayout)
{
    auto& w = open();
    EXPECT_EQ(w.getWidth(), 800);
    EXPECT_EQ(w.getHeight(), 650);

    juce::StringArray tabs;

    for (auto* t : w.getVisibleTabs())
        tabs.add(t->getButtonText());

    EXPECT_EQ(tabs, juce::StringArray({"All", "Development"}));
    EXPECT_TRUE(w.getVisibleTabs()[0]->getToggleState());

    EXPECT_EQ(w.getPropertyPanel().getSectionNames(), juce::StringArray({"Other Settings"}));
    EXPECT_EQ(editorNames(w).size(), 10);
    EXPECT_EQ(w.getCurrentCategories(), Data::getCategoryIds());

    struct Case
    {
        juce::Component* c;
        juce::Rectangle<int> bounds;
    };

    // Bounds are relative to each component's parent. The tabs stack without a gap (83 + 40 =
    // 123), the filter ends one pixel inside the window (33 + 766 = 799), and the three buttons
    // run from 285 to 515, which centres them on 400, half the window's width.
    const Case layout[] = {
        {w.getVisibleTabs()[0], {1, 83, 120, 40}},
        {w.getVisibleTabs()[1], {1, 123, 120, 40}},
        {&w.getFilterEditor(), {33, 51, 766, 28}},
        {&w.getSaveButton(), {285, 594, 70, 30}},
        {&w.getCancelButton(), {365, 594, 70, 30}},
        {&w.getUndoButton(), {445, 594, 70, 30}},
        {w.getPropertyPanel().getParentComponent(), {131, 93, 658, 466}},
    };

    for (const auto& l : layout)
        EXPECT_EQ(l.c->getBounds(), l.bounds) << l.c->getName();

    // The panel sits at the origin of its parent and has the same 658 by 466 size as the parent in
    // the table above, so it fills it.
    EXPECT_EQ(w.getPropertyPanel().getBounds(), juce::Rectangle<int>(0, 0, 658, 466));
    EXPECT_EQ(w.getPropertyPanel().getViewport().getScrollBarThickness(), 13);
}

TEST_F(SettingWindowsTest, EditorsMatchTheKindOfSettingAndGetTheirHelp)
{
    auto& w = open();

    EXPECT_NE(findEditor<juce::BooleanPropertyComponent>(w, "Enable Autosave"), nullptr);
    EXPECT_NE(findEditor<juce::TextPropertyComponent>(w, "Autosave Interval"), nullptr);
    EXPECT_NE(findEditor<juce::ChoicePropertyComponent>(w, "Global Runa Scale Factor"), nullptr);
    EXPECT_NE(findEditor<FileNameValuePropertyComponent>(w, "Global Sample Path"), nullptr);
    EXPECT_NE(findEditor<FileNameValuePropertyComponent>(w, "External Editor Path"), nullptr);

    int withHelp = 0;

    // The expected number of help buttons is counted from the tree itself, so adding a setting
    // with or without help text needs no change here.
    for (auto setting : data->data.getChildWithName("OtherSettings"))
        if (Data::getHelpMarkdown(setting.getType()).isNotEmpty())
            ++withHelp;

    const auto buttons = findAll<MarkdownHelpButton>(w.getPropertyPanel());
    EXPECT_EQ(buttons.size(), withHelp);

    for (auto* b : buttons)
    {
        ASSERT_NE(b->getAttachedComponent(), nullptr);
        // An editor's name is its key with spaces put in, so "Autosave Interval" without spaces
        // gives AutosaveInterval, the key under which the help text is looked up.
        const auto key = b->getAttachedComponent()->getName().removeCharacters(" ");
        EXPECT_EQ(b->getHelpText(), Data::getHelpMarkdown(juce::Identifier(key)));
        EXPECT_FLOAT_EQ(b->getFontSize(), 15.0f);
    }
}

TEST_F(SettingWindowsTest, FilterNarrowsTheEditorsAndClearingRestoresThem)
{
    auto& w = open();

    struct Case
    {
        const char* filter;
        juce::StringArray editors;
    };

    // The second row repeats the first in capitals, as matching ignores case. The last row matches
    // nothing, and then the section heading has to vanish along with its editors.
    const Case cases[] = {
        {"auto", {"Enable Autosave", "Autosave Interval", "Auto Show Workspace"}},
        {"AUTO", {"Enable Autosave", "Autosave Interval", "Auto Show Workspace"}},
        {"nothing matches this", {}},
    };

    for (const auto& c : cases)
    {
        // the editor tells its listeners asynchronously
        w.getFilterEditor().setText(c.filter, true);
        EXPECT_TRUE(test::runMessageLoopUntil([&] { return editorNames(w) == c.editors; }, 2000)) << c.filter;
        EXPECT_EQ(w.getPropertyPanel().getSectionNames().size(), c.editors.isEmpty() ? 0 : 1) << c.filter;
    }

    // The last case left the panel without editors, so ten names can come back only through a
    // rebuild after the text is cleared.
    w.getFilterEditor().setText({}, true);
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return editorNames(w).size() == 10; }, 2000));
}

// The interval accepts 1 to 30, so 45 brings up the dialog. With answer 1 (OK) the value becomes
// the default 5. With answer 0 (Cancel) it returns to what stood before: 12 if that was typed
// first, or 5 if nothing was.
TEST_F(SettingWindowsTest, WrongInputLoadsTheDefaultOrRestoresTheOldValue)
{
    struct Case
    {
        int answer;
        const char* before;
        juce::var expected;
    };

    // OK loads the default, Cancel the value from before the rejected edit
    const Case cases[] = {{1, nullptr, juce::var(5)}, {0, "12", juce::var("12")}, {0, nullptr, juce::var(5)}};

    for (const auto& c : cases)
    {
        // Replacing the tree is possible because the previous round deleted its window at the end;
        // a window still open would refer to the destroyed tree.
        data = std::make_unique<Data>(nullptr);
        presenter.windows.clear();
        presenter.answer = c.answer;
        open();

        if (c.before != nullptr)
            type("Autosave Interval", c.before);

        // The accepted 12 must not have asked anything, so the single dialog counted below belongs
        // to the 45.
        ASSERT_TRUE(presenter.windows.empty());
        type("Autosave Interval", "45");

        // The dialog is recorded and answered while the text is being set, so no message loop is
        // needed before the checks.
        ASSERT_EQ(presenter.windows.size(), 1u);
        EXPECT_EQ(presenter.windows[0].title, "Wrong input");
        EXPECT_EQ(presenter.windows[0].bodyText,
                  "The autosave interval must be between 1 and 30 minutes\nPress OK to load the default value.");
        EXPECT_EQ(presenter.windows[0].iconType, 2);
        EXPECT_EQ(presenter.windows[0].buttons, juce::StringArray({"OK", "Cancel"}));

        const auto now = valueOf(*data, "OtherSettings", "AutosaveInterval");
        // Compared as text because a typed value is stored as a string and a default may be a
        // number; "5" and 5 count as the same here.
        EXPECT_EQ(now.toString(), c.expected.toString()) << c.answer;
        EXPECT_EQ(findEditor<juce::TextPropertyComponent>(*window, "Autosave Interval")->getText(),
                  c.expected.toString());

        // asked once per change: the window's own correction is not checked again
        EXPECT_EQ(presenter.windows.size(), 1u);

        // Deleting the window without Save reverts its edits as Cancel does. In the round that
        // typed 12 first, the tree therefore goes from 12 back to 5.
        delete window.getComponent();
        EXPECT_EQ(valueOf(*data, "OtherSettings", "AutosaveInterval").toString(), "5");
    }
}

TEST_F(SettingWindowsTest, CancelUndoesEveryEditAndSaveKeepsThemAndSaysTheyAreNotStored)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getFullPathName();

    // Moves four settings of three editor kinds away from their defaults: autosave from on to off,
    // line numbers from off to on, the interval from 5 to 12 and the path from empty to a folder.
    // Both outcomes below can then be told apart for each setting.
    auto edit = [&](SettingWindows& w)
    {
        findEditor<juce::BooleanPropertyComponent>(w, "Enable Autosave")->setState(false);
        findEditor<juce::BooleanPropertyComponent>(w, "Enable Shader Line Numbers")->setState(true);
        type("Autosave Interval", "12");
        findEditor<FileNameValuePropertyComponent>(w, "External Editor Path")->getValue().setValue(folder);
    };

    struct Case
    {
        bool save;
    };

    for (const auto c : {Case{false}, Case{true}})
    {
        data = std::make_unique<Data>(nullptr);
        presenter.windows.clear();
        auto& w = open();
        edit(w);

        // Edits reach the tree at once, before either button. Save therefore has to keep what is
        // there, and Cancel has to take it back.
        EXPECT_FALSE((bool)data->getSetting("EnableAutosave"));
        EXPECT_EQ(data->getSetting("AutosaveInterval").toString(), "12");
        ASSERT_TRUE(presenter.windows.empty());

        // The window is deleted inside this call, so w must not be used afterwards; the checks
        // below go through data and the SafePointer.
        w.buttonClicked(c.save ? &w.getSaveButton() : &w.getCancelButton());
        EXPECT_EQ(window.getComponent(), nullptr);

        // Lets messages posted while closing arrive. Without it the notice after Save could be
        // missed, and the check that Cancel shows none would prove little.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);

        if (c.save)
        {
            EXPECT_FALSE((bool)data->getSetting("EnableAutosave"));
            EXPECT_TRUE((bool)data->getSetting("EnableShaderLineNumbers"));
            EXPECT_EQ(data->getSetting("AutosaveInterval").toString(), "12");
            EXPECT_EQ(data->getSetting("ExternalEditorPath").toString(), folder);

            // Save keeps the values in memory, but Other Settings has no file to be written to, so
            // the user is told once that they will be lost.
            ASSERT_EQ(presenter.windows.size(), 1u);
            EXPECT_EQ(presenter.windows[0].title, "Settings not saved");
            EXPECT_TRUE(presenter.windows[0].bodyText.contains("Other Settings"));
            EXPECT_TRUE(presenter.windows[0].bodyText.contains("lost when the plug-in closes"));
        }
        else
        {
            EXPECT_TRUE((bool)data->getSetting("EnableAutosave"));
            EXPECT_FALSE((bool)data->getSetting("EnableShaderLineNumbers"));
            EXPECT_EQ(data->getSetting("AutosaveInterval").toString(), "5");
            EXPECT_EQ(data->getSetting("ExternalEditorPath").toString(), "");
            EXPECT_TRUE(presenter.windows.empty());
        }
    }
}

TEST_F(SettingWindowsTest, ClosingMakesTheKeptValueTakeEffect)
{
    auto& desktop = juce::Desktop::getInstance();
    // The scale factor belongs to the whole process, so the value found here is put back at the
    // end for the tests that follow.
    const auto scaleBefore = desktop.getGlobalScaleFactor();

    struct Case
    {
        bool save;
        float scaleAfterClosing;
    };

    // a cancelled edit is not left in effect behind the reverted value
    for (const auto c : {Case{false, 1.0f}, Case{true, 1.25f}})
    {
        // Starting from 1.0 in both rounds means that a factor of 1.25 can come only from the edit
        // made below.
        desktop.setGlobalScaleFactor(1.0f);
        data = std::make_unique<Data>(nullptr);
        auto& w = open();

        auto* scale = findEditor<juce::ChoicePropertyComponent>(w, "Global Runa Scale Factor");
        ASSERT_NE(scale, nullptr);
        auto combos = findAll<juce::ComboBox>(*scale);
        ASSERT_EQ(combos.size(), 1);
        // Index 3 is the "125%" entry. The synchronous notification makes the tree and the desktop
        // scale change before the next line reads them.
        combos[0]->setSelectedItemIndex(3, juce::sendNotificationSync);
        EXPECT_EQ(data->getSetting("GlobalRunaScaleFactor").toString(), "125%");
        EXPECT_FLOAT_EQ(desktop.getGlobalScaleFactor(), 1.25f);

        w.buttonClicked(c.save ? &w.getSaveButton() : &w.getCancelButton());
        EXPECT_EQ(data->getSetting("GlobalRunaScaleFactor").toString(), c.save ? "125%" : "100%");
        // Cancel has to undo two things: the stored text goes back to "100%" and the desktop goes
        // back from 1.25 to 1.0. Checking the tree alone would miss a scale left in effect.
        EXPECT_FLOAT_EQ(desktop.getGlobalScaleFactor(), c.scaleAfterClosing) << c.save;
    }

    desktop.setGlobalScaleFactor(scaleBefore);
}

// Both rounds can share one tree, since neither leaves a change in it. In the second round the
// interval goes from 5 to 12 and back to 5, and Save has to treat that as nothing to report.
TEST_F(SettingWindowsTest, SaveWithoutEditsOrWithEditsUndoneSaysNothing)
{
    for (const bool editAndUndo : {false, true})
    {
        presenter.windows.clear();
        auto& w = open();

        if (editAndUndo)
        {
            type("Autosave Interval", "12");
            w.buttonClicked(&w.getUndoButton());
        }

        w.buttonClicked(&w.getSaveButton());
        EXPECT_EQ(window.getComponent(), nullptr);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        EXPECT_TRUE(presenter.windows.empty()) << editAndUndo;
    }
}

// The two edits are separate undo steps even though no message loop runs between them: 5, 12, 20
// goes back to 12 and then to 5. Undoing also passes the range check without a dialog.
TEST_F(SettingWindowsTest, UndoRevertsOneEditAtATime)
{
    auto& w = open();
    type("Autosave Interval", "12");
    type("Autosave Interval", "20");

    w.buttonClicked(&w.getUndoButton());
    EXPECT_EQ(data->getSetting("AutosaveInterval").toString(), "12");
    w.buttonClicked(&w.getUndoButton());
    EXPECT_EQ(data->getSetting("AutosaveInterval").toString(), "5");
    EXPECT_TRUE(presenter.windows.empty());
}

TEST_F(SettingWindowsTest, WriteCategoryFileWritesNothingForCategoriesWithoutAFile)
{
    auto& w = open();
    // A ValueTree is a handle to shared data, so the properties set here change the tree the
    // window works on, and the later read sees what the window wrote.
    auto autosave = data->data.getChildWithName("OtherSettings").getChildWithName("EnableAutosave");
    autosave.setProperty("options", "Yes\nNo", nullptr);
    autosave.setProperty("value", true, nullptr);

    const char* categories[] = {"OtherSettings", "AudioSettings", "MidiSettings", "GeneralSettings", "ProjectSettings"};

    // The return value tells whether a file was written. OtherSettings returns false as well, yet
    // its toggle is still turned from true into "Yes" on the way, as the last check shows.
    for (auto* c : categories)
        EXPECT_FALSE(w.writeCategoryFile(c)) << c;

    // toggles with the yes/no options are stored as text
    EXPECT_EQ(autosave.getProperty("value"), juce::var("Yes"));
}

TEST_F(SettingWindowsTest, ProjectCategoriesShowTheirTabAndTextEditors)
{
    // Has to come before open, so that the project section is there when the window first builds
    // its panel.
    data->loadProjectCategories();
    auto& w = open({"ProjectSettings"});

    juce::StringArray tabs;

    for (auto* t : w.getVisibleTabs())
        tabs.add(t->getButtonText());

    EXPECT_EQ(tabs, juce::StringArray({"All", "Project"}));
    EXPECT_EQ(w.getPropertyPanel().getSectionNames(), juce::StringArray({"Project Settings"}));

    struct Case
    {
        const char* editor;
        bool multiLine;
    };

    const Case cases[] = {{"Extra Definitions Windows", true}, {"Extra Definitions Linux", true}, {"Name", false}};

    for (const auto& c : cases)
    {
        auto* e = findEditor<juce::TextPropertyComponent>(w, c.editor);
        ASSERT_NE(e, nullptr) << c.editor;
        EXPECT_EQ(e->isTextEditorMultiLine(), c.multiLine) << c.editor;
    }

    // the "Project" tab shows the project, user and expansion categories that the tree holds
    w.getVisibleTabs()[1]->triggerClick();
    // The click is handled in the message loop. The result of the wait is not checked, because the
    // comparison below fails with the actual section names if it timed out.
    test::runMessageLoopUntil([&] { return w.getPropertyPanel().getSectionNames().size() == 3; }, 2000);
    EXPECT_EQ(w.getPropertyPanel().getSectionNames(),
              juce::StringArray({"Project Settings", "User Settings", "Expansion Settings"}));
}

TEST_F(SettingWindowsTest, CategoriesLoadedWhileOpenAppearAfterTheChangeMessage)
{
    auto& w = open({"ProjectSettings"});
    // A requested category that the tree does not hold yet gives an empty panel, not an error. The
    // open window then picks it up once the tree's change message has arrived.
    EXPECT_TRUE(w.getPropertyPanel().getSectionNames().isEmpty());

    data->loadProjectCategories();
    EXPECT_TRUE(test::runMessageLoopUntil(
        [&] { return w.getPropertyPanel().getSectionNames().contains("Project Settings"); }, 5000));
}

TEST_F(SettingWindowsTest, ScreenshotOfTheOpenWindowIsAPng)
{
    auto& w = open();
    w.showAsDesktopWindow();
    test::runMessageLoopFor(50);
    ASSERT_TRUE(w.isOnDesktop());

    // A scale of 1.0 gives one image pixel per layout unit, so the picture is 800 by 650 and the
    // layout's coordinates can be used to read its pixels.
    const auto shot = w.createComponentSnapshot(w.getLocalBounds(), true, 1.0f);
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile("SettingWindows.png");
    // A FileOutputStream appends to an existing file, so a picture from an earlier run would stay
    // at the front and be the one that is decoded.
    file.deleteFile();

    {
        // The inner scope closes the stream, which writes out its buffer before the size is read
        // and the file is decoded.
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        juce::PNGImageFormat png;
        ASSERT_TRUE(png.writeImageToStream(shot, out));
    }

    ASSERT_GT(file.getSize(), 0);
    const auto decoded = juce::ImageFileFormat::loadFrom(file);
    ASSERT_TRUE(decoded.isValid());
    EXPECT_EQ(decoded.getWidth(), 800);
    EXPECT_EQ(decoded.getHeight(), 650);

    struct Case
    {
        int x, y;
        juce::uint32 argb;
    };

    // outline, title bar, bottom bar and the selected "All" tab
    const Case pixels[] = {{0, 0, 0xff666666}, {10, 10, 0xff333333}, {10, 640, 0xff333333}, {10, 90, 0xff444444}};

    // Exact colours can be compared because PNG is lossless. The point (10, 90), for example, lies
    // in the first tab, which covers y from 83 to 122.
    for (const auto& p : pixels)
        EXPECT_EQ(decoded.getPixelAt(p.x, p.y).getARGB(), p.argb) << p.x << "," << p.y;

    // both 4-pixel shadows are darkest at their top and fade out downwards
    const int shadowTops[] = {79, 569};

    // The upper shadow starts right below the filter editor (51 + 28 = 79) and its fourth row, 82,
    // is the last one above the tabs at 83. Comparing y with y + 3 thus takes the first and last
    // row of each shadow.
    for (const auto y : shadowTops)
        EXPECT_LT(decoded.getPixelAt(10, y).getBrightness(), decoded.getPixelAt(10, y + 3).getBrightness()) << y;
}

} // namespace
} // namespace runa
