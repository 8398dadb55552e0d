// Class rules of SVG documents become the attributes they give: each
// document draws as the toolkit's reader draws it from its rules, pixel for
// pixel, and many rules and classed shapes cost their number.

#include "core/gui/SvgClassRules.h"
#include "core/gui/CheckedSvgReader.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using Outcome = SvgClassRules::Outcome;

// Renders into a transparent 64 by 48 image, the size of the documents of the first two tests. The
// software image type is asked for explicitly, so both pictures of a comparison come from the same
// renderer whatever the platform's native image type is.
juce::Image drawn(const juce::Drawable& d)
{
    juce::Image image(juce::Image::ARGB, 64, 48, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    d.draw(g, 1.0f);
    return image;
}

/** The first pixel where the two pictures differ, or an empty text. */
std::string firstDifference(const juce::Image& a, const juce::Image& b)
{
    // Scans row by row and stops at the first mismatch, so the text names the topmost differing
    // pixel, for example "12,3: ff000000 against ffffffff". The bounds come from a alone; the
    // callers pass two images of the same size.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return std::to_string(x) + "," + std::to_string(y) + ": " +
                       a.getPixelAt(x, y).toDisplayString(true).toStdString() + " against " +
                       b.getPixelAt(x, y).toDisplayString(true).toStdString();

    // Comparing this result with "" instead of testing a bool makes a failing test print the place
    // and both colours.
    return {};
}

// Each case is checked twice: the outcome that resolve() reports, and the picture that
// CheckedSvgReader gives next to the one the toolkit's own reader gives for the same document.
TEST(SvgClassRules, DocumentsDrawAsTheToolkitDrawsTheirRules)
{
    // Width and height equal the viewBox, so one unit of a shape is one pixel of the image drawn()
    // makes.
    const juce::String head = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 48" width="64" height="48">)";
    const struct
    {
        const char* name;
        juce::String body;
        // The cases tell the outcomes apart. A document with only rules or only classes still
        // counts as resolved, and none is expected just where both are missing. asWritten is
        // expected where a style element follows the shapes it styles or lies inside a group.
        Outcome outcome;
    } cases[] = {
        {"rules in defs, as drawing programs write them",
         R"(<defs><style>.cls-1{fill:#e03030;}.cls-2{fill:none;stroke:#2030e0;stroke-width:3px;}</style></defs>
            <rect class="cls-1" x="2" y="2" width="30" height="20"/><path class="cls-2" d="M4 40 L60 8"/>)",
         Outcome::resolved},
        {"a group's class reaches its children, an own attribute comes first",
         R"(<style>.g{fill:#30a030;opacity:0.5}</style>
            <g class="g"><rect x="0" y="0" width="20" height="20"/><rect fill="#a03030" x="30" y="0" width="20" height="20"/></g>)",
         Outcome::resolved},
        {"the first rule without a stroke width gives 1, not the group's",
         R"(<style>.a{fill:none;stroke:#202020} .a{stroke-width:9}</style>
            <g style="stroke-width:12"><path class="a" d="M2 24 L62 24"/></g>)",
         Outcome::resolved},
        {"selector lists, capitals and blanks",
         R"(<style>.x , .Y{fill:#c08020} .z  {fill:#2080c0}</style>
            <rect class="y" x="0" y="0" width="30" height="20"/><rect class="Z" x="32" y="0" width="30" height="20"/>)",
         Outcome::resolved},
        {"a class is any text after a '.'",
         R"(<style>.a{opacity:.5 } .5 {fill:#8020c0}</style><rect class="5" x="4" y="4" width="40" height="30"/>)",
         Outcome::resolved},
        {"an element with a style of its own is not asked for its class",
         R"(<style>.a{fill:#e02020}</style><rect class="a" style="stroke:black" x="4" y="4" width="40" height="30"/>)",
         Outcome::resolved},
        {"hidden by a rule", R"(<style>.h{display:none}</style><rect class="h" width="40" height="30"/>
            <rect x="40" y="30" width="20" height="10"/>)",
         Outcome::resolved},
        {"gradient stops", R"svg(<defs><style>.s1{stop-color:#ff0000}.s2{stop-color:#0000ff;stop-opacity:.5}</style>
            <linearGradient id="lg"><stop class="s1" offset="0"/><stop class="s2" offset="1"/></linearGradient></defs>
            <rect fill="url(#lg)" width="64" height="48"/>)svg",
         Outcome::resolved},
        {"a clip path's content",
         R"svg(<defs><style>.c{fill:black}</style><clipPath id="cp"><rect class="c" width="20" height="20"/></clipPath></defs>
            <rect clip-path="url(#cp)" fill="#30c030" width="64" height="48"/>)svg",
         Outcome::resolved},
        {"texts and shapes under one class, whose rule has no opacity",
         R"(<style>.t{fill:#203080}</style><g class="t" fill-opacity="0.3"><g class="t"><rect width="30" height="30"/>
            <text x="2" y="40" font-size="12">Ab</text></g></g>)",
         Outcome::resolved},
        {"a rule read after the shapes it styles",
         R"(<rect class="late" width="30" height="30"/><style>.late{fill:red}</style>)", Outcome::asWritten},
        {"a rule inside a group", R"(<g><style>.a{fill:red}</style><rect class="a" width="30" height="30"/></g>)",
         Outcome::asWritten},
        {"rules without a class", R"(<style>.a{fill:red}</style><rect width="30" height="30"/>)", Outcome::resolved},
        {"no rules", R"(<rect class="a" width="30" height="30"/>)", Outcome::resolved},
        {"neither", R"(<rect width="30" height="30"/>)", Outcome::none},
        {"styles of their own, and a class they hide",
         R"(<style>.a{fill:red}</style><g style="fill:#2060a0; stroke-width:5"><rect class="a" style="stroke:#000" width="30"
            height="30"/><rect style="fill: ;opacity:0.5;xfill:red" x="32" width="30" height="30"/></g>)",
         Outcome::resolved},
        {"a style beside rules the toolkit reads late",
         R"(<rect class="late" style="fill:#30a030" width="30" height="30"/><rect class="late" x="32" width="30"
            height="30"/><style>.late{fill:red}</style>)",
         Outcome::asWritten},
    };

    for (const auto& c : cases)
    {
        // Names the case in each failure message of this pass, since the checks below are the same
        // lines for all cases.
        SCOPED_TRACE(c.name);
        const auto xml = juce::parseXML(head + c.body + "</svg>");
        // A failed ASSERT leaves the whole test, so the cases after it are not run; the EXPECT
        // checks let the loop go on.
        ASSERT_NE(xml, nullptr);

        // Declared inside the loop, so each case starts with an empty pointer and cannot see the
        // tree of the case before.
        std::unique_ptr<juce::XmlElement> resolved;
        EXPECT_EQ(SvgClassRules::resolve(*xml, resolved), c.outcome);

        if (c.outcome == Outcome::resolved)
        {
            // The search runs over the serialised tree, so it finds a leftover at any depth. It
            // holds even for the cases where a class has no rule or a rule has no class.
            EXPECT_FALSE(resolved->toString().contains("class=")) << resolved->toString();
            // The opening bracket matters: "<style" matches the element, while an element's own
            // style="..." attribute does not count.
            EXPECT_FALSE(resolved->toString().contains("<style")) << resolved->toString();
        }

        // Gets the original document, not the resolved tree, so the path through the reader is
        // tested as a caller would use it.
        const auto ours = CheckedSvgReader::createDrawable(*xml);
        const auto theirs = juce::Drawable::createFromSVG(*xml);
        ASSERT_NE(ours, nullptr);
        ASSERT_NE(theirs, nullptr);
        const auto picture = drawn(*theirs);
        // Two blank pictures would agree and prove nothing, so the toolkit's picture must differ
        // from a cleared image. That is why the case hidden by a rule has a second, visible rect
        // at 40,30. A null image would have no pixels to compare and is caught first.
        EXPECT_FALSE(picture.isNull() || firstDifference(picture, juce::Image(juce::Image::ARGB, 64, 48, true)).empty())
            << "nothing drawn";
        EXPECT_EQ(firstDifference(drawn(*ours), picture), "");
    }
}

TEST(SvgClassRules, RandomRulesDrawAsTheToolkitDrawsThem)
{
    // rules of random selectors and declarations, with stray dots, blanks,
    // missing ends and empty values, read by random classes of shapes,
    // groups and texts
    const char* names[] = {"a", "b", "A", "ab", "5"};
    // Besides plain declarations there are an empty value, a name without a colon, blanks around
    // both parts, and a name that merely ends in "fill".
    const char* declarations[] = {
        "fill:#e03020",     "fill:#2040c0",     "stroke:#30c030", "stroke-width:4",       "stroke-width:",
        "opacity:.5",       "fill-opacity:0.4", "display:none",   "stroke-dasharray:6 2", "fill:none",
        "font-size:20",     "stroke:none",      "fill",           " fill : #808000 ",     "xfill:#000",
        "stroke-opacity:.3"};
    // Classes with a blank at either end, an empty one and one of two words are written as they
    // stand into the attribute. Together with "A" and "a" they try how exactly a class must match
    // its selector.
    const char* classes[] = {"a", "b", "A", "a ", " a", "ab", "", "b a", "5"};
    // The fixed seed gives the same documents on each run, so the round number in a failure
    // message is enough to find the document again.
    juce::Random random(11);

    for (int round = 0; round < 400; ++round)
    {
        SCOPED_TRACE(round);
        juce::String rules;

        // Testing --r >= 0 runs the body as often as the start value says, here one to five times.
        // The loops over k and d count in the same way.
        for (int r = random.nextInt(5) + 1; --r >= 0;)
        {
            for (int k = random.nextInt(3) + 1; --k >= 0;)
            {
                // One selector in six gets an "x" in place of the dot, so "xa" appears where ".a"
                // would.
                rules << (random.nextInt(6) == 0 ? "x" : ".")
                      << names[random.nextInt(static_cast<int>(std::size(names)))];
                // The comma depends on k after its decrement: with two selectors k is 1 and then
                // 0, so it stands between them and not after the last.
                rules << (random.nextBool() ? " " : "") << (k > 0 ? "," : "");
            }

            // One rule in eight lacks its opening brace, and independently one in eight lacks its
            // closing brace below, so a rule can run into the next one.
            rules << (random.nextInt(8) == 0 ? "" : "{");

            // Zero to three declarations, so empty rules occur too. One in five lacks its
            // semicolon, which joins neighbours, for example "fill:nonestroke:none;".
            for (int d = random.nextInt(4); --d >= 0;)
                rules << declarations[random.nextInt(static_cast<int>(std::size(declarations)))]
                      << (random.nextInt(5) == 0 ? "" : ";");

            rules << (random.nextInt(8) == 0 ? "" : "}") << (random.nextBool() ? "\n" : " ");
        }

        // a class, and sometimes a style of the element's own
        const auto cls = [&]
        {
            // The text goes between the quotes of class="...", so it carries its own closing quote
            // to be able to add a second attribute after it.
            auto a = juce::String(classes[random.nextInt(static_cast<int>(std::size(classes)))]) + "\"";

            if (random.nextInt(3) == 0)
            {
                a << " style=\"";

                for (int d = random.nextInt(3) + 1; --d >= 0;)
                    a << declarations[random.nextInt(static_cast<int>(std::size(declarations)))] << ";";

                a << "\"";
            }

            // Drops the last quote because the templates below write it. From a"
            // style="fill:none;" the last character goes, and the template closes the style
            // attribute; without a style, a" becomes a.
            return a.dropLastCharacters(1);
        };
        juce::String body;
        body << "<style><![CDATA[" << rules << "]]></style>";
        // The outer group has a stroke of its own, which the shapes inherit where neither a rule
        // nor a style replaces it.
        body << "<g class=\"" << cls() << "\" stroke=\"#101010\">";
        body << "<rect class=\"" << cls() << "\" x=\"4\" y=\"4\" width=\"24\" height=\"18\"/>";
        body << "<path class=\"" << cls() << "\" d=\"M2 40 L60 30\"/>";
        body << "<g class=\"" << cls() << "\"><circle class=\"" << cls() << "\" cx=\"46\" cy=\"14\" r=\"10\"/>";
        body << "<text class=\"" << cls() << "\" x=\"30\" y=\"44\">W</text></g></g>";

        const auto xml = juce::parseXML(
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 48" width="64" height="48">)" + body + "</svg>");
        ASSERT_NE(xml, nullptr) << body;
        std::unique_ptr<juce::XmlElement> resolved;
        // The style element is the first child of the svg element, so the rules come before all
        // shapes and the outcome must be resolved however broken their text is. The tree is read
        // just below, hence ASSERT.
        ASSERT_EQ(SvgClassRules::resolve(*xml, resolved), Outcome::resolved) << body;

        const auto theirs = juce::Drawable::createFromSVG(*xml);
        // Here the toolkit's reader reads both trees, the written and the resolved one. A
        // difference therefore comes from the resolution and not from CheckedSvgReader.
        const auto ours = juce::Drawable::createFromSVG(*resolved);
        ASSERT_NE(theirs, nullptr);
        ASSERT_NE(ours, nullptr);
        // Unlike the test above, a blank picture is accepted, since a display:none on the outer
        // group may hide everything.
        EXPECT_EQ(firstDifference(drawn(*ours), drawn(*theirs)), "") << body;
    }
}

TEST(SvgClassRules, ManyRulesAndClassedShapesCostTheirNumber)
{
    // 40,000 rules and as many classed shapes in groups of 2,000: the toolkit
    // searches all the rules for each shape's class at each property it reads
    // (4,000 of each took 5 s, 20,000 took 47 s here)
    constexpr int n = 40000;
    juce::MemoryOutputStream doc;
    doc << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 100"><defs><style>)";

    // Starting at 0x100000 keeps each colour at six hex digits and gives each rule its own, from
    // 100000 for .c0 to 109c3f for .c39999. A shape's fill thus tells which rule it was given.
    for (int i = 0; i < n; ++i)
        doc << ".c" << i << "{fill:#" << juce::String::toHexString(0x100000 + i) << ";stroke:none}";

    doc << "</style></defs>";

    for (int g = 0; g < n / 2000; ++g)
    {
        doc << "<g>";

        // Shape i uses class ci and lies on a grid of 200 by 100 cells. Shape 39999 gets x 199 and
        // y 199 % 100 = 99, so all stay within the viewBox and the grid is filled twice.
        for (int i = g * 2000; i < (g + 1) * 2000; ++i)
            doc << R"(<rect class="c)" << i << R"(" x=")" << (i % 200) << R"(" y=")" << (i / 200) % 100
                << R"(" width="1" height="1"/>)";

        doc << "</g>";
    }

    doc << "</svg>";

    const auto xml = juce::parseXML(doc.toString());
    ASSERT_NE(xml, nullptr);
    std::unique_ptr<juce::XmlElement> resolved;
    ASSERT_EQ(SvgClassRules::resolve(*xml, resolved), Outcome::resolved);

    // Child 0 is the defs element, so the 20 groups are children 1 to 20 and index n / 2000 is the
    // last group. Its child 1999 is shape 39999.
    const auto* last = resolved->getChildElement(n / 2000)->getChildElement(1999);
    EXPECT_EQ(last->getStringAttribute("fill"), "#" + juce::String::toHexString(0x100000 + n - 1));
    EXPECT_EQ(last->getStringAttribute("stroke"), "none");

    const auto d = CheckedSvgReader::createDrawable(*xml);
    ASSERT_NE(d, nullptr);
    // The defs element gives no drawable, so there are 20 children and the last group has index 19
    // here, one less than in the XML tree.
    ASSERT_EQ(d->getNumChildComponents(), n / 2000);
    const auto* shape =
        dynamic_cast<const juce::DrawablePath*>(d->getChildComponent(n / 2000 - 1)->getChildComponent(1999));
    ASSERT_NE(shape, nullptr);
    // The six hex digits have no alpha, so 0xff is put in front: 0xff109c3f for the last shape.
    EXPECT_EQ(shape->getFill().colour, juce::Colour(0xff000000 | static_cast<juce::uint32>(0x100000 + n - 1)));
}

TEST(SvgClassRules, LongStylesCostTheirLength)
{
    // a style of 200,000 mentions of "fill" in other names: the toolkit
    // searches the style again from its start after each mention
    constexpr int n = 200000;
    // Eight characters times 200,000 make 1,600,000 characters before the one real fill at the
    // very end.
    const auto style = juce::String::repeatedString("xfill:1;", n) + "fill:#20a040;";
    const auto xml = juce::parseXML(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect style=")" +
                                    style + R"(" width="10" height="10"/></svg>)");
    ASSERT_NE(xml, nullptr);

    const auto d = CheckedSvgReader::createDrawable(*xml);
    ASSERT_NE(d, nullptr);
    const auto* shape = dynamic_cast<const juce::DrawablePath*>(d->getChildComponent(0));
    ASSERT_NE(shape, nullptr);
    // The colour comes out only if each "xfill" is passed over and the search reaches the end of
    // the style.
    EXPECT_EQ(shape->getFill().colour, juce::Colour(0xff20a040));
}

TEST(SvgClassRules, RulesThatWouldCostTooMuchAreRefused)
{
    // read where the reader reads them, 4,000 rules and 4,000 shapes cost it
    // more than its bound; nested rules of many classes cost the resolution
    // more than its own
    juce::MemoryOutputStream late, nested;
    late << "<svg xmlns=\"http://www.w3.org/2000/svg\"><g>";
    nested << "<svg xmlns=\"http://www.w3.org/2000/svg\"><style>";

    for (int i = 0; i < 4000; ++i)
    {
        late << "<rect class=\"c" << i << "\" width=\"1\" height=\"1\"/>";
        // No brace is closed here, so each rule opens inside the one before: .n0{.n1{.n2{ and so
        // on.
        nested << ".n" << i << "{";
    }

    late << "</g><style>";

    for (int i = 0; i < 4000; ++i)
        late << ".c" << i << "{fill:red}";

    late << "</style></svg>";
    // A single closing brace ends 4,000 opened rules, and the only declaration stands in the
    // innermost.
    nested << "fill:red}</style><g>";

    // Half of the 4,000 nested classes are used by a shape.
    for (int i = 0; i < 2000; ++i)
        nested << "<rect class=\"n" << i << "\" width=\"1\" height=\"1\"/>";

    nested << "</g></svg>";

    // Pointers, because the streams cannot be copied into the list.
    for (const auto* text : {&late, &nested})
    {
        const auto xml = juce::parseXML(text->toString());
        ASSERT_NE(xml, nullptr);
        std::unique_ptr<juce::XmlElement> resolved;
        // In the first test a late rule gives asWritten; the same layout with 4,000 rules and
        // shapes is refused.
        EXPECT_EQ(SvgClassRules::resolve(*xml, resolved), Outcome::refused);
        // Refusal reaches the caller as a null drawable, not as a partly styled picture.
        EXPECT_EQ(CheckedSvgReader::createDrawable(*xml), nullptr);
    }
}

} // namespace
} // namespace runa
