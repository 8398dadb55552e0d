/*
 * Builds small component trees under a styled root, whose sheet is parsed from a string, and
 * checks what the cascade gives each component. Classes, ids and inline styles are kept in the
 * components' own properties, and the tests write them before the first css.getForComponent()
 * call, which merges the matching rules into one sheet. Expectations are read from that sheet,
 * from its debug text, from the Markdown style or from drawn pixels. Further tests bound the
 * lookup caches while rows come and go, and the expansion of nested variables.
 */
#include "css/ComponentSelectors.h"
#include "css/Renderer.h"
#include "tests/css/StyledRoot.h"
#include "tests/ui/laf/LookPictures.h"

#include <gtest/gtest.h>

namespace runa::simple_css
{
namespace
{

// Takes bare names without a dot and turns each into a Class selector. The false passed to
// writeClassSelectors() replaces the classes the component had; true would add to them.
void setClasses(juce::Component& c, const juce::StringArray& names)
{
    juce::Array<Selector> list;

    for (const auto& n : names)
        list.add(Selector(SelectorType::Class, n));

    writeClassSelectors(c, list, false);
}

// Several rules compete for the same property here, so a changed value or a changed rule order
// shifts the case table and the printed debug text that use this sheet.
const char* const pageSheet = R"(
* { color: #eeeeee; background-color: red; font-size: 14px; }
.page { background-color: #222; color: white; }
.page .panel { color: #aaaaaa; }
#main { color: yellow; padding: 4px; }
div.panel { margin: 2px 3px; }
button { background: #444; border: 1px solid #666; }
button:hover { background: #555; }
.primary { background: blue !important; }
select { color: lime; }
input { color: orange; caret-color: red; }
)";

/** A page: a div with a nested panel holding two buttons, a combo box and a text editor. */
struct Page : public test::StyledRoot
{
    Page() : StyledRoot(pageSheet)
    {
        setSize(400, 300);
        addAndMakeVisible(page);
        page.addAndMakeVisible(panel);
        panel.addAndMakeVisible(ok);
        panel.addAndMakeVisible(cancel);
        panel.addAndMakeVisible(choice);
        panel.addAndMakeVisible(editor);

        setClasses(page, {"page"});
        setClasses(panel, {"panel"});
        // The id is stored bare; the "#" of "#main" belongs only to the selector text.
        panel.getProperties().set("id", "main");
        setClasses(ok, {"primary"});
        // The property "inline-style" is a different one from the "style" set on cancel. The green
        // does not show in the case table, which expects 0xFF0000FF, the !important blue of
        // .primary.
        ok.getProperties().set("inline-style", "background: green;");
        // The black loses to the #444 of the button rule, so the table expects 0xFF444444 for this
        // button.
        cancel.getProperties().set("style", "color: pink; background: black");

        page.setBounds(0, 0, 400, 300);
        panel.setBounds(10, 10, 380, 280);
        ok.setBounds(10, 10, 80, 24);
        cancel.setBounds(100, 10, 80, 24);
        choice.setBounds(10, 40, 160, 24);
        editor.setBounds(10, 70, 160, 24);
    }

    juce::String value(juce::Component& c, const juce::String& name, int state = 0)
    {
        auto sheet = css.getForComponent(&c);
        return sheet == nullptr ? juce::String("<none>") : sheet->getPropertyValue({name, state}).value;
    }

    // Children are not owned by their parents in JUCE. Members die in reverse order, so the four
    // controls go first, then panel, then page, and the StyledRoot base last.
    juce::Component page, panel;
    juce::TextButton ok{"OK"}, cancel{"Cancel"};
    juce::ComboBox choice;
    juce::TextEditor editor;
};

TEST(CascadeTest, AComponentTreeGetsItsCascadedValues)
{
    Page p;

    struct Case
    {
        // Points into the Page of the test, which has to outlive the table.
        juce::Component* component;
        const char* property;
        int state;
        const char* expected;
    };

    // Colours are compared in their stored form, alpha first: #222 becomes 0xFF222222. The
    // shorthand margin: 2px 3px is split into sides, giving 2px for the top and 3px for the left.
    // The !important blue of .primary holds for the resting state only: with Hover asked for, ok
    // takes the #555 of button:hover.
    const Case cases[] = {
        {&p.page, "background-color", 0, "0xFF222222"},
        {&p.page, "color", 0, "0xFFFFFFFF"},
        // the descendant rule outranks the id, whatever their counts
        {&p.panel, "color", 0, "0xFFAAAAAA"},
        {&p.panel, "padding-left", 0, "4px"},
        {&p.panel, "margin-top", 0, "2px"},
        {&p.panel, "margin-left", 0, "3px"},
        // the universal rule and the parent give only inherited properties
        {&p.panel, "background-color", 0, ""},
        {&p.panel, "font-size", 0, "14px"},
        {&p.ok, "background-color", 0, "0xFF0000FF"},
        {&p.ok, "background-color", PseudoClassType::Hover, "0xFF555555"},
        {&p.ok, "border-width", 0, "1px"},
        {&p.ok, "color", 0, "0xFFAAAAAA"},
        {&p.cancel, "background-color", 0, "0xFF444444"},
        // "style" is the lowest layer: even the inherited colour of the parent covers it
        {&p.cancel, "color", 0, "0xFFAAAAAA"},
        {&p.choice, "color", 0, "0xFF00FF00"},
        {&p.editor, "color", 0, "0xFFFFA500"},
        {&p.editor, "caret-color", 0, "0xFFFF0000"},
    };

    // The selector text, property and state are added to a failure because the two compared values
    // alone would not tell which row of the table failed.
    for (const auto& c : cases)
        EXPECT_EQ(p.value(*c.component, c.property, c.state), juce::String(c.expected))
            << getSelectorString(*c.component) << " " << c.property << " " << c.state;
}

// Pins the whole debug text for the combo box. The first part is the chain from the root down,
// indented one more space for each level; then comes the merged sheet, then the sheets it was
// drawn from, strongest first. An element without an id has two spaces before its class, and one
// with neither ends in a space, so trailing blanks in the literal count and must survive an
// editor.
TEST(CascadeTest, DebugTextOfAComponent)
{
    Page p;
    p.css.getForComponent(&p.choice);

    // the root is a plain component, a "div"; the element selector of each
    // component reads as its selector text
    const juce::String expected = R"(/* CSS for component hierarchy: */

div 
 div  .page
  div #main .panel
   select 

/** Component stylesheet: */
select  {
  color[]: 0xFF00FF00
  font-size[]: 14px
}


/** Inherited style sheets: */
select {
  color[]: 0xFF00FF00
}

div #main .panel {
/*  color[]: 0xFFAAAAAA*/
  font-size[]: 14px
  margin-top[]: 2px
  margin-bottom[]: 2px
  margin-left[]: 3px
  margin-right[]: 3px
  padding-top[]: 4px
  padding-bottom[]: 4px
  padding-left[]: 4px
  padding-right[]: 4px
}

* {
/*  color[]: 0xFFEEEEEE*/
  background-color[]: 0xFFFF0000
/*  font-size[]: 14px*/
}

)";

    // The panel's margins and padding are listed among the inherited sheets but are absent from
    // the component's own sheet: from those above it, the combo box takes only font-size.
    EXPECT_EQ(p.css.getDebugLogForComponent(&p.choice), expected);
}

// Each case gets a fresh root and one child that carries the classes a and c and the id x, so
// every rule in the table can match it. The expected value shows which rule won.
TEST(CascadeTest, SheetsOfManyRulesMergeAsListed)
{
    // a sheet that several rules joined matches once for each of them, and
    // the universal sheet is a candidate once for each of its rules
    struct Case
    {
        const char* sheet;
        const char* property;
        int state;
        const char* value;
    };

    // In the second case the matches run .a, .c, .a, so the joined .a sheet comes last again and
    // its width of 1px covers the 2px of .c. With !important on .c the 2px stays. An id beats a
    // class written after it, but not an !important one. Inside one sheet, "all" covers what was
    // set earlier and not what follows: width becomes 7px while the later height stays 3px.
    const Case cases[] = {
        {".a { width: 1px; } #x { width: 2px; } .a { width: 3px; }", "width", 0, "2px"},
        // sheets of one score stay in the order of their rules
        {".a { width: 1px; } .c { width: 2px; } .a { height: 3px; }", "width", 0, "1px"},
        {".a { width: 1px; } .c { width: 2px !important; } .a { height: 3px; }", "width", 0, "2px"},
        {".c { width: 2px; } .a { width: 1px !important; } .c { height: 4px; } .a { top: 1px; }", "width", 0, "1px"},
        {".c { --w: 2px; } .a { --w: 1px; } .c { top: 1px; }", "--w", 0, "2px"},
        {".a { width: 1px; } .c { all: 7px; } .a { height: 3px; }", "width", 0, "1px"},
        {".a { width: 1px; } .c { all: 7px; } .a { height: 3px; }", "height", 0, "3px"},
        {"#x { width: 2px; } .a { width: 1px; } #x { height: 4px; } .a { height: 3px; }", "height", 0, "4px"},
        {".a { width: 1px !important; } #x { width: 2px; } .a { height: 3px; }", "width", 0, "1px"},
        {".a { width: 1px; } .a:hover { width: 5px; } .a { height: 3px; }", "width", PseudoClassType::Hover, "5px"},
        {"* { color: red; } * { font-size: 3px; } .a { color: blue; }", "font-size", 0, "3px"},
        {".a { width: 1px; } .a { all: 7px; } .a { height: 3px; }", "width", 0, "7px"},
        {".a { width: 1px; } .a { all: 7px; } .a { height: 3px; }", "height", 0, "3px"},
    };

    for (const auto& c : cases)
    {
        // Declared before div and child, so both children are destroyed before their root.
        test::StyledRoot root(c.sheet);
        juce::Component div, child;
        root.addAndMakeVisible(div);
        div.addAndMakeVisible(child);
        setClasses(child, {"a", "c"});
        child.getProperties().set("id", "x");

        auto sheet = root.css.getForComponent(&child);
        // Stops the test here on a null sheet, since the checks below read through the pointer.
        ASSERT_NE(sheet, nullptr) << c.sheet;

        // Variables are kept apart from ordinary properties, under their name without the two
        // dashes: "--w" is looked up as "w". The variables object can be null, so that is asserted
        // first.
        if (juce::String(c.property).startsWith("--"))
        {
            ASSERT_NE(sheet->variables, nullptr) << c.sheet;
            EXPECT_EQ(sheet->variables->getProperty(juce::String(c.property).substring(2)).toString(), c.value)
                << c.sheet;
        }
        else
            EXPECT_EQ(sheet->getPropertyValue({c.property, c.state}).value, c.value) << c.sheet;
    }
}

// The id sheet is stronger and is printed first; lines of .a that it hides follow as comments. The
// search is for the weaker sheet's full name: "padding-top[]:" does not occur in "top[]: 2px", so
// padding-top stays a plain line, although a search the other way round would have matched.
TEST(CascadeTest, DebugTextCommentsLinesWhoseNameALaterSheetHolds)
{
    // the name is looked for anywhere in the later sheets' text, so
    // "color[]:" is held by "background-color[]:" and "[:hover]:" by any
    // hover line
    test::StyledRoot root(".a { color: red; width: 1px; padding-top: 1px; opacity: 0.5; }\n"
                          ".a:hover { opacity: 1; }\n"
                          "#x { background-color: blue; top: 2px; opacity: 0.7; }\n"
                          "#x:hover { opacity: 0.8; }\n");
    juce::Component div, child;
    root.addAndMakeVisible(div);
    div.addAndMakeVisible(child);
    setClasses(child, {"a"});
    child.getProperties().set("id", "x");
    root.css.getForComponent(&child);

    const auto text = root.css.getDebugLogForComponent(&child);
    // Drops the component chain and the merged sheet, heading included, so only the source sheets
    // are compared. If the heading were missing, JUCE would return an empty string and the
    // comparison would fail.
    const auto inherited = text.fromFirstOccurrenceOf("/** Inherited style sheets: */\n", false, false);
    EXPECT_EQ(inherited, juce::String("#x {\n"
                                      "  background-color[]: 0xFF0000FF\n"
                                      "  top[]: 2px\n"
                                      "  opacity[]: 0.7\n"
                                      "         [:hover]: 0.8\n"
                                      "}\n"
                                      "\n"
                                      ".a {\n"
                                      "/*  color[]: 0xFFFF0000*/\n"
                                      "  width[]: 1px\n"
                                      "  padding-top[]: 1px\n"
                                      "/*  opacity[]: 0.5*/\n"
                                      "/*         [:hover]: 1*/\n"
                                      "}\n"
                                      "\n"));
}

// Headline sizes are stored as factors of the body size: h1 gives 40 / 20 = 2.0 and h3 gives 30 /
// 20 = 1.5. No rule sets h2, so its 1.9375 does not come from this sheet.
TEST(CascadeTest, MarkdownStyleFromTheComponentsCss)
{
    test::StyledRoot root(R"(
.doc { background-color: #101010; color: #dddddd; font-size: 20px; }
h1 { color: red; font-size: 40px; margin-top: 12px; }
h3 { font-size: 30px; margin-bottom: 3px; }
)");
    juce::Component doc;
    root.addAndMakeVisible(doc);
    setClasses(doc, {"doc"});

    const auto style = root.css.getMarkdownStyle(&doc);
    EXPECT_EQ(style.backgroundColour, juce::Colour(0xff101010));
    EXPECT_EQ(style.textColour, juce::Colour(0xffdddddd));
    EXPECT_EQ(style.headlineColour, juce::Colour(0xffff0000));
    EXPECT_FLOAT_EQ(style.fontSize, 20.0f);
    EXPECT_TRUE(style.useSpecialBoldFont);
    EXPECT_TRUE(style.boldFont.isBold());
    EXPECT_FLOAT_EQ(style.headlineFactors[0], 2.0f);
    EXPECT_FLOAT_EQ(style.headlineFactors[1], 1.9375f);
    EXPECT_FLOAT_EQ(style.headlineFactors[2], 1.5f);

    // Only headings with a margin rule get an entry, packed from the front: h1 first, then h3,
    // with type 0 after them. A side the rule leaves out keeps a value that is not from the sheet,
    // such as the bottom 10.1 of h1.
    EXPECT_EQ(style.margins[0].type, 13);
    EXPECT_FLOAT_EQ(style.margins[0].top, 12.0f);
    EXPECT_FLOAT_EQ(style.margins[0].bottom, 10.1f);
    EXPECT_EQ(style.margins[1].type, 15);
    EXPECT_FLOAT_EQ(style.margins[1].top, 19.1f);
    EXPECT_FLOAT_EQ(style.margins[1].bottom, 3.0f);
    EXPECT_EQ(style.margins[2].type, 0);

    // Has no class, and the sheet has no rule for a plain div, so the body size and the bold font
    // flag stay at their defaults even though the h1 and h3 rules exist.
    juce::Component plain;
    root.addAndMakeVisible(plain);
    const auto defaults = root.css.getMarkdownStyle(&plain);
    EXPECT_FLOAT_EQ(defaults.fontSize, 18.0f);
    EXPECT_FALSE(defaults.useSpecialBoldFont);
}

// Makes 5000 rows in all, 100 alive at a time. The asserted limit is 2 * 101 + 1 = 203 entries, so
// a cache that kept the entries of deleted rows would go over it during the third page.
TEST(CascadeTest, RebuiltRowsLeaveNoDeadCacheEntries)
{
    test::StyledRoot root(".row { color: red; } .a { color: blue; } tr { color: green; }");
    juce::Component table;
    root.addAndMakeVisible(table);

    // deleted rows are swept out each time a cache has doubled: it never
    // holds more than twice the rows of a page (and a floor of 64)
    for (int page = 0; page < 50; page++)
    {
        // Lives inside the page loop on purpose: its destructor deletes the 100 rows at the end of
        // each page, and each row detaches itself from table. Moved outside the loop, no row would
        // die and the limits would be exceeded.
        juce::OwnedArray<juce::Component> rows;

        for (int i = 0; i < 100; i++)
        {
            auto* row = rows.add(new juce::Component());
            table.addAndMakeVisible(row);
            setClasses(*row, {"row", "a"});
            ASSERT_NE(root.css.getForComponent(row), nullptr);
            root.css.getForSelector(Selector(SelectorType::Type, "tr"), row);
            ASSERT_LE(root.css.componentCache.size(), 2 * 101 + 1);
            ASSERT_LE(root.css.selectorCache.size(), 2 * 101 + 1);
        }
    }

    // a row made where a deleted one was (the allocator mostly gives the
    // same place again) gets its own sheet, not the deleted one's
    auto first = std::make_unique<juce::Component>();
    table.addAndMakeVisible(*first);
    setClasses(*first, {"row"});
    ASSERT_EQ(root.css.getForComponent(first.get())->getColourOrGradient({}, {"color", 0}, {}).first,
              juce::Colours::red);
    // The row is deleted while still a child of table; JUCE removes it from its parent, but
    // nothing here tells the style caches about it.
    first = nullptr;

    auto second = std::make_unique<juce::Component>();
    table.addAndMakeVisible(*second);
    setClasses(*second, {"a"});
    EXPECT_EQ(root.css.getForComponent(second.get())->getColourOrGradient({}, {"color", 0}, {}).first,
              juce::Colours::blue);
}

// --v0 holds two characters and each further variable holds the one before it twice, so --v1 is
// "abab" and --v39 would be 2^40 characters, about 1.1 trillion. The expansion has to stop long
// before that.
TEST(CascadeTest, HostileVariablesAreCutOff)
{
    // each pass doubles the text
    juce::String code = ".x { --v0: ab;";

    for (int i = 1; i < 40; i++)
        code << " --v" << i << ": var(--v" << (i - 1) << ")var(--v" << (i - 1) << ");";

    code << " width: calc(var(--v39)); }";

    test::StyledRoot root(code);
    // Asserted before css[0] is read: however many declarations it has, the text is one rule and
    // gives one sheet.
    ASSERT_EQ(root.css.size(), 1);
    auto sheet = root.css[0];
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // An expansion that is cut off yields an empty value, not a partly expanded one.
    EXPECT_EQ(sheet->getPropertyValueString({"width", 0}), "");
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 5000.0);

    // The limit must not touch ordinary use: a variable named twice in one value is still replaced
    // in both places. The object holds it as "a", without the dashes.
    PropertyValue small(0, "calc(var(--a) + var(--a))");
    juce::DynamicObject::Ptr vars = new juce::DynamicObject();
    vars->setProperty("a", "10px");
    EXPECT_EQ(small.getValue(vars), "calc(10px + 10px)");
}

/** A box that draws itself from its cascaded sheet. */
struct StyledBox : public juce::Component
{
    explicit StyledBox(const juce::String& label) : text(label) {}

    void paint(juce::Graphics& g) override
    {
        // Found by walking up the parents, so a box outside a CSS root draws nothing.
        auto* root = CSSRootComponent::find(this);

        if (root == nullptr)
            return;

        if (auto sheet = root->css.getForComponent(this))
        {
            Renderer r(this, &root->stateWatcher);
            root->stateWatcher.checkChanges(this, sheet, r.getPseudoClassState());
            // The background goes first; in the other order it would cover the text.
            r.drawBackground(g, getLocalBounds().toFloat(), sheet);
            r.renderText(g, getLocalBounds().toFloat(), text, sheet);
        }
    }

    juce::String text;
};

// Draws the same tree twice, without and with the overlay, and compares single pixels. The first
// snapshot has to be taken before showInfo(true), as it is the reference for the second.
TEST(CascadeTest, StyledBoxesWithTheInfoOverlay)
{
    test::StyledRoot root(R"(
.panel { background: #202830; border: 2px solid #5080a0; border-radius: 6px; color: white; }
.panel .item { background: linear-gradient(to right, #406080, #203040); color: #ffd060; border-radius: 3px; }
.panel #hot { background: #a03030; box-shadow: 0px 2px 6px black; }
)");
    root.setSize(320, 160);
    root.setVisible(true);
    root.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    StyledBox panel("panel"), a("a"), b("b"), c("c");
    root.addAndMakeVisible(panel);
    panel.setBounds(10, 10, 300, 140);

    for (auto* box : {&a, &b, &c})
    {
        panel.addAndMakeVisible(box);
        setClasses(*box, {"item"});
    }

    setClasses(panel, {"panel"});
    // b keeps its item class, so both descendant rules match it; the id rule wins, and the pixel
    // test expects its red background.
    b.getProperties().set("id", "hot");
    // Bounds are relative to the panel at (10, 10), so a starts at (20, 40) in the root.
    a.setBounds(10, 30, 130, 40);
    b.setBounds(160, 30, 130, 40);
    c.setBounds(10, 30, 60, 40); // shares a's corner: its label moves down

    auto plain = root.createComponentSnapshot(root.getLocalBounds());
    // (20, 20) is inside the panel's 2 px border and above the boxes, which start at y 40. (220,
    // 50) falls in b, which spans x 170 to 300 and y 40 to 80.
    EXPECT_EQ(plain.getPixelAt(20, 20), juce::Colour(0xff202830));
    EXPECT_EQ(plain.getPixelAt(220, 50), juce::Colour(0xffa03030));
    writePicture(plain, "css_styled_boxes.png");

    root.showInfo(true);
    ASSERT_NE(root.infoOverlay, nullptr);
    // One item each for the panel, a, b and c in that order; the root has none. The label of a is
    // at y 10 + 30 = 40, and that of c, at the same corner, is 18 lower at 58.
    ASSERT_EQ(root.infoOverlay->items.size(), 4);
    EXPECT_EQ(root.infoOverlay->items[1]->labelArea.getY(), 40.0f);
    EXPECT_EQ(root.infoOverlay->items[3]->labelArea.getY(), 58.0f);

    auto labelled = root.createComponentSnapshot(root.getLocalBounds());
    EXPECT_NE(labelled.getPixelAt(20, 20), plain.getPixelAt(20, 20)) << "the overlay greys the root";
    writePicture(labelled, "css_info_overlay.png");

    root.showInfo(false);
    EXPECT_EQ(root.infoOverlay, nullptr);
}

} // namespace
} // namespace runa::simple_css
