/*
 * Checks which SVG texts CheckedSvgReader turns into a drawable and which it refuses. The main
 * test walks a table of named documents, most of them a body wrapped by svg(), and asks only
 * whether createDrawable gives a result, not what it would draw. Refused documents stand beside
 * similar ones that must stay readable, so a check that is too strict fails as well as one that is
 * too lax. A second test calls the path data check directly. Cases at a limit are built from the
 * reader's own constants and move with them.
 */
#include "core/gui/CheckedSvgReader.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// The attributes replace the default size instead of adding to it, so a case that passes only a
// view box has no width or height. The xlink prefix is not declared, so readable link and image
// cases need a reader that takes it undeclared.
juce::String svg(const juce::String& body, const juce::String& attributes = "width=\"20\" height=\"10\"")
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + attributes + ">" + body + "</svg>";
}

// Serves for depth as well as number: opening tags repeated and then closing tags repeated give
// nested elements, whole elements repeated give siblings.
juce::String repeated(const juce::String& s, int n)
{
    juce::String r;

    for (int i = 0; i < n; ++i)
        r << s;

    return r;
}

// With no size given, the element names no width or height. The same small picture is readable at
// width 8000 and refused at 100000, so the limit concerns the scaled size and not only the
// embedded bytes.
juce::String embeddedPng(const juce::MemoryBlock& bytes, const juce::String& size = "")
{
    return "<image " + size + " xlink:href=\"data:image/png;base64," +
           juce::Base64::toBase64(bytes.getData(), bytes.getSize()) + "\"/>";
}

juce::MemoryBlock pngBytes()
{
    juce::Image img(juce::Image::RGB, 4, 3, true);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(img, out);
    return out.getMemoryBlock();
}

// Ranges hold for coordinates after all transforms, not for each number alone: scale 100000 on a
// width of 100000 gives 1e10, and six nested scales of 40 multiply to 4,096,000,000. A scale must
// end with its group, since 300 siblings of 1.5 are readable while 1.5 multiplied 300 times
// exceeds 1e52. Tiny sizes are bounded too: a scale of 0 is readable but 1e-45 is not, as dividing
// by it would leave the float range of about 3.4e38.
TEST(CheckedSvgReader, RefusesWhatTheToolkitsReaderCannotTake)
{
    // The target of the link cases, placed in defs so that it is drawn only through a link. Where
    // a later g repeats the id "a", the cycle shows only if the link goes to the first element of
    // that id, since the g leads nowhere. The "usE" case needs tag names matched without regard to
    // case.
    const juce::String linked = "<defs><rect id=\"r\" width=\"4\" height=\"4\"/></defs>";
    // The tag stays open so that each case can add attributes and close it. The pattern "0 4"
    // repeats 100 / 4 = 25 times and is readable despite its zero entry, while 1e-6 would cut the
    // line into 100 million pieces. Scaling counts as well: 0.1 gives 1000 pieces on 100 units,
    // but a million once scale(1000) stretches the line and not the dashes.
    const juce::String line100 = "<line x1=\"0\" y1=\"0\" x2=\"100\" y2=\"0\" stroke=\"black\"";

    struct Case
    {
        const char* name;
        // The whole document, since the malformed cases and "<html/>" must reach the reader
        // without the wrapping of svg().
        juce::String text;
        bool readable;
    };

    // Children and transform steps are tried at their limit and one past it. The element limit
    // needs groups, so that the children limit does not refuse the document first: each g with 999
    // rectangles makes 1000 elements, and maxElements / 1000 + 1 groups exceed the limit however
    // the division rounds. When changing the constants, keep maxChildren at 999 or more and below
    // maxElements, or these cases no longer test what their names say.
    const Case cases[] = {
        {"a rectangle", svg("<rect width=\"20\" height=\"10\" fill=\"#1e9999\"/>"), true},
        {"a closed path", svg("<path d=\"M0 0h10v5H0V0z\"/>"), true},
        {"path data of numbers with exponents", svg("<path d=\"M1e1,0L2E1 5e-1\"/>"), true},
        {"\"v\" alone", svg("<path d=\"v\"/>"), false},
        {"\"h\" at the end", svg("<path d=\"M0 0 L5 5 h\"/>"), false},
        {"\"H\" with blanks and commas after it", svg("<path d=\"M0 0H ,  \"/>"), false},
        {"\"V\" before the end of a second path", svg("<path d=\"M0 0h1\"/><path d=\"M0 0 V\"/>"), false},
        {"a 10-digit width", svg("<rect width=\"9999999999\" height=\"1\"/>"), false},
        {"a 10-digit view box", svg("<rect width=\"1\" height=\"1\"/>", "viewBox=\"0 0 1 4294967296\""), false},
        {"a 10-digit point", svg("<polygon points=\"0,0 1,1 2147483648,0\"/>"), false},
        {"a 10-digit stroke in a style", svg("<rect width=\"1\" height=\"1\" style=\"stroke-width:1e10\"/>"), false},
        {"a scale that takes a coordinate out of range",
         svg("<g transform=\"scale(100000)\"><rect width=\"100000\" height=\"1\"/></g>"), false},
        {"nested scales",
         svg(repeated("<g transform=\"matrix(40 0 0 40 0 0)\">", 6) + "<rect width=\"2\" height=\"2\"/>" +
             repeated("</g>", 6)),
         false},
        {"a view box a million times smaller than the picture",
         svg("<rect width=\"1\" height=\"1\"/>", "width=\"1000\" height=\"1000\" viewBox=\"0 0 0.00001 0.00001\""),
         false},
        {"many sibling scales",
         svg(repeated("<g transform=\"scale(1.5)\"><rect width=\"20\" height=\"10\"/></g>", 300)), true},
        {"an icon scaled up by its view box",
         svg("<path d=\"M2 2h20v20H2z\"/>", "width=\"1000\" height=\"1000\" viewBox=\"0 0 24 24\""), true},
        {"a link", svg(linked + "<use xlink:href=\"#r\" x=\"2\"/>"), true},
        {"a link cycle", svg("<use id=\"a\" xlink:href=\"#b\"/><use id=\"b\" xlink:href=\"#a\"/>"), false},
        {"a link cycle through a \"usE\"", svg("<usE id=\"a\" xlink:href=\"#b\"/><use id=\"b\" xlink:href=\"#a\"/>"),
         false},
        {"a link cycle behind a later element of the same id",
         svg("<use id=\"a\" xlink:href=\"#b\"/><use id=\"b\" xlink:href=\"#a\"/><g id=\"a\"/>"), false},
        {"a link to the first of two ids, a \"defs\" passed over",
         svg("<defs id=\"r\"><rect id=\"r\" width=\"4\" height=\"4\"/></defs><use xlink:href=\"#r\"/>"), true},
        {"too many links", svg(linked + repeated("<use xlink:href=\"#r\"/>", CheckedSvgReader::maxLinks + 1)), false},
        {"an embedded picture", svg(embeddedPng(pngBytes())), true},
        {"an embedded picture scaled within the limit", svg(embeddedPng(pngBytes(), "width=\"8000\" height=\"2\"")),
         true},
        {"an embedded picture scaled past the limit", svg(embeddedPng(pngBytes(), "width=\"100000\" height=\"2\"")),
         false},
        {"an embedded picture the toolkit takes as a broken PNG",
         svg(embeddedPng(juce::MemoryBlock("xPNG\r\n\x1a\n", 8))), false},
        {"a picture file", svg("<image width=\"4\" height=\"4\" xlink:href=\"/etc/hostname\"/>"), false},
        {"not an svg", "<html/>", false},
        {"text the toolkit's parser would read past", "<svg>&<O>&#x;>", false},
        {"a processing instruction after the root's start", "<a> <?x?>b</a>", false},
        {"a processing instruction in an svg", "<svg> <?x?>b</svg>", false},
        {"elements nested too deep", repeated("<svg>", 20000) + repeated("</svg>", 20000), false},
        {"a stray quote before deep nesting", "<svg><g'" + repeated("<g>", 5000), false},
        // dashes: the toolkit builds every one of them when it reads the document
        {"a dashed border", svg("<rect width=\"20\" height=\"10\" stroke=\"black\" stroke-dasharray=\"2,1\"/>"), true},
        {"a dotted line", svg(line100 + " stroke-dasharray=\"0 4\"/>"), true},
        {"no dashes", svg(line100 + " stroke-dasharray=\"none\"/>"), true},
        {"dashes of a dashed path scaled by its view box",
         svg("<path d=\"M2 12H22\" stroke=\"black\" stroke-dasharray=\"1\"/>",
             "width=\"1000\" height=\"1000\" viewBox=\"0 0 24 24\""),
         true},
        {"a tiny dash on a short line",
         svg("<line x1=\"0\" y1=\"0\" x2=\"10\" y2=\"0\" stroke=\"black\" stroke-dasharray=\"1e-30\"/>"), false},
        {"dashes a millionth of a line", svg(line100 + " stroke-dasharray=\"1e-6\"/>"), false},
        {"dashes in a style", svg(line100 + " style=\"stroke-dasharray: 1e-6\"/>"), false},
        {"dashes in a style rule",
         svg("<style>.d { stroke-dasharray: 1e-6 }</style><line class=\"d\" x2=\"100\" stroke=\"black\"/>"), false},
        {"dashes of a group", svg("<g stroke-dasharray=\"1e-6\"><line x2=\"100\" stroke=\"black\"/></g>"), false},
        {"short dashes on a line scaled up",
         svg("<g transform=\"scale(1000)\"><line x2=\"100\" stroke=\"black\" stroke-dasharray=\"0.1\"/></g>"), false},
        {"short dashes on a path", svg("<path d=\"M0 0H100V100\" stroke=\"black\" stroke-dasharray=\"0.0001\"/>"),
         false},
        {"short dashes on a polyline",
         svg("<polyline points=\"0,0 100,0 100,100\" stroke=\"black\" stroke-dasharray=\"0.0001\"/>"), false},
        {"short dashes on a link",
         svg("<defs><path id=\"p\" d=\"M0 0H100\"/></defs><use xlink:href=\"#p\" stroke=\"black\" "
             "stroke-dasharray=\"1e-6\"/>"),
         false},
        // style rules: their numbers are bounded as attributes are
        {"a style rule",
         svg("<style>.a { stroke-width: 2; fill: #1e9999 }</style><path class=\"a\" d=\"M0 0L10 10\"/>"), true},
        {"a 10-digit stroke in a style rule",
         svg("<style>.a{stroke-width:10000000000}</style><path class=\"a\" stroke=\"black\" d=\"M0 0 L10 10\"/>"),
         false},
        // clip paths: their content is drawn again for each element they clip
        {"a clip path of a group",
         svg("<clipPath id=\"c\"><g><rect width=\"5\" height=\"5\"/></g></clipPath>"
             "<rect clip-path=\"url(#c)\" width=\"10\" height=\"10\"/>"),
         true},
        {"a clip path whose content it clips",
         svg("<clipPath id=\"c\"><g><rect clip-path=\"url(#c)\" width=\"5\" height=\"5\"/></g></clipPath>"
             "<rect clip-path=\"url(#c)\" width=\"10\" height=\"10\"/>"),
         false},
        {"a clip path whose content inherits its clip",
         svg("<g clip-path=\"url(#c)\"><clipPath id=\"c\"><g><rect width=\"5\" height=\"5\"/></g></clipPath>"
             "<rect width=\"10\" height=\"10\"/></g>"),
         false},
        {"a clip path scaled by the element it clips",
         svg("<clipPath id=\"c\"><rect width=\"1e7\" height=\"1\"/></clipPath>"
             "<g transform=\"scale(1000)\"><rect clip-path=\"url(#c)\" width=\"1\" height=\"1\"/></g>"),
         false},
        // elements: the toolkit's reader refits a group for each child it adds
        {"as many sibling paths as a group may hold",
         svg(repeated("<path d=\"M0 0L1 1\"/>", CheckedSvgReader::maxChildren)), true},
        {"more sibling paths than a group may hold",
         svg(repeated("<path d=\"M0 0L1 1\"/>", CheckedSvgReader::maxChildren + 1)), false},
        {"more elements than a document may hold, in groups",
         svg(repeated("<g>" + repeated("<rect width=\"1\" height=\"1\"/>", 999) + "</g>",
                      CheckedSvgReader::maxElements / 1000 + 1)),
         false},
        // transform lists: the toolkit copies the rest of the list at each step
        {"as many transform steps as a list may hold",
         svg("<g transform=\"" + repeated("translate(1 0) ", CheckedSvgReader::maxTransformSteps) +
             "\"><rect width=\"1\" height=\"1\"/></g>"),
         true},
        {"more transform steps than a list may hold",
         svg("<g transform=\"" + repeated("translate(1 0) ", CheckedSvgReader::maxTransformSteps + 1) +
             "\"><rect width=\"1\" height=\"1\"/></g>"),
         false},
        {"more gradient transform steps than a list may hold",
         svg("<defs><linearGradient id=\"g\" gradientTransform=\"" +
             repeated("rotate(1) ", CheckedSvgReader::maxTransformSteps + 1) +
             "\"><stop offset=\"0\" stop-color=\"red\"/></linearGradient></defs>"
             "<rect width=\"1\" height=\"1\" fill=\"url(#g)\"/>"),
         false},
        // a content too small to be fitted to an area without overflowing it
        {"a stroked path scaled to almost nothing",
         svg("<g transform=\"scale(1e-45)\"><path d=\"M0 0L10 10\" stroke=\"black\"/></g>"), false},
        {"a path of tiny coordinates", svg("<path d=\"M0 0L1e-30 1e-30L0 1e-30z\"/>"), false},
        {"an icon scaled down", svg("<g transform=\"scale(0.01)\"><path d=\"M2 2h20v20H2z\"/></g>"), true},
        {"a scale of zero", svg("<g transform=\"scale(0)\"><path d=\"M2 2h20v20H2z\"/></g>"), true},
        // outlines that cross the drawing so often that drawing it takes seconds
        {"a stroked path across its height 20,000 times",
         svg("<path stroke=\"black\" d=\"M0 0 " + repeated("L1 1 L2 0 ", 10000) + "\"/>"), false},
        {"the same across a drawing 20 times as wide",
         svg("<path stroke=\"black\" d=\"M0 0 " + repeated("L1 1 L2 0 ", 10000) +
             "\"/><rect x=\"40\" width=\"1\" height=\"1\"/>"),
         true},
        {"as many sibling strokes across the drawing as a group may hold",
         svg(repeated("<path stroke=\"black\" d=\"M0 0V100\"/>", CheckedSvgReader::maxChildren)), true},
        {"a large clip path on many elements",
         svg("<clipPath id=\"c\">" + repeated("<rect width=\"5\" height=\"5\"/>", 400) +
             "</clipPath><g clip-path=\"url(#c)\">" + repeated("<rect width=\"10\" height=\"10\"/>", 400) + "</g>"),
         false}};

    // The last cases weigh the cost of drawing. 10,000 repeats of "L1 1 L2 0 " make 20,000 lines,
    // each over the full height of a drawing 2 wide and 1 high; a rectangle ending at x = 41 makes
    // it about 20 times as wide, and the same path is readable. The large clip path means 400
    // rectangles for each of 400 elements, 160,000 in all.
    for (const auto& c : cases)
        EXPECT_EQ(CheckedSvgReader::createDrawable(c.text) != nullptr, c.readable) << c.name;
}

// H, h, V and v each need a number behind them. Blanks and commas do not count as one, so "H," is
// refused, while ".5", "-1" and "+1" do count. Every such command matters, not just the first: in
// "M0 0V1h" the V has its number and the final h has none.
TEST(CheckedSvgReader, PathDataNeedsANumberAfterEveryLineToOneSide)
{
    // Trailing blanks are allowed after a complete command, as in "v1 " and "z ". A letter does
    // not stand in for a number: in "5THa  " the H meets an a. In "h1 x  " the h has its number,
    // yet the stray x before the blanks is enough for a refusal.
    const std::pair<const char*, bool> cases[] = {{"", true},
                                                  {"M0 0h1v1", true},
                                                  {"h.5", true},
                                                  {"M0 0h-1 v+1 ", true},
                                                  {"v", false},
                                                  {"M0 0 h\t\n", false},
                                                  {"H,", false},
                                                  {"M0 0V1h", false},
                                                  {"M0 0h10v10z ", true},
                                                  {"M0 0 v1 ", true},
                                                  {"M0 0 L5 iu 5THa  ", false},
                                                  {"M0 0 h1 x  ", false}};

    for (const auto& [data, safe] : cases)
        EXPECT_EQ(CheckedSvgReader::isSafePathData(data), safe) << data;
}

} // namespace
} // namespace runa
