// Untrusted style-sheet text: the parser never fails loudly, a failure names
// its line and column, and the sheets it builds answer every lookup, also
// when cascaded into a component.

#include "css/CSSRootComponent.h"
#include "css/ColourParser.h"
#include "css/ExpressionParser.h"
#include "css/Parser.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>

namespace
{

struct Root : public juce::Component, public runa::simple_css::CSSRootComponent
{
};

void lookUp(const runa::simple_css::StyleSheet::Ptr& sheet)
{
    using namespace runa::simple_css;

    const juce::Rectangle<float> area(0.0f, 0.0f, 120.0f, 40.0f);

    for (int state : {0, 8, 24})
    {
        sheet->getPixelValue(area, {"width", state}, 0.0f);
        sheet->getArea(area, {"margin", state});
        sheet->getColourOrGradient(area, {"background", state});
        sheet->getFont(state, area);
        sheet->getOpacity(state);
        sheet->getBorderPath(area, {"border", state});
    }

    FUZZ_CHECK(runa::Utf8::isWellFormed(sheet->toString()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace runa::simple_css;

    // the root's animator is a message-thread timer
    static auto* const messageManager = juce::MessageManager::getInstance();
    juce::ignoreUnused(messageManager);

    const auto text = fuzztext::toText(data, size);

    Parser parser(text);
    const auto r = parser.parse();

    if (r.failed())
        FUZZ_CHECK(r.getErrorMessage().startsWith("Line "));

    auto css = parser.getCSSValues();

    for (auto* sheet : css.list)
        lookUp(sheet);

    Root root;
    juce::Component child;
    root.addChildComponent(child);
    child.getProperties().set("class", "a");
    child.getProperties().set("inline-style", text);
    root.css = css;

    if (auto sheet = root.css.getForComponent(&child))
        lookUp(sheet);

    ExpressionParser::evaluate(text, {true, {0.0f, 0.0f, 100.0f, 100.0f}, 16.0f});
    ColourParser::getColour(text);
    return 0;
}
