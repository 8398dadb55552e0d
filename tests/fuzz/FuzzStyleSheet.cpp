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
#include <unordered_set>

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
        sheet->getTransform(area, {"transform", state});
        sheet->getShadow(area, {"box-shadow", state}, false);
        sheet->getShadow(area, {"text-shadow", state}, true);
        sheet->getText("text", state);
        sheet->getJustification(state);
        sheet->getAsEnum({"cursor", state}, 0);
        sheet->getURL({"background-image", state});
        sheet->getTransitionValue({"width", state});
        sheet->truncateBeforeAndAfter(area, state);
    }

    sheet->getMouseCursor();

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

    // a sheet joined by several rules stands in the list once for each
    std::unordered_set<StyleSheet*> seen;

    for (auto* sheet : css.list)
        if (seen.insert(sheet).second)
            lookUp(sheet);

    // a small tree: the root, a div with a class and an id, a button and a nested div below it
    Root root;
    juce::Component div, nested;
    juce::TextButton button;
    root.setSize(200, 100);
    root.addAndMakeVisible(div);
    div.addAndMakeVisible(button);
    div.addAndMakeVisible(nested);
    div.setBounds(0, 0, 200, 100);
    button.setBounds(0, 0, 50, 20);
    nested.setBounds(0, 20, 50, 20);
    div.getProperties().set("class", "a");
    div.getProperties().set("id", "x");
    nested.getProperties().set("class", juce::Array<juce::var>{"b", "a"});
    nested.getProperties().set("inline-style", text);
    button.getProperties().set("style", text.substring(0, 200));
    root.css = css;
    root.css.setAnimator(&root.animator);

    for (auto* c : std::initializer_list<juce::Component*>{&div, &button, &nested})
    {
        if (auto sheet = root.css.getForComponent(c))
        {
            lookUp(sheet);

            // state changes start transitions, which every lookup then reads
            for (int state : {0, 8, 0, 24})
                root.stateWatcher.checkChanges(c, sheet, state);

            root.animator.currentComponent = c;
            root.animator.advance(0.1);
            lookUp(sheet);
            root.animator.currentComponent = nullptr;
        }

        FUZZ_CHECK(runa::Utf8::isWellFormed(root.css.getDebugLogForComponent(c)));
        root.css.getMarkdownStyle(c);
    }

    root.css.getForSelector(Selector(SelectorType::Class, "a"), &nested);
    FUZZ_CHECK(runa::Utf8::isWellFormed(root.css.toString()));

    ExpressionParser::evaluate(text, {true, {0.0f, 0.0f, 100.0f, 100.0f}, 16.0f});
    ColourParser::getColour(text);
    return 0;
}
