/*
 * Shows how drawing requests reach functions registered by a script, and what is painted when
 * those functions are missing, fail or cannot run. Typically a test registers functions on a
 * script object, wraps it in a local look, calls a draw method on a small image and then compares
 * pixels or reads back the object the script was handed. Script variables such as calls and
 * lastObj carry the results and are read by evaluating expressions in the same engine. The last
 * fixture instead registers a global look, whose arrival and removal are awaited by running the
 * message loop.
 */
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include "core/gui/DialogServices.h"
#include "core/gui/DialogWindowWithBackgroundThread.h"
#include "frontend/LockHelpers.h"
#include "scripting/graphics/ScriptedLookAndFeelLaf.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "tests/ui/laf/LookPictures.h"
#include "ui/data/SliderPackData.h"
#include "ui/data/Table.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/frontend/RuSlider.h"

#include <atomic>
#include <thread>

namespace runa
{
namespace
{

using SLAF = ScriptingObjects::ScriptedLookAndFeel;

// Keeps a toggle button drawn by a script function that counts its calls and stores the object it
// received. The parent is declared before the button, so the button is destroyed first.
class ScriptedLookAndFeelTest : public test::ScriptModuleTest
{
protected:
    void SetUp() override
    {
        // The fill is red when on and blue when off, so one pixel tells which state was drawn. The
        // throw comes after the fill, so a half-finished recording would show as the new colour.
        // The number registered as drawComboBox is there to be rejected as a function.
        const auto r = compile("const var laf = Content.createLocalLookAndFeel();"
                               "var calls = 0; var shouldThrow = false; var lastObj;"
                               "laf.registerFunction('drawToggleButton', function(g, obj) {"
                               "  calls++; lastObj = obj;"
                               "  g.fillAll(obj.value ? 0xFFFF0000 : 0xFF0000FF);"
                               "  if (shouldThrow) undefinedFunction();"
                               "});"
                               "laf.registerFunction('drawComboBox', 12);");
        ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();

        object = dynamic_cast<SLAF*>(value("laf").getObject());
        ASSERT_NE(object, nullptr);
        laf = std::make_unique<SLAF::LocalLaf>(object);

        parent.setName("Parent");
        parent.addAndMakeVisible(button);
        button.setBounds(0, 0, 40, 20);
        button.setLookAndFeel(laf.get());
    }

    // Takes the look off the button before the fixture deletes the look.
    void TearDown() override { button.setLookAndFeel(nullptr); }

    // Runs an expression under the script lock. Besides reading variables, the tests use it for
    // assignments and for registering functions after SetUp.
    juce::var value(const juce::String& expression)
    {
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        return processor->getScriptEngine()->evaluateExpression(expression);
    }

    int calls() { return static_cast<int>(value("calls")); }

    /** The button drawn by its look into an image; the colour at its centre. */
    juce::Colour paint(juce::ToggleButton& b)
    {
        // The image starts transparent, so alpha 0 at the centre means that nothing was drawn
        // there. The hook is called directly, with hover and down both off, and b should be 40 by
        // 20 so that its area covers the image.
        juce::Image img(juce::Image::ARGB, 40, 20, true);
        juce::Graphics g(img);
        laf->drawToggleButton(g, b, false, false);
        return img.getPixelAt(20, 10);
    }

    SLAF* object = nullptr;
    std::unique_ptr<SLAF::LocalLaf> laf;
    juce::Component parent;
    juce::ToggleButton button{"On"};
};

TEST_F(ScriptedLookAndFeelTest, TheToggleHookHandsTheKeysInOrder)
{
    button.setComponentID("power");
    button.setColour(0xff123533, juce::Colour(0xff112233));
    // Three extra properties with different fates: custom is appended after the built-in keys,
    // jcclr is left out, and text does not replace the button's own text, which stays 'On'.
    button.getProperties().set("custom", 5);
    button.getProperties().set("jcclr", 1);
    button.getProperties().set("text", "not this");
    button.setToggleState(true, juce::dontSendNotification);

    EXPECT_EQ(paint(button), juce::Colour(0xffff0000));
    ASSERT_EQ(calls(), 1);

    auto* obj = value("lastObj").getDynamicObject();
    ASSERT_NE(obj, nullptr);

    juce::StringArray keys;

    for (const auto& p : obj->getProperties())
        keys.add(p.name.toString());

    EXPECT_EQ(keys.joinIntoString(","), "id,area,enabled,text,over,down,value,bgColour,itemColour1,itemColour2,"
                                        "textColour,parentName,custom");
    EXPECT_EQ(obj->getProperty("text").toString(), "On");
    EXPECT_EQ(obj->getProperty("parentName").toString(), "Parent");
    EXPECT_EQ(juce::JSON::toString(obj->getProperty("area"), true), "[0.0, 0.0, 40.0, 20.0]");
    // The colour arrives as 4279312947; read as a signed 32-bit number it would be negative.
    EXPECT_EQ(static_cast<juce::int64>(obj->getProperty("itemColour1")), static_cast<juce::int64>(0xff112233))
        << "colours are non-negative";
    EXPECT_EQ(static_cast<int>(obj->getProperty("itemColour2")), 0) << "an unset colour is 0";
}

// The hook object names the enclosing tile's content as parentType, and the tile's id stands in
// for a button without one.
TEST_F(ScriptedLookAndFeelTest, InsideAFloatingTileTheTileGivesIdAndParentType)
{
    FloatingTile tile(&mc, nullptr, {});
    tile.setComponentID("Tile");
    tile.setContent(juce::JSON::parse("{\"Type\": \"Keyboard\"}"));
    // The button stays inside parent, so the tile is two levels up and has to be found through the
    // chain of parents.
    tile.addAndMakeVisible(parent);

    // The button's own id and the id expected by the script: an empty one gives 'Tile', a set one
    // wins over the tile's.
    const std::pair<const char*, const char*> cases[] = {{"", "Tile"}, {"power", "power"}};

    for (const auto& [ownId, id] : cases)
    {
        button.setComponentID(ownId);
        paint(button);
        auto* obj = value("lastObj").getDynamicObject();
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->getProperty("id").toString(), id);
        EXPECT_EQ(obj->getProperty("parentType").toString(), "Keyboard");
    }

    tile.removeChildComponent(&parent);
    paint(button);
    EXPECT_FALSE(value("lastObj").getDynamicObject()->hasProperty("parentType")) << "no tile, no key";
}

// Recordings are kept per component and function, so the count shows whether repeated paints reuse
// an entry and whether entries of deleted components go.
TEST_F(ScriptedLookAndFeelTest, OneGraphicsObjectPerComponentAndFunction)
{
    paint(button);
    paint(button);
    EXPECT_EQ(object->getNumCachedGraphics(), 1);

    {
        juce::ToggleButton other("Other");
        other.setSize(40, 20);
        paint(other);
        EXPECT_EQ(object->getNumCachedGraphics(), 2);
    }

    // the deleted button's entry goes, so repeated short-lived widgets do not pile up
    for (int i = 0; i < 5; ++i)
    {
        juce::ToggleButton temporary("Temporary");
        temporary.setSize(40, 20);
        paint(temporary);
    }

    // At this point all temporaries are destroyed. One leftover entry beside the button's is
    // accepted, but without the clean-up the seven components painted would have left 7.
    EXPECT_EQ(object->getNumCachedGraphics(), 2);
    EXPECT_TRUE(laf->functionDefined("drawToggleButton"));
    EXPECT_FALSE(laf->functionDefined("drawComboBox")) << "a number is no function";
}

// A failing draw function is not called again: the first paint shows the previous recording, the
// next one the default drawing.
TEST_F(ScriptedLookAndFeelTest, AThrowShowsTheLastDrawingOnceThenDefaults)
{
    button.setToggleState(true, juce::dontSendNotification);
    EXPECT_EQ(paint(button), juce::Colour(0xffff0000));

    value("shouldThrow = true");
    // The state changes so that the two drawings differ: the failing call fills blue, while the
    // recording from before is red.
    button.setToggleState(false, juce::dontSendNotification);
    EXPECT_EQ(paint(button), juce::Colour(0xffff0000)) << "the last good recording";
    EXPECT_TRUE(object->getLastError().isNotEmpty());

    const int before = calls();
    const auto fallback = paint(button);
    EXPECT_EQ(calls(), before) << "no script call after an error";
    EXPECT_NE(fallback, juce::Colour(0xff0000ff));
    EXPECT_NE(fallback, juce::Colour(0xffff0000));
}

// A paint must not wait for the lock while another thread holds it for writing. It replays the
// last recording, and the next paint with the lock free calls the script again.
TEST_F(ScriptedLookAndFeelTest, ABusyCompileLockPaintsTheLastRecordingWithoutTheScript)
{
    button.setToggleState(true, juce::dontSendNotification);
    paint(button);
    const int before = calls();

    auto& lock = mc.getJavascriptThreadPool().getDrawLock();
    std::atomic<bool> held{false}, release{false};

    std::thread writer(
        [&]()
        {
            // The writer thread both takes and gives back the lock and keeps it until release is
            // set after the paint, so a paint that waited for it would hang the test.
            lock.enterWrite();
            held = true;

            while (!release)
                std::this_thread::yield();

            lock.exitWrite();
        });

    // Without this wait the paint could run before the lock is taken and call the script.
    while (!held)
        std::this_thread::yield();

    // Off would be drawn blue, so red proves that the script's new drawing was not used.
    button.setToggleState(false, juce::dontSendNotification);
    EXPECT_EQ(paint(button), juce::Colour(0xffff0000)) << "the recording before";
    release = true;
    writer.join();

    EXPECT_EQ(calls(), before);
    EXPECT_EQ(paint(button), juce::Colour(0xff0000ff)) << "called again once the lock is free";
}

// The registrations come from a second thread under the script lock, while the test thread keeps
// painting; the paint after the join must use the last registered function.
TEST_F(ScriptedLookAndFeelTest, RegistrationsRaceNoPaint)
{
    std::atomic<bool> done{false};

    std::thread registrar(
        [&]()
        {
            for (int i = 0; i < 200; ++i)
                value("laf.registerFunction('drawToggleButton', function(g, obj) { g.fillAll(0xFF00FF00); })");

            done = true;
        });

    int paints = 0;

    // At least 10 paints are made even if the registrar finishes early.
    while (!done || paints < 10)
    {
        paint(button);
        ++paints;
    }

    registrar.join();
    EXPECT_EQ(paint(button), juce::Colour(0xff00ff00));
}

// Paints on one thread while the script is compiled again on another, then checks that the old
// look object does not run its functions in the new engine.
TEST_F(ScriptedLookAndFeelTest, PaintsDuringRecompilesShowTheOldDrawing)
{
    button.setToggleState(true, juce::dontSendNotification);
    // A reference of the test's own, since compiling replaces the script whose constant laf
    // referred to the object.
    const juce::var keep(object);
    std::atomic<bool> done{false};
    std::atomic<int> paints{0};

    std::thread painter(
        [&]()
        {
            while (!done)
            {
                // A new button in each round, so the painter shares no component with the test
                // thread.
                juce::ToggleButton b("On");
                b.setSize(40, 20);
                b.setToggleState(true, juce::dontSendNotification);
                juce::Image img(juce::Image::ARGB, 40, 20, true);
                juce::Graphics g(img);
                laf->drawToggleButton(g, b, false, false);
                ++paints;
            }
        });

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(compile("const var laf = Content.createLocalLookAndFeel();").r.wasOk());

    while (paints < 20)
        std::this_thread::yield();

    done = true;
    painter.join();

    // the old object's functions belong to a replaced engine: not run in the new one
    EXPECT_EQ(paint(button).getAlpha(), 0);
    // Skipping a function of a replaced engine is not a failure, so no error is stored.
    EXPECT_TRUE(object->getLastError().isEmpty());
}

TEST_F(ScriptedLookAndFeelTest, WithoutAnOwnerEveryHookDrawsTheDefault)
{
    SLAF::Laf global(&mc);
    EXPECT_EQ(global.getScriptedLookAndFeel(), nullptr);
    EXPECT_FALSE(global.functionDefined("drawToggleButton"));
    EXPECT_EQ(global.getScriptedFont().getHeight(), 14.0f);

    juce::Slider s;
    s.setRange(0.0, 100.0);
    s.setValue(25.0);
    // 25 in the range 0 to 100 is 0.25. With a skew of 0.5 the proportion is raised to that power,
    // and 0.25 ^ 0.5 = 0.5. The value 200 lies past the range and is limited to 1.0.
    EXPECT_DOUBLE_EQ(SLAF::Laf::normalise(s, 25.0), 0.25);
    s.setSkewFactor(0.5);
    EXPECT_DOUBLE_EQ(SLAF::Laf::normalise(s, 25.0), 0.5);
    EXPECT_DOUBLE_EQ(SLAF::Laf::normalise(s, 200.0), 1.0);
}

// The look takes its font when it is first asked for, so its typeface is made
// only once something draws; fonts loaded after the look was made still count.
TEST_F(ScriptedLookAndFeelTest, TheGlobalFontIsTheLoadedLatoBoldUntilTheScriptSetsOne)
{
    // The font is read from the system's font folder, so the test needs the Lato fonts installed
    // there.
    juce::MemoryBlock data;
    ASSERT_TRUE(juce::File("/usr/share/fonts/truetype/lato/Lato-Bold.ttf").loadFileAsData(data));
    juce::ValueTree font("Font");
    font.setProperty("Name", "Lato-Bold.ttf", nullptr);
    font.setProperty("Data", juce::var(data), nullptr);
    font.setProperty("FontId", "Lato Bold", nullptr);
    juce::ValueTree fonts("CustomFonts");
    fonts.appendChild(font, nullptr);
    mc.restoreCustomFontValueTree(fonts);

    // Asked for only after the fonts were restored. Comparing typeface pointers shows that the
    // loaded typeface itself is used, not another with the same name.
    const auto initial = object->getGlobalFont();
    ASSERT_NE(mc.getFont("Lato Bold"), nullptr);
    EXPECT_EQ(initial.getTypefacePtr(), mc.getFont("Lato Bold"));
    EXPECT_FLOAT_EQ(initial.getHeight(), 14.0f);

    object->setGlobalFont("Lato Bold", 20.0f);
    EXPECT_FLOAT_EQ(object->getGlobalFont().getHeight(), 20.0f);
    EXPECT_EQ(object->getGlobalFont().getTypefacePtr(), mc.getFont("Lato Bold"));
}

// The function that makes dialog looks returns an object that the caller owns. Its kind depends on
// whether a script look is registered at the time of the call.
TEST_F(ScriptedLookAndFeelTest, DialogsTakeTheScriptedLookWhileOneIsRegistered)
{
    std::unique_ptr<juce::LookAndFeel> plain(SLAF::createAlertWindowLookAndFeel(&mc));
    EXPECT_EQ(dynamic_cast<SLAF::Laf*>(plain.get()), nullptr);

    mc.setCurrentScriptLookAndFeel(object);
    std::unique_ptr<juce::LookAndFeel> scripted(SLAF::createAlertWindowLookAndFeel(&mc));
    auto* l = dynamic_cast<SLAF::Laf*>(scripted.get());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getScriptedLookAndFeel(), object);
    mc.setCurrentScriptLookAndFeel(nullptr);
}

TEST_F(ScriptedLookAndFeelTest, SliderAndComboHooksDescribeTheirWidget)
{
    // These store the object and draw nothing. drawComboBox thereby gets a real function in place
    // of the number from SetUp.
    for (const auto* name : {"drawRotarySlider", "drawLinearSlider", "drawComboBox"})
        value("laf.registerFunction('" + juce::String(name) + "', function(g, obj) { lastObj = obj; })");

    juce::Slider knob(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    knob.setLookAndFeel(laf.get());
    knob.setSize(50, 50);
    knob.setRange(0.0, 100.0);
    knob.setValue(25.0);
    juce::Image img(juce::Image::ARGB, 50, 50, true);
    {
        juce::Graphics g(img);
        laf->drawRotarySlider(g, 0, 0, 50, 50, 0.25f, 0.0f, 1.0f, knob);
    }
    EXPECT_EQ(knob.getTextBoxPosition(), juce::Slider::NoTextBox) << "a scripted knob has no text box";
    EXPECT_DOUBLE_EQ(static_cast<double>(value("lastObj.valueNormalized")), 0.25);

    juce::Slider range(juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
    range.setRange(0.0, 10.0);
    range.setMinAndMaxValues(2.0, 8.0);
    {
        juce::Graphics g(img);
        laf->drawLinearSlider(g, 0, 0, 50, 20, 0.0f, 10.0f, 40.0f, juce::Slider::TwoValueHorizontal, range);
    }
    // 9 is the numeric value of TwoValueHorizontal in JUCE's slider styles. The normalised minimum
    // is 2 out of 0 to 10, so 0.2.
    EXPECT_EQ(static_cast<int>(value("lastObj.style")), 9);
    EXPECT_DOUBLE_EQ(static_cast<double>(value("lastObj.valueRangeStyleMax")), 8.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(value("lastObj.valueRangeStyleMinNormalized")), 0.2);

    // The box has no items, so the script gets the text for an empty list and enabled is false,
    // although the box was not disabled here.
    juce::ComboBox box;
    box.setTextWhenNoChoicesAvailable("nothing to choose");
    juce::Label label;
    label.setVisible(true);
    laf->positionComboBoxText(box, label);
    EXPECT_FALSE(label.isVisible()) << "the script draws the text";
    {
        juce::Graphics g(img);
        laf->drawComboBox(g, 50, 20, false, 0, 0, 10, 10, box);
    }
    EXPECT_EQ(value("lastObj.text").toString(), "nothing to choose");
    EXPECT_FALSE(static_cast<bool>(value("lastObj.enabled")));
    knob.setLookAndFeel(nullptr);
}

// A throw and a missing function both give an undefined result, which a caller can take as the
// sign to use its default.
TEST_F(ScriptedLookAndFeelTest, ValueFunctionsGiveTheirResultOrUndefined)
{
    value("laf.registerFunction('getIdealPopupMenuItemSize', function(obj) { return [10, obj.h]; })");
    value("laf.registerFunction('drawAlertWindowIcon', function(obj) { undefinedCall(); })");

    // The var in args holds the new object by reference count, so nothing has to delete it.
    auto* arg = new juce::DynamicObject();
    arg->setProperty("h", 24);
    juce::var args[1] = {juce::var(arg)};

    const auto size = object->callDefinedFunction("getIdealPopupMenuItemSize", args, 1);
    EXPECT_EQ(juce::JSON::toString(size, true), "[10, 24]");
    EXPECT_TRUE(object->callDefinedFunction("drawAlertWindowIcon", args, 1).isVoid());
    EXPECT_TRUE(object->callDefinedFunction("notRegistered", args, 1).isVoid());
    // A stored error would stop the draw functions, as AThrowShowsTheLastDrawingOnceThenDefaults
    // shows, so a failing value function must not set it.
    EXPECT_TRUE(object->getLastError().isEmpty()) << "value calls leave the draw error alone";
}

TEST_F(ScriptedLookAndFeelTest, DrawFunctionsDrawImagesFromThePool)
{
    const auto file = juce::File::createTempFile(".png");
    {
        juce::Image img(juce::Image::ARGB, 40, 20, true);
        juce::Graphics g(img);
        g.fillAll(juce::Colours::lime);
        juce::FileOutputStream out(file);
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(img, out));
    }

    // A backslash would start an escape sequence in the script's string.
    const auto path = file.getFullPathName().replace("\\", "/");
    // The hook reads name at each draw, so the test can switch images without registering again.
    // The second load points to no file and must leave nothing under 'gone'.
    const auto r = compile("const var imgLaf = Content.createLocalLookAndFeel();"
                           "imgLaf.loadImage('" +
                           path +
                           "', 'bg');"
                           "imgLaf.loadImage('/no/such/file.png', 'gone');"
                           "var name = 'bg';"
                           "imgLaf.registerFunction('drawToggleButton', function(g, obj) {"
                           "  g.drawImage(name, obj.area, 0, 0);"
                           "});");
    ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();

    auto* imageLook = dynamic_cast<SLAF*>(value("imgLaf").getObject());
    ASSERT_NE(imageLook, nullptr);
    EXPECT_TRUE(imageLook->isImageLoaded("bg"));
    EXPECT_FALSE(imageLook->isImageLoaded("BG")) << "names compare case-sensitively";
    EXPECT_FALSE(imageLook->isImageLoaded("gone"));

    SLAF::LocalLaf look(imageLook);
    button.setLookAndFeel(&look);

    struct Case
    {
        const char* name;
        juce::Colour centre;
    };

    // a missing image shows the grey placeholder box
    for (const auto& c : {Case{"bg", juce::Colours::lime}, Case{"BG", juce::Colour(0xff808080)}})
    {
        value(juce::String("name = '") + c.name + "'");
        juce::Image img(juce::Image::ARGB, 40, 20, true);
        {
            juce::Graphics g(img);
            look.drawToggleButton(g, button, false, false);
        }
        EXPECT_EQ(img.getPixelAt(5, 15), c.centre) << c.name;
    }

    // The local look is destroyed at the end of the test, so the button goes back to the fixture's
    // look first.
    button.setLookAndFeel(laf.get());
    file.deleteFile();
}

TEST_F(ScriptedLookAndFeelTest, ImagesAndStyleSheetValues)
{
    EXPECT_FALSE(object->isImageLoaded("knob"));
    object->loadImage("/nonexistent/knob.png", "knob");
    EXPECT_FALSE(object->isImageLoaded("knob")) << "a missing file loads nothing";

    // With the type 'color' the number is stored as text with alpha first, while the type 'other'
    // keeps the value as it is. The cast keeps the colour positive.
    object->setStyleSheetProperty("c", static_cast<juce::int64>(0xff112233), "color");
    EXPECT_EQ(object->getAdditionalProperties().getProperty("c").toString(), "#FF112233");
    object->setStyleSheetProperty("n", 5, "other");
    EXPECT_EQ(static_cast<int>(object->getAdditionalProperties().getProperty("n")), 5);

    object->setInlineStyleSheet("button { color: red; }");
    EXPECT_TRUE(object->getStyleSheetName().startsWith("inline_"));
    EXPECT_EQ(object->getStyleSheetCode(), "button { color: red; }");
    EXPECT_EQ(object->getNumCachedGraphics(), 0);
}

TEST_F(ScriptedLookAndFeelTest, DataWidgetHooksHandTheirKeysOrDrawTheDefaults)
{
    juce::Image img(juce::Image::ARGB, 60, 40, true);

    // a table list drawn through the look of its table
    ScriptTableListModel::Ptr model = new ScriptTableListModel(processor, {});
    juce::TableListBox table;
    table.setSize(100, 60);
    model->setup(&table);
    // Column 1, backwards; the header case reads these back as sortColumnId 1 and sortForwards 0.
    model->sortOrderChanged(1, false);
    table.setLookAndFeel(laf.get());

    // Clears the shared image first, so the alpha comes from this row alone: 0 means no stripe.
    auto rowAlpha = [&](int row)
    {
        img.clear(img.getBounds());
        juce::Graphics g(img);
        model->paintRowBackground(g, row, 60, 20, false);
        return img.getPixelAt(5, 5).getAlpha();
    };

    EXPECT_GT(rowAlpha(0), 0) << "even rows get the stripe";
    EXPECT_EQ(rowAlpha(1), 0);

    for (const auto* name : {"drawTableRowBackground", "drawTableCell", "drawTableHeaderColumn", "drawTablePoint",
                             "drawTableBackground", "drawSliderPackFlashOverlay", "drawSliderPackBackground"})
        value("laf.registerFunction('" + juce::String(name) + "', function(g, obj) { calls++; lastObj = obj; })");

    struct Case
    {
        const char* name;
        std::function<void(juce::Graphics&)> draw;
        const char* keys; // expression of lastObj and the text it gives
        const char* expected;
    };

    SliderPackData data;
    data.setNumSliders(8);
    data.setValue(3, 0.75f, juce::dontSendNotification, false);
    SliderPack pack(&data);
    pack.setName("Pack");
    pack.setSize(80, 30);
    pack.setLookAndFeel(laf.get());

    Table::Ptr curve = new SampleLookupTable();
    TableEditor editor(nullptr, curve.get());
    editor.setComponentID("curveId");
    editor.setSize(60, 40);
    editor.setLookAndFeel(laf.get());

    // Column ids count from 1, but the script gets indexes from 0, so column 1 gives columnIndex
    // 0. Row numbers are handed on unchanged. Flags appear as 1 and 0 in the joined text.
    const Case cases[] = {
        {"row", [&](juce::Graphics& g) { model->paintRowBackground(g, 1, 60, 20, true); },
         "lastObj.rowIndex + ' ' + lastObj.selected + ' ' + lastObj.area[2] + ' ' + lastObj.bgColour", "1 1 60.0 0"},
        {"cell",
         [&](juce::Graphics& g)
         { laf->drawTableCell(g, model->getLookAndFeelData(), "t", 2, 1, 50, 20, false, true, false); },
         "lastObj.columnIndex + ' ' + lastObj.rowIndex + ' ' + lastObj.text + ' ' + lastObj.clicked", "0 2 t 1"},
        {"header column",
         [&](juce::Graphics& g)
         { laf->drawTableHeaderColumn(g, table.getHeader(), "Name", 1, 50, 20, true, false, 0); },
         "lastObj.columnIndex + ' ' + lastObj.sortColumnId + ' ' + lastObj.sortForwards + ' ' + lastObj.text",
         "0 1 0 Name"},
        {"point",
         [&](juce::Graphics& g) {
             laf->paintHandle(g, editor, {1.0f, 2.0f, 4.0f, 4.0f}, true, false, true);
         },
         "lastObj.id + ' ' + lastObj.isEdge + ' ' + lastObj.clicked + ' ' + lastObj.tablePoint[1]", "curveId 1 1 2.0"},
        {"background",
         [&](juce::Graphics& g) {
             laf->paintEditorBackground(g, editor, {0.0f, 0.0f, 60.0f, 40.0f}, 0.5);
         },
         "'[' + lastObj.id + '] ' + lastObj.position", "[] 0.5"},
        {"flash",
         [&](juce::Graphics& g) {
             // x and width come from the passed area, but y and height span the pack: 30, 5, 10,
             // 20 becomes 30, 0, 10, 30 in a pack 30 high.
             laf->drawSliderPackFlashOverlay(g, pack, 3, {30, 5, 10, 20}, 0.5f);
         },
         "lastObj.id + ' ' + lastObj.displayIndex + ' ' + lastObj.value + ' ' + lastObj.area[0] + ',' + "
         "lastObj.area[1] + "
         "',' + lastObj.area[2] + ',' + lastObj.area[3]",
         "Pack 3 0.75 30.0,0.0,10.0,30.0"},
        {"pack background", [&](juce::Graphics& g) { laf->drawSliderPackBackground(g, pack); },
         "lastObj.numSliders + ' ' + lastObj.area[2]", "8 80.0"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The counter restarts so that each case shows exactly one call; an object left by the
        // case before cannot pass unnoticed.
        value("calls = 0");
        {
            juce::Graphics g(img);
            c.draw(g);
        }
        EXPECT_EQ(calls(), 1);
        EXPECT_EQ(value(c.keys).toString(), c.expected);
    }

    table.setLookAndFeel(nullptr);
    pack.setLookAndFeel(nullptr);
    editor.setLookAndFeel(nullptr);
}

TEST_F(ScriptedLookAndFeelTest, AScriptStyledTableListAndSliderPackPicture)
{
    // rowIndex % 2 is 0 for the first row, so even rows are 0xFF304860 and odd rows 0xFF203040.
    value("laf.registerFunction('drawTableRowBackground', function(g, obj) {"
          " g.fillAll(obj.rowIndex % 2 ? 0xFF203040 : 0xFF304860); })");
    value("laf.registerFunction('drawTableCell', function(g, obj) {"
          " g.setColour(0xFFFFFFFF); g.drawAlignedText(obj.text, obj.area, 'centred'); })");
    value("laf.registerFunction('drawTableHeaderBackground', function(g, obj) { g.fillAll(0xFF802020); })");
    value("laf.registerFunction('drawSliderPackBackground', function(g, obj) { g.fillAll(0xFF106010); })");

    ScriptTableListModel::Ptr model = new ScriptTableListModel(processor, {});
    // The ID of each column names the property of the row objects that belongs to it.
    model->setTableColumns(juce::JSON::parse(R"([{"ID": "name", "Label": "Name"}, {"ID": "size", "Label": "Size"}])"));
    model->setRowData(juce::JSON::parse(
        R"([{"name": "Bow", "size": "12"}, {"name": "Cello", "size": "40"}, {"name": "Viola", "size": "30"}])"));

    juce::Component canvas;
    canvas.setSize(240, 130);
    juce::TableListBox table;
    model->setup(&table);
    table.setLookAndFeel(laf.get());
    table.setBounds(0, 0, 240, 90);
    canvas.addAndMakeVisible(table);

    SliderPackData data;
    data.setNumSliders(6);

    // The values rise from 0 to 1 in steps of 0.2. The first slider stays at 0, so the pack's
    // background is visible at the left edge.
    for (int i = 0; i < 6; ++i)
        data.setValue(i, static_cast<float>(i) / 5.0f, juce::dontSendNotification, false);

    SliderPack pack(&data);
    pack.setSpecialLookAndFeel(laf.get(), false);
    pack.setBounds(0, 90, 240, 40);
    canvas.addAndMakeVisible(pack);

    const auto img = canvas.createComponentSnapshot(canvas.getLocalBounds(), true, 1.0f);
    writePicture(img, "scripted_table_and_slider_pack.png");

    EXPECT_EQ(img.getPixelAt(120, 3), juce::Colour(0xFF802020)) << "the header background";
    EXPECT_EQ(img.getPixelAt(2, table.getHeaderHeight() + 2), juce::Colour(0xFF304860)) << "row 0";
    EXPECT_EQ(img.getPixelAt(2, table.getHeaderHeight() + table.getRowHeight() + 2), juce::Colour(0xFF203040))
        << "row 1";
    const auto packPixel = img.getPixelAt(2, 128);
    // The background is 0xFF106010, but the pixel also lies under a slider, so a range is tested,
    // which allows for what the slider draws over it.
    EXPECT_TRUE(packPixel.getGreen() > 0x40 && packPixel.getRed() < 0x20)
        << "the pack background shows under its first slider";

    table.setLookAndFeel(nullptr);
}

// The macro badge goes to the script with its area, macro index and colours;
// -1 and a look without the function draw the default badge.
TEST_F(ScriptedLookAndFeelTest, TheNumberTagDrawsThroughTheScript)
{
    NumberTag tag(3.0f, 14.0f, juce::Colour(0xff90ffb1));
    tag.setSize(48, 32);
    tag.setColour(0xff123535, juce::Colour(0xff204060));
    tag.setColour(0xff123536, juce::Colour(0xffffcc00));
    tag.setLookAndFeel(laf.get());

    auto draw = [&](int number)
    {
        tag.setNumber(number);
        juce::Image img(juce::Image::ARGB, 48, 32, true);
        juce::Graphics g(img);
        tag.paintEntireComponent(g, false);
        return img;
    };

    const auto byDefault = draw(3);
    EXPECT_EQ(byDefault.getPixelAt(2, 16).getAlpha(), 0) << "the default badge sits in the top-right corner";
    EXPECT_GT(byDefault.getPixelAt(43, 5).getAlpha(), 0);

    // macroIndex counts from 0 while the tag's number counts from 1: number 3 arrives as 2, and
    // adding 1 gives the text M3.
    value("laf.registerFunction('drawNumberTag', function(g, obj) {"
          "  calls++; lastObj = obj;"
          "  g.setColour(obj.bgColour); g.fillRect(obj.area);"
          "  g.setColour(obj.textColour); g.setFont('Lato Bold', 20.0);"
          "  g.drawAlignedText('M' + (obj.macroIndex + 1), obj.area, 'centred');"
          "})");

    const auto scripted = draw(3);
    writePicture(scripted, "scripted_number_tag.png");
    ASSERT_EQ(calls(), 1);
    EXPECT_EQ(scripted.getPixelAt(2, 2), juce::Colour(0xff204060));
    EXPECT_FALSE(imagesNear(scripted, byDefault));

    auto* obj = value("lastObj").getDynamicObject();
    ASSERT_NE(obj, nullptr);
    juce::StringArray keys;

    for (const auto& p : obj->getProperties())
        keys.add(p.name.toString());

    EXPECT_EQ(keys.joinIntoString(","), "area,macroIndex,bgColour,itemColour1,itemColour2,textColour");
    EXPECT_EQ(juce::JSON::toString(obj->getProperty("area"), true), "[0.0, 0.0, 48.0, 32.0]");
    EXPECT_EQ(static_cast<int>(obj->getProperty("macroIndex")), 2);
    EXPECT_EQ(static_cast<int>(obj->getProperty("itemColour1")), 0);

    // -1 always draws the default, which shows nothing for it
    const auto none = draw(-1);
    EXPECT_EQ(calls(), 1);
    EXPECT_EQ(coveredArea(none), juce::Rectangle<int>());

    tag.setLookAndFeel(nullptr);
}

// A script's global look becomes the framework-wide look: module-bound
// controls and dialogs draw through it, and go back to the framework's look
// once it is gone.
class GlobalScriptLookTest : public test::ScriptModuleTest
{
protected:
    struct Dialog : public DialogWindowWithBackgroundThread
    {
        Dialog() : DialogWindowWithBackgroundThread("Install") { addStandardControls(); }
        void runWork() override {}
        void workFinished() override {}
    };

    void SetUp() override
    {
        // The factory is shared by the whole program, so it is installed only when none is set,
        // and TearDown removes it only if it was added here.
        if (!DialogServices::hasLookAndFeelFactory())
        {
            DialogServices::setLookAndFeelFactory(SLAF::createAlertWindowLookAndFeel);
            installedDialogLook = true;
        }

        knob.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        knob.setSize(80, 80);
        // Binding the knob to a module makes it follow the controller's global look, which the
        // test checks first.
        knob.connectToProcessor(&mc.getChain(), ModulatorSynth::Gain, "Gain");
    }

    void TearDown() override
    {
        // Ends the script's look before the knob and the fixture are destroyed, also when a test
        // stops early.
        mc.setCurrentScriptLookAndFeel(nullptr);

        if (installedDialogLook)
            DialogServices::setLookAndFeelFactory({});
    }

    juce::Image paintKnob() { return knob.createComponentSnapshot(knob.getLocalBounds(), true, 1.0f); }

    /** The OK button of a new dialog, drawn with the dialog's look. */
    juce::Image paintDialogButton()
    {
        Dialog d;
        juce::Button* ok = nullptr;

        for (auto* c : d.getChildren())
            if (auto* b = dynamic_cast<juce::Button*>(c); b != nullptr && b->getName() == "OK")
                ok = b;

        // Not ASSERT, which needs a function without a return value; a missing button gives an
        // empty image.
        EXPECT_NE(ok, nullptr);
        return ok != nullptr ? ok->createComponentSnapshot(ok->getLocalBounds(), true, 1.0f) : juce::Image();
    }

    RuSlider knob{"Gain"};
    bool installedDialogLook = false;
};

TEST_F(GlobalScriptLookTest, KnobsAndDialogsDrawThroughTheScriptUntilItGoes)
{
    EXPECT_EQ(dynamic_cast<SLAF::Laf*>(&knob.getLookAndFeel()), nullptr);
    EXPECT_EQ(&knob.getLookAndFeel(), &mc.getGlobalLookAndFeel());
    // Pictures from before the script, compared again at the end once its look is gone.
    const auto plainKnob = paintKnob();
    const auto plainButton = paintDialogButton();

    // On the 80 pixel knob the ellipse runs from 10 to 70. Pixel 3, 40 therefore shows the
    // background, and 25, 40 the ellipse to the left of the text.
    const auto r = compile("const var g = Engine.createGlobalScriptLookAndFeel();"
                           "g.registerFunction('drawRotarySlider', function(gr, obj) {"
                           "  gr.fillAll(0xFF1E4D5C); gr.setColour(0xFFFFC857);"
                           "  gr.fillEllipse([10, 10, obj.area[2] - 20, obj.area[3] - 20]);"
                           "  gr.setColour(0xFF1E4D5C); gr.setFont('Lato Bold', 14.0);"
                           "  gr.drawAlignedText(obj.text, obj.area, 'centred');"
                           "});"
                           "g.registerFunction('drawDialogButton', function(gr, obj) {"
                           "  gr.fillAll(0xFF8C2F39); gr.setColour(0xFFFFFFFF);"
                           "  gr.drawAlignedText(obj.text, obj.area, 'centred');"
                           "});"
                           "g.registerFunction('drawNumberTag', function(gr, obj) {"
                           "  gr.setColour(0xFFFFFFFF); gr.fillEllipse([obj.area[2] - 20, 2, 18, 18]);"
                           "  gr.setColour(0xFF8C2F39); gr.setFont('Lato Bold', 12.0);"
                           "  gr.drawAlignedText('' + (obj.macroIndex + 1), [obj.area[2] - 20, 2, 18, 18], 'centred');"
                           "});");
    ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    // The new framework-wide look may arrive later than compile returns, so the message loop has
    // to run until it is in place.
    ASSERT_TRUE(loopUntil([&] { return mc.isGlobalLookAndFeelScripted(); }));

    auto* scripted = dynamic_cast<SLAF::Laf*>(&knob.getLookAndFeel());
    ASSERT_NE(scripted, nullptr) << "the knob took the new framework-wide look";
    EXPECT_EQ(&knob.getLookAndFeel(), &mc.getGlobalLookAndFeel());
    EXPECT_NE(scripted->getScriptedLookAndFeel(), nullptr);

    knob.showMacroIndex(0);
    runMessageLoop(30);
    const auto knobImage = paintKnob();
    writePicture(knobImage, "script_looked_knob.png");
    EXPECT_EQ(knobImage.getPixelAt(3, 40), juce::Colour(0xFF1E4D5C));
    EXPECT_EQ(knobImage.getPixelAt(25, 40), juce::Colour(0xFFFFC857));

    const auto button = paintDialogButton();
    writePicture(button, "script_looked_dialog_button.png");
    EXPECT_EQ(button.getPixelAt(2, 2), juce::Colour(0xFF8C2F39));

    // gone from another thread: the swap waits for the message thread
    std::thread([this] { mc.setCurrentScriptLookAndFeel(nullptr); }).join();
    // The thread has been joined but the message loop has not run since, so the script's look must
    // still be in place.
    EXPECT_TRUE(mc.isGlobalLookAndFeelScripted());
    ASSERT_TRUE(loopUntil([&] { return !mc.isGlobalLookAndFeelScripted(); }));

    EXPECT_EQ(dynamic_cast<SLAF::Laf*>(&knob.getLookAndFeel()), nullptr);
    EXPECT_NE(dynamic_cast<GlobalRunaLookAndFeel*>(&knob.getLookAndFeel()), nullptr);
    // The plain picture was made without the badge, so it has to go before the two are compared.
    knob.hideMacroIndex();
    EXPECT_TRUE(imagesNear(paintKnob(), plainKnob));
    EXPECT_TRUE(imagesNear(paintDialogButton(), plainButton));
}

} // namespace
} // namespace runa
