#include "css/TableStyle.h"

#include "css/ComponentSelectors.h"
#include "css/Renderer.h"
#include "css/StyleSheetLookAndFeel.h"

namespace runa
{
namespace simple_css
{

TableStyle::TableStyle(CSSRootComponent& r, juce::Component& s)
    : root(r), rootComponent(dynamic_cast<juce::Component*>(&r)), scope(&s)
{
}

TableStyle::~TableStyle() = default;

void TableStyle::install()
{
    TableStyleSheets::setMaker(
        [](juce::Component& scope) -> std::unique_ptr<TableStyleSheets>
        {
            if (auto* r = CSSRootComponent::find(&scope))
                return std::make_unique<TableStyle>(*r, scope);

            return nullptr;
        });
}

CSSRootComponent* TableStyle::getRoot() const
{
    return rootComponent != nullptr && scope != nullptr ? &root : nullptr;
}

StyleSheet::Ptr TableStyle::getSheet(const juce::String& selector) const
{
    if (auto* r = getRoot())
        return r->css.getForSelector(Selector(selector), scope.getComponent());

    return nullptr;
}

bool TableStyle::hasSheet(const juce::String& selector) const
{
    return getSheet(selector) != nullptr;
}

void TableStyle::drawBackground(juce::Graphics& g, const juce::String& selector, juce::Component* c, int subIndex,
                                juce::Rectangle<float> area, int state)
{
    if (auto sheet = getSheet(selector))
    {
        Renderer r(c, &root.stateWatcher, subIndex);
        r.setPseudoClassState(state, true);
        root.stateWatcher.checkChanges(c, sheet, state, subIndex);
        r.drawBackground(g, area, sheet);
    }
}

void TableStyle::drawText(juce::Graphics& g, const juce::String& selector, juce::Component* c, int subIndex,
                          juce::Rectangle<float> area, const juce::String& text, int state)
{
    if (auto sheet = getSheet(selector))
    {
        Renderer r(c, &root.stateWatcher, subIndex);
        r.setPseudoClassState(state, true);
        r.renderText(g, area, text, sheet);
    }
}

juce::Rectangle<float> TableStyle::getTextBounds(const juce::String& selector, const juce::String& text) const
{
    if (auto sheet = getSheet(selector))
        return sheet->getTextBounds(text);

    return {};
}

float TableStyle::getWidth(const juce::String& selector, juce::Rectangle<float> area) const
{
    if (auto sheet = getSheet(selector))
        return sheet->getPixelValue(area, PropertyKey("width", 0));

    return 0.0f;
}

juce::Rectangle<float> TableStyle::getContentArea(const juce::String& selector, juce::Rectangle<float> area) const
{
    if (auto sheet = getSheet(selector))
        return sheet->getArea(sheet->getArea(area, PropertyKey("margin", 0)), PropertyKey("padding", 0));

    return area;
}

int TableStyle::getPseudoState(juce::Component& c) const
{
    return simple_css::getPseudoState(c);
}

void TableStyle::addClass(juce::Component& c, const juce::String& className)
{
    writeClassSelectors(c, {Selector(className)}, true);
}

void TableStyle::watch(juce::Component& c)
{
    if (auto* r = getRoot())
        r->stateWatcher.registerComponentToUpdate(&c);
}

void TableStyle::dropCachedSheet(juce::Component& c)
{
    if (auto* r = getRoot())
        r->css.clearCache(&c);
}

std::unique_ptr<juce::LookAndFeel> TableStyle::createLookAndFeel()
{
    return std::make_unique<StyleSheetLookAndFeel>(root);
}

} // namespace simple_css
} // namespace runa
