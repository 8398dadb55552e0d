// The scripted look's hooks of popup menus, alert windows, the preset
// browser, audio thumbnails, envelopes and the keyboard.

#include "tests/scripting/modules/ScriptModuleFixture.h"

#include "core/gui/CustomKeyboardState.h"
#include "frontend/LockHelpers.h"
#include "scripting/graphics/PathObject.h"
#include "scripting/graphics/ScriptedLookAndFeelLaf.h"
#include "tests/ui/laf/LookPictures.h"

#include <cmath>

namespace runa
{
namespace
{

using SLAF = ScriptingObjects::ScriptedLookAndFeel;

// Draw hooks that all get the same generated script body in SetUp. Functions that return a value
// take no graphics argument and are registered there one by one instead, so they do not belong in
// this list.
const char* const hookNames[] = {"drawPopupMenuBackground",
                                 "drawPopupMenuItem",
                                 "drawAlertWindow",
                                 "drawAlertWindowIcon",
                                 "drawPresetBrowserTag",
                                 "drawPresetBrowserBackground",
                                 "drawPresetBrowserColumnBackground",
                                 "drawPresetBrowserListItem",
                                 "drawPresetBrowserSearchBar",
                                 "drawPresetBrowserDialog",
                                 "drawThumbnailBackground",
                                 "drawThumbnailPath",
                                 "drawAhdsrBackground",
                                 "drawAhdsrBall",
                                 "drawWhiteNote",
                                 "drawBlackNote",
                                 "drawKeyboardBackground"};

/** A script look ("laf") whose hooks store their object under their name in
    "seen" and draw a frame with the text, and one without functions ("bare"). */
class ScriptedMenuLookTest : public test::ScriptModuleTest
{
protected:
    void SetUp() override
    {
        // Switches that the tests change through set() and the hooks read at each call: size is
        // returned as it stands, style picks a return form, and iconType overwrites obj.type
        // unless it is 'keep'.
        juce::String code = "const var laf = Content.createLocalLookAndFeel();"
                            "const var bare = Content.createLocalLookAndFeel();"
                            "var seen = {}; var size = undefined; var style = 'same'; var iconType = 'keep';"
                            "var icon = undefined;";

        // One body serves hooks with different keys. A missing isHighlighted counts as false and
        // gives the dark fill, and text and title are drawn only when the object has them. The
        // object is stored by reference, so seen also shows a type the hook wrote.
        for (const auto* name : hookNames)
            code << "laf.registerFunction('" << name << "', function(g, obj) { seen." << name << " = obj;"
                 << " g.setColour(obj.isHighlighted ? 0xFF3070C0 : 0xFF202830); g.fillRect(obj.area);"
                 << " g.setColour(0xFFE0E0E0); g.drawRect(obj.area, 1);"
                 << " if (obj.text != undefined) g.drawAlignedText(obj.text, obj.area, 'centred');"
                 << " if (obj.title != undefined) g.drawAlignedText(obj.title, obj.area, 'centredTop');"
                 << " if (iconType != 'keep') obj.type = iconType; });";

        // These return values. Apart from 'searchIcon' every icon id gets a string instead of a
        // path, and 0.0 / 0.0 hands back a number that is not a number; both make the look deal
        // with a bad result. The path can be made last because the function reads icon only when
        // called.
        code << "laf.registerFunction('getIdealPopupMenuItemSize', function(obj) {"
                " seen.size = obj; return size; });"
                "laf.registerFunction('getAlertWindowMarkdownStyleData', function(obj) {"
                " seen.style = obj; if (style == 'same') return obj; if (style == 'noSize')"
                " return {'textColour': obj.textColour}; return style; });"
                "laf.registerFunction('createPresetBrowserIcons', function(id) {"
                " return id == 'searchIcon' ? icon : 'not a path'; });"
                "laf.registerFunction('getThumbnailRenderOptions', function(obj) {"
                " seen.options = obj; return {'displayGain': 2.0, 'manualDownSampleFactor': 0.0 / 0.0}; });"
                "icon = Content.createPath(); icon.addRectangle([0, 0, 4, 4]);";

        const auto r = compile(code);
        ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();

        scripted = std::make_unique<SLAF::LocalLaf>(dynamic_cast<SLAF*>(value("laf").getObject()));
        bare = std::make_unique<SLAF::LocalLaf>(dynamic_cast<SLAF*>(value("bare").getObject()));
    }

    // Evaluates in the engine that compiled the SetUp script, so an expression can read and write
    // its variables. The script lock is held for the whole evaluation.
    juce::var value(const juce::String& expression)
    {
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        return processor->getScriptEngine()->evaluateExpression(expression);
    }

    // Wraps the statement in a function that is called at once, because the engine is asked for an
    // expression. An assignment without var, such as size = 24, still reaches the script's global
    // variable.
    void set(const juce::String& statement) { value("(function() { " + statement + "; return 0; })()"); }

    // Joins the property names in the order they were added, so a comparison checks order as well
    // as presence. Anything that is not an object gives an empty string.
    static juce::String keysOf(const juce::var& v)
    {
        juce::StringArray keys;

        if (auto* obj = v.getDynamicObject())
            for (const auto& p : obj->getProperties())
                keys.add(p.name.toString());

        return keys.joinIntoString(",");
    }

    std::unique_ptr<SLAF::LocalLaf> scripted, bare;
};

TEST_F(ScriptedMenuLookTest, EachHookFamilyHandsItsKeysInOrder)
{
    juce::Image img(juce::Image::ARGB, 300, 200, true);
    juce::Graphics g(img);

    juce::Path iconPath;
    iconPath.addEllipse(0.0f, 0.0f, 10.0f, 10.0f);
    juce::DrawablePath icon;
    icon.setPath(iconPath);

    RunaAudioThumbnail thumbnail;
    thumbnail.setComponentID("thumb");
    thumbnail.setSize(200, 80);

    // The parent gives the graph an offset of 10, 20. The background case expects that offset in
    // its area, while the ball case expects an area starting at 0, 0.
    juce::Component parent;
    AhdsrGraph graph;
    parent.addAndMakeVisible(graph);
    graph.setBounds(10, 20, 200, 100);
    graph.setComponentID("env");

    CustomKeyboardState keys;
    // 0x80ff0000 read as an unsigned number is 2164195328, the keyColour expected for note 60
    // below.
    keys.setColourForSingleKey(60, juce::Colour(0x80ff0000));
    juce::Component keyboard;
    juce::Component browserPart;
    browserPart.setSize(100, 30);

    struct Case
    {
        const char* name;
        std::function<void()> draw;
        const char* keys;
        const char* check; // an expression of the handed object "o", and what it gives
        const char* expected;
    };

    const Case cases[] = {
        {"drawPopupMenuItem",
         [&] {
             scripted->drawPopupMenuItem(g, {0, 0, 120, 24}, false, true, true, false, true, "Item", "", &icon,
                                         nullptr);
         },
         "area,isSeparator,isSectionHeader,isActive,isHighlighted,isTicked,hasSubMenu,text,path",
         "o.text + ' ' + o.isHighlighted + ' ' + o.path.getBounds(1.0)[2]", "Item 1 10.0"},
        {"drawPopupMenuItem",
         [&] {
             // A section header has no hook of its own: it arrives in drawPopupMenuItem with
             // isSectionHeader set and isActive off. It has no icon, so the path key is absent.
             scripted->drawPopupMenuSectionHeader(g, {0, 0, 120, 20}, "Section");
         },
         "area,isSeparator,isSectionHeader,isActive,isHighlighted,isTicked,hasSubMenu,text",
         "o.text + ' ' + o.isSectionHeader + ' ' + o.isActive", "Section 1 0"},
        {"drawAlertWindowIcon", [&] { scripted->createIcon(2); }, "type,area", "o.type + ' ' + o.area[0]",
         "Question 0.0"},
        {"drawPresetBrowserTag",
         [&] {
             // Colours reach the script as unsigned numbers: the expected itemColour 4294944936 is
             // 0xFFFFA8A8.
             scripted->drawPresetBrowserTag(g, browserPart, true, false, true, false, "Bass", {0, 0, 60, 20});
         },
         "area,text,hover,blinking,value,selected,bgColour,itemColour,itemColour2,textColour",
         "o.text + ' ' + o.value + ' ' + o.selected + ' ' + o.bgColour + ' ' + o.itemColour", "Bass 1 0 0 4294944936"},
        {"drawPresetBrowserSearchBar",
         [&] {
             // The icon must lie in the 18 by 18 square from 6, 5 to 24, 23 and fill it in at
             // least one direction, with 0.01 of tolerance. On a miss the expression gives the
             // bounds themselves, so the failure shows them.
             scripted->drawPresetBrowserSearchBar(g, browserPart, {0, 0, 100, 30});
         },
         "area,bgColour,itemColour,itemColour2,textColour,icon",
         "(function(b) { return b[0] > 5.99 && b[1] > 4.99 && b[0] + b[2] < 24.01 && b[1] + b[3] < 23.01"
         " && (b[2] > 17.99 || b[3] > 17.99) ? 'fitted' : b; })(o.icon.getBounds(1.0))",
         "fitted"},
        {"drawThumbnailBackground",
         [&] {
             scripted->drawThumbnailBackground(g, thumbnail, true, {0, 0, 200, 80});
         },
         "id,area,enabled,bgColour,itemColour,textColour", "o.id + ' ' + o.area[2]", "thumb 200.0"},
        {"drawAhdsrBackground", [&] { scripted->drawAhdsrBackground(g, graph); },
         "id,enabled,area,bgColour,itemColour,itemColour2,itemColour3,parentName",
         "o.area[0] + ',' + o.area[1] + ',' + o.area[2] + ',' + o.area[3]", "10.0,20.0,200.0,100.0"},
        {"drawAhdsrBall",
         [&] {
             scripted->drawAhdsrBall(g, graph, {5.0f, 6.0f});
         },
         "id,area,position,currentState,enabled,bgColour,itemColour,itemColour2,itemColour3,parentName",
         "o.area[0] + ',' + o.area[1] + ',' + o.area[2] + ',' + o.area[3] + ' ' + o.position[1]",
         "0.0,0.0,200.0,100.0 6.0"},
        {"drawWhiteNote",
         [&]
         {
             scripted->drawWhiteNote(&keys, &keyboard, 60, g, 0, 0, 20, 80, false, true, juce::Colours::black,
                                     juce::Colours::black);
         },
         "area,noteNumber,hover,down,keyColour", "o.noteNumber + ' ' + o.keyColour + ' ' + o.hover", "60 2164195328 1"},
    };

    // The stored object is cleared before each draw, so a hook that is not called cannot pass on
    // the object of an earlier case with the same name.
    for (const auto& c : cases)
    {
        set("seen." + juce::String(c.name) + " = undefined");
        c.draw();
        const auto o = value("seen." + juce::String(c.name));
        EXPECT_EQ(keysOf(o), c.keys) << c.name;

        // Turns o.text into seen.drawPopupMenuItem.text and so on. Each 'o.' in the text is
        // replaced, so a check must not contain those two characters for another purpose.
        const auto check = juce::String(c.check).replace("o.", "seen." + juce::String(c.name) + ".");
        EXPECT_EQ(value(check).toString(), c.expected) << c.name;
    }
}

// Results of the wrong form must give what the look without functions gives. Partly filled objects
// are treated per hook: the message style does not fill gaps, the thumbnail options do.
TEST_F(ScriptedMenuLookTest, ValueHooksFallBackOnAnythingButTheirForm)
{
    // A width or height of -1 stands for the default, taken from the bare look in the loop. A pair
    // sets both sizes, a plain number only the height, and an array of one entry counts as
    // unusable.
    struct SizeCase
    {
        const char* result;
        int width, height;
    };

    for (const auto& c : {SizeCase{"[200, 30]", 200, 30}, SizeCase{"24", 77, 24}, SizeCase{"'text'", -1, -1},
                          SizeCase{"[5]", -1, -1}, SizeCase{"undefined", -1, -1}})
    {
        // Both looks start from the same 77, since the sizes are passed in and out. With the
        // result 24 the height becomes 24 and the width stays at the 77 given.
        int dw = 77, dh = 0, w = 77, h = 0;
        bare->getIdealPopupMenuItemSize("Item", false, 20, dw, dh);
        set(juce::String("size = ") + c.result);
        scripted->getIdealPopupMenuItemSize("Item", false, 20, w, h);
        EXPECT_EQ(w, c.width < 0 ? dw : c.width) << c.result;
        EXPECT_EQ(h, c.height < 0 ? dh : c.height) << c.result;
    }

    EXPECT_EQ(keysOf(value("seen.size")), "text,isSeparator,standardMenuHeight");

    const auto base = bare->getMessageStyle();
    // The hook returns the object it was given, so the colours make the way to script numbers and
    // back and must come out unchanged.
    auto same = scripted->getMessageStyle();
    EXPECT_EQ(keysOf(value("seen.style")),
              "textColour,codeColour,linkColour,headlineColour,headlineFont,font,fontSize");
    EXPECT_EQ(same.textColour, base.textColour);
    EXPECT_EQ(same.linkColour, base.linkColour);
    EXPECT_FLOAT_EQ(same.fontSize, base.fontSize);

    set("style = 'noSize'");
    // The returned object has only textColour. A missing size becomes 0 rather than the default,
    // so a script has to return each key it wants to keep.
    const auto noSize = scripted->getMessageStyle();
    EXPECT_FLOAT_EQ(noSize.fontSize, 0.0f);
    EXPECT_EQ(noSize.codeColour, juce::Colour()) << "a missing colour is transparent black";

    set("style = 'not an object'");
    EXPECT_FLOAT_EQ(scripted->getMessageStyle().fontSize, base.fontSize);

    // iconType is still 'keep' here, so the type stays as handed in. Afterwards the hook writes -1
    // into the object, and the look has to respect the changed type.
    EXPECT_TRUE(scripted->createIcon(1).isValid());
    set("iconType = -1");
    EXPECT_FALSE(scripted->createIcon(1).isValid()) << "type -1 hides the icon";

    EXPECT_EQ(scripted->createPresetBrowserIcons("searchIcon").getBounds(), juce::Rectangle<float>(0, 0, 4, 4));
    EXPECT_EQ(scripted->createPresetBrowserIcons("favorite_on").getBounds(),
              bare->createPresetBrowserIcons("favorite_on").getBounds());

    RunaAudioThumbnail th;
    RunaAudioThumbnail::RenderOptions defaults;
    // The hook's result leaves displayMode out, so the 1 checked below comes from the options
    // passed in.
    defaults.displayMode = 1;
    const auto o = scripted->getThumbnailRenderOptions(th, defaults);
    EXPECT_FLOAT_EQ(o.displayGain, 2.0f);
    EXPECT_FLOAT_EQ(o.manualDownSampleFactor, 0.0f) << "not a number becomes 0";
    EXPECT_EQ(o.displayMode, 1) << "missing keys keep the defaults";
    EXPECT_EQ(keysOf(value("seen.options")), "displayMode,manualDownSampleFactor,drawHorizontalLines,"
                                             "scaleVertically,displayGain,useRectList,forceSymmetry,"
                                             "multithreadThreshold,dynamicOptions");
}

TEST_F(ScriptedMenuLookTest, AScriptDrawnMenuAndAlertWindowAsPictures)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel(scripted.get());
    menu.addSectionHeader("Presets");
    menu.addItem(1, "Init");
    menu.addItem(2, "Warm Cello", true, true);
    menu.addSeparator();
    menu.addItem(3, "Disabled", false);

    // the menu's items drawn as the menu window lays them out
    const int w = 180, itemH = 24;
    juce::Image picture(juce::Image::ARGB, w, 5 * itemH, true);
    {
        juce::Graphics g(picture);
        scripted->drawPopupMenuBackground(g, w, 5 * itemH);
        scripted->drawPopupMenuSectionHeader(g, {0, 0, w, itemH}, "Presets");
        scripted->drawPopupMenuItem(g, {0, itemH, w, itemH}, false, true, true, false, false, "Init", "", nullptr,
                                    nullptr);
        scripted->drawPopupMenuItem(g, {0, 2 * itemH, w, itemH}, false, true, false, true, false, "Warm Cello", "",
                                    nullptr, nullptr);
        scripted->drawPopupMenuItem(g, {0, 3 * itemH, w, itemH}, true, false, false, false, false, "", "", nullptr,
                                    nullptr);
        scripted->drawPopupMenuItem(g, {0, 4 * itemH, w, itemH}, false, false, false, false, false, "Disabled", "",
                                    nullptr, nullptr);
    }

    writePicture(picture, "scripted_popup_menu.png");
    // Pixel 90, 27 lies in the second row, below its one pixel wide frame and above the centred
    // text, so only the fill can show there.
    EXPECT_EQ(picture.getPixelAt(w / 2, itemH + 3), juce::Colour(0xff3070c0)) << "the highlighted item";
    EXPECT_EQ(picture.getPixelAt(w / 2, 2 * itemH + 3), juce::Colour(0xff202830));
    EXPECT_EQ(picture.getPixelAt(0, itemH + 12), juce::Colour(0xffe0e0e0)) << "the item's frame";

    juce::AlertWindow alert("Save preset?", "The preset has changed.", juce::MessageBoxIconType::QuestionIcon);
    alert.setLookAndFeel(scripted.get());
    alert.addButton("OK", 1);
    alert.setSize(320, 160);
    const auto alertPicture = alert.createComponentSnapshot(alert.getLocalBounds(), false);
    // The look is taken off the window before the fixture deletes it.
    alert.setLookAndFeel(nullptr);
    writePicture(alertPicture, "scripted_alert_window.png");

    EXPECT_EQ(value("seen.drawAlertWindow.title").toString(), "Save preset?");
    EXPECT_EQ(alertPicture.getPixelAt(5, 80), juce::Colour(0xff202830)) << "the script's background";
    menu.setLookAndFeel(nullptr);
}

} // namespace
} // namespace runa
