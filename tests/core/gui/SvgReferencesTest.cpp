// References of SVG shapes to gradients and clip paths: documents draw as
// the toolkit draws them, pixel for pixel, and many references cost their
// number.

#include "core/gui/SvgReferences.h"
#include "core/gui/CheckedSvgReader.h"
#include "tests/RenderedImage.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// The image matches the viewBox of the documents in the first test, so one unit is one pixel.
juce::Image drawn(const juce::Drawable& d)
{
    juce::Image image(juce::Image::ARGB, 64, 48, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    d.draw(g, 1.0f);
    return image;
}

// Both readers get the same parsed document, and the toolkit's picture is the expected one.
TEST(SvgReferences, DocumentsDrawAsTheToolkitDrawsTheirReferences)
{
    // Two adjacent literals form one tag. The xlink namespace is declared for the case that takes
    // its stops through xlink:href.
    const juce::String head = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink")"
                              R"( viewBox="0 0 64 48" width="64" height="48">)";
    const struct
    {
        const char* name;
        // The bodies use the delimiter svg because they contain url(#g)" and the like: a plain raw
        // literal would end at that bracket and quote.
        juce::String body;
    } cases[] = {
        {"a gradient defined after the shapes", R"svg(<g fill="url(#g)"><rect width="30" height="20"/>
            <rect x="32" width="30" height="20" stroke="url(#g)" stroke-width="4"/></g>
            <defs><linearGradient id="g"><stop offset="0" stop-color="#ff0000"/><stop offset="1" stop-color="#0000ff"/>
            </linearGradient></defs>)svg"},
        {"stops coloured by their parents", R"svg(<g stop-color="#00ff00" stop-opacity="0.5"><linearGradient id="g">
            <stop offset="0"/><stop offset="1" stop-color="#ff00ff" stop-opacity=""/></linearGradient></g>
            <rect fill="url(#g)" width="60" height="40"/>)svg"},
        {"stops taken through a link", R"svg(<rect fill="url(#a)" width="60" height="40"/>
            <g stop-color="#2020ff"><radialGradient id="b"><stop offset="0.2"/><stop offset="1" stop-color="#ffff00"/>
            </radialGradient></g><radialGradient id="a" xlink:href="#b" cx="30%"/>)svg"},
        {"the first element of an id counts", R"svg(<rect fill="url(#g)" width="60" height="40"/>
            <g id="g"/><linearGradient id="g"><stop offset="0" stop-color="red"/></linearGradient>)svg"},
        {"an id of no element", R"svg(<path fill="url(#none)" d="M0 0 L40 0 L40 40 Z"/>
            <path fill="url(#none)" d="M42 0 L62 20"/><circle cx="30" cy="30" r="9" clip-path="url(#missing)"/>)svg"},
        {"a clip path after its shape", R"svg(<rect clip-path="url(#c)" fill="#20a020" width="64" height="48"/>
            <clipPath id="c"><circle cx="32" cy="24" r="12"/></clipPath>)svg"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto xml = juce::parseXML(head + c.body + "</svg>");
        // A body that is not well-formed XML ends the test here, before either reader is asked.
        ASSERT_NE(xml, nullptr);
        const auto ours = CheckedSvgReader::createDrawable(*xml);
        const auto theirs = juce::Drawable::createFromSVG(*xml);
        ASSERT_NE(ours, nullptr);
        ASSERT_NE(theirs, nullptr);
        EXPECT_TRUE(test::samePixels(drawn(*ours), drawn(*theirs)));
    }
}

TEST(SvgReferences, ManyReferencesCostTheirNumber)
{
    // 45,000 shapes of a gradient defined after them, and 20,000 uses of a
    // gradient of 2,000 stops: the toolkit walks to the gradient and sorts
    // its stops in again for each (37 s and 40 s here)
    juce::MemoryOutputStream late, stops;
    late << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 200"><g>)";

    // Starts a new group after each 2,000 shapes: at i = 2000, 4000 and so on, but not at 0, where
    // the group is already open. 45,000 shapes make 23 groups, the last with 1,000.
    for (int i = 0; i < 45000; ++i)
        late << (i > 0 && i % 2000 == 0 ? "</g><g>" : "") << R"svg(<rect fill="url(#g)" x=")svg" << i % 200
             << R"svg(" y=")svg" << i / 200 << R"svg(" width="1" height="1"/>)svg";

    // The gradient comes after all the groups, so no shape can have met its definition earlier in
    // the document.
    late << R"(</g><defs><linearGradient id="g"><stop offset="0" stop-color="red"/></linearGradient></defs></svg>)";

    stops << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 200"><defs><linearGradient id="g">)";

    // Dividing by 2000.0 keeps the fraction, giving offsets from 0 to 0.9995; whole-number
    // division would make each offset 0.
    for (int i = 0; i < 2000; ++i)
        stops << R"(<stop offset=")" << i / 2000.0 << R"(" stop-color="blue"/>)";

    stops << "</linearGradient></defs><g>";

    // 20,000 shapes in ten groups. With 2,000 stops each, that is 40,000,000 stops to sort in,
    // against 45,000 for the document above with its single stop.
    for (int i = 0; i < 20000; ++i)
        stops << (i > 0 && i % 2000 == 0 ? "</g><g>" : "") << R"svg(<rect fill="url(#g)" x=")svg" << i % 200
              << R"svg(" y=")svg" << i / 200 << R"svg(" width="1" height="1"/>)svg";

    stops << "</g></svg>";

    const auto lateXml = juce::parseXML(late.toString());
    // Checked apart from the drawable, so a null below means that the reader refused the document
    // and not that the text failed to parse.
    ASSERT_NE(lateXml, nullptr);
    // Only acceptance is checked; the test above compares the pictures.
    EXPECT_NE(CheckedSvgReader::createDrawable(*lateXml), nullptr);

    // sorting 2,000 stops in for each of 20,000 shapes stays too costly: refused
    const auto stopsXml = juce::parseXML(stops.toString());
    ASSERT_NE(stopsXml, nullptr);
    // Null is the expected answer here, so the bound on the cost is part of the reader's behaviour
    // that this test pins down.
    EXPECT_EQ(CheckedSvgReader::createDrawable(*stopsXml), nullptr);
}

} // namespace
} // namespace runa
