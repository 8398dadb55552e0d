/*
 * Paints a component's background, images and text from a style sheet's properties. A Renderer
 * first settles which pseudo-class state applies, and key() joins that state with the current
 * pseudo-element to form the lookups for most properties. Drawing then works inwards from the area
 * given: margin, border path, fill and border, with padding taken off for content. The background
 * pass calls itself for the two pseudo-elements, so the current pseudo-element is shared state
 * that has to be put back after use. While a Renderer lives, the root's animator is pointed at its
 * component.
 */
#include "css/Renderer.h"

#include "css/CSSRootComponent.h"
#include "css/ComponentSelectors.h"
#include "css/ExpressionParser.h"

namespace runa
{
namespace simple_css
{

namespace
{
// Stretches the path to fill the reduced box without keeping proportions, so it expects a path
// that spans the whole box. A 100 x 50 box with an inset of 2 gives a 96 x 46 path. If the inset
// leaves no width or height, the result is an empty path, which draws nothing.
juce::Path insetPath(const juce::Path& p, juce::Rectangle<float> box, float inset)
{
    const auto target = box.reduced(inset);

    if (target.getWidth() <= 0.0f || target.getHeight() <= 0.0f)
        return {};

    auto copy = p;
    copy.scaleToFit(target.getX(), target.getY(), target.getWidth(), target.getHeight(), false);
    return copy;
}
} // namespace

Renderer::Renderer(juce::Component* c, StateWatcher* watcher, int index)
    : component(c), subIndex(index), stateWatcher(watcher)
{
    if (auto* root = CSSRootComponent::find(c))
    {
        animator = &root->animator;
        // The old target is kept so that renderers can nest: an inner one takes over the animator
        // and its destructor hands it back. They must therefore be destroyed in the reverse order
        // of their creation.
        previousComponent = animator->currentComponent;
        previousSubIndex = animator->currentSubIndex;
        animator->currentComponent = c;
        animator->currentSubIndex = index;
    }
}

Renderer::~Renderer()
{
    // Null when no root was found, in which case nothing was installed and there is nothing to
    // restore.
    if (animator != nullptr)
    {
        animator->currentComponent = previousComponent;
        animator->currentSubIndex = previousSubIndex;
    }
}

void Renderer::setPseudoClassState(int newState, bool force)
{
    // Forcing is sticky: a later call with force false still changes the state but does not bring
    // back the component's live one.
    forceState = forceState || force;
    state = newState;
}

// A forced state wins, then the component's live state. The stored state is used unforced only
// when there is no component.
int Renderer::getPseudoClassState() const
{
    if (forceState)
        return state;

    if (component != nullptr)
        return getPseudoState(*component);

    return state;
}

bool Renderer::canDrawShadows() const
{
    // The callers test this before they ask the watcher for an entry, so a missing watcher or
    // entry means no shadows instead of a null access.
    return stateWatcher != nullptr && stateWatcher->hasEntry(component.getComponent(), subIndex);
}

PropertyKey Renderer::key(const juce::String& name) const
{
    PropertyKey k(name, getPseudoClassState());
    k.element = currentPseudoElement;
    return k;
}

// The opacity is worked into the brush itself, because colour and gradient are set on the context
// separately. A gradient counts as present once it has at least one colour, and then takes
// precedence over the plain colour.
void Renderer::setCurrentBrush(juce::Graphics& g, const StyleSheet::Ptr& sheet, juce::Rectangle<float> area,
                               const PropertyKey& k, juce::Colour defaultColour)
{
    auto value = sheet->getColourOrGradient(area, k, defaultColour);
    const auto o = sheet->getOpacity(k.state);

    if (o != 1.0f)
    {
        const auto opacity = juce::jlimit(0.0f, 1.0f, o);

        if (value.second.getNumColours() == 0)
            value.first = value.first.withMultipliedAlpha(opacity);
        else
            value.second.multiplyOpacity(opacity);
    }

    if (value.second.getNumColours() > 0)
        g.setGradientFill(value.second);
    else
        g.setColour(value.first);
}

void Renderer::drawBackground(juce::Graphics& g, juce::Rectangle<float> area, const StyleSheet::Ptr& sheet,
                              PseudoElementType element)
{
    if (sheet == nullptr)
        return;

    if (sheet->getPropertyValueString(key("display")) == "none")
        return;

    auto box = applyMargin ? sheet->getArea(area, key("margin")) : area;

    // stays on the context, so what the caller draws next is transformed too
    if (const auto t = sheet->getTransform(box, key("transform")); !t.isIdentity())
        g.addTransform(t);

    const auto path = sheet->getBorderPath(box, key("border"));
    // The stroke is centred on its path, so the path moves in by half the width: a border of 4 is
    // inset by 2 and covers 0 to 4 from the box edge. With border-box the fill moves in by the
    // full 4 and starts where the border ends.
    const auto borderWidth = sheet->getPixelValue(box, key("border-width"), 0.0f);

    const auto strokePath = insetPath(path, box, borderWidth * 0.5f);
    auto fillPath = path;

    if (sheet->getPropertyValueString(key("box-sizing")) == "border-box")
        fillPath = insetPath(path, box, borderWidth);

    const auto url = sheet->getURL(key("background-image"));

    // An image takes the place of the fill, the box shadows and the border drawn below. It is
    // given area, not box, because drawImage takes the margin off itself and would otherwise do so
    // twice.
    if (url.isNotEmpty())
    {
        if (auto* root = CSSRootComponent::find(component.getComponent()))
        {
            if (std::unique_ptr<StyleSheet::Collection::DataProvider> provider{root->createDataProvider()})
                drawImage(g, provider->loadImage(url), area, sheet, false);
        }
    }
    else
    {
        // The outer shadow goes down before the fill, which then covers the part beneath it. The
        // inner shadow has to follow the fill to be seen.
        if (canDrawShadows())
            stateWatcher->getEntry(component.getComponent(), subIndex)
                .renderShadow(g, fillPath, sheet->getShadow(box, key("box-shadow"), false), false);

        setCurrentBrush(g, sheet, box, key("background"));
        g.fillPath(fillPath);

        if (canDrawShadows())
            stateWatcher->getEntry(component.getComponent(), subIndex)
                .renderShadow(g, path, sheet->getShadow(box, key("box-shadow"), true), true);

        if (const auto border = sheet->getBorder(box, key("border")); border.changed)
            border.draw(g);
        else if (borderWidth > 0.0f)
        {
            setCurrentBrush(g, sheet, box, key("border"));
            g.strokePath(strokePath, juce::PathStrokeType(borderWidth));
        }
    }

    // Pseudo-elements stop here, which limits the recursion to one level.
    if (element != PseudoElementType::None)
        return;

    for (int pe = 1; pe <= 2; pe++)
    {
        // Position and content are looked up with state 0, whatever state the component is in.
        PropertyKey position("position", 0);
        position.element = pe;
        // An absolute pseudo-element is placed against the area before the margin was removed,
        // others against the box inside it.
        const auto parent = sheet->getPropertyValueString(position) == "absolute" ? area : box;
        const auto pseudoArea = sheet->getPseudoElementArea(parent, getPseudoClassState(), pe);

        if (pseudoArea.getWidth() <= 0.0f || pseudoArea.getHeight() <= 0.0f)
            continue;

        const auto previous = currentPseudoElement;
        // The nested calls build their keys from this member, so it must be set before them and
        // restored after. The saved graphics state keeps one pseudo-element's transform from
        // reaching the next.
        currentPseudoElement = pe;

        {
            juce::Graphics::ScopedSaveState sss(g);
            drawBackground(g, pseudoArea, sheet, static_cast<PseudoElementType>(pe));

            PropertyKey content("content", 0);
            content.element = pe;

            if (const auto text = sheet->getPropertyValueString(content); text.isNotEmpty())
                renderText(g, pseudoArea, text, sheet, static_cast<PseudoElementType>(pe), 0, true);
        }

        currentPseudoElement = previous;
    }
}

void Renderer::drawImage(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                         const StyleSheet::Ptr& sheet, bool content)
{
    if (sheet == nullptr || !image.isValid())
        return;

    juce::Graphics::ScopedSaveState sss(g);

    auto a = sheet->getArea(area, key("margin"));

    if (content)
        a = sheet->getArea(a, key("padding"));

    if (currentPseudoElement == 0)
        a = sheet->truncateBeforeAndAfter(a, getPseudoClassState());

    // The alpha of the current colour sets the opacity at which the image is drawn.
    g.setColour(juce::Colours::black.withAlpha(juce::jlimit(0.0f, 1.0f, sheet->getOpacity(getPseudoClassState()))));

    auto fitKey = key(content ? "object-fit" : "background-size");
    // A negative index becomes 0, which takes the default branch and stretches the image over the
    // whole area.
    const auto mode =
        juce::jmax(0, sheet->keywords->getKeywordIndex(fitKey.name, sheet->getPropertyValueString(fitKey)));

    const auto iw = static_cast<float>(image.getWidth());
    const auto ih = static_cast<float>(image.getHeight());
    const auto sx = a.getWidth() / iw;
    const auto sy = a.getHeight() / ih;

    auto r = a;

    switch (mode)
    {
    // A 200 x 100 image in a 100 x 100 area has sx 0.5 and sy 1. The smaller scale gives 100 x 50,
    // all of it visible, while the larger in the next case gives 200 x 100 and overflows the
    // sides.
    case 1:
        r = r.withSizeKeepingCentre(iw * juce::jmin(sx, sy), ih * juce::jmin(sx, sy));
        break;
    case 2:
        r = r.withSizeKeepingCentre(iw * juce::jmax(sx, sy), ih * juce::jmax(sx, sy));
        break;
    case 3:
        r = r.withSizeKeepingCentre(iw, ih);
        break;
    case 4:
    {
        const auto scale = juce::jmax(juce::jmax(sx, sy), 1.0f);
        r = r.withSizeKeepingCentre(iw * scale, ih * scale);
        break;
    }
    default:
        break;
    }

    const auto clip = sheet->getBorderPath(a, key("border"));

    {
        // The clip trims overflow to the border shape. It gets its own saved state so that it is
        // gone before the border is stroked.
        juce::Graphics::ScopedSaveState inner(g);

        if (!clip.isEmpty())
            g.reduceClipRegion(clip);

        g.drawImage(image, r, juce::RectanglePlacement::stretchToFit, false);
    }

    const auto borderWidth = sheet->getPixelValue(a, key("border-width"), 0.0f);

    if (borderWidth > 0.0f)
    {
        setCurrentBrush(g, sheet, a, key("border"));
        g.strokePath(insetPath(clip, a, borderWidth * 0.5f), juce::PathStrokeType(borderWidth));
    }
}

void Renderer::renderText(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
                          const StyleSheet::Ptr& sheet, PseudoElementType element, int justification, bool truncate)
{
    if (sheet == nullptr)
        return;

    const auto previous = currentPseudoElement;
    // Set before any key() call so that margin, padding, shadow and colour come from this
    // element's rules.
    currentPseudoElement = static_cast<int>(element);

    auto a = sheet->getArea(area, key("margin"));
    a = sheet->getArea(a, key("padding"));

    if (element == PseudoElementType::None && truncate)
        a = sheet->truncateBeforeAndAfter(a, getPseudoClassState());

    const auto s = getPseudoClassState();
    const auto e = static_cast<int>(element);

    g.setFont(sheet->getFont(s, a, e));
    const auto shown = sheet->getText(text, s, e);
    // A justification of 0 means that the sheet decides.
    const auto j = justification != 0 ? juce::Justification(justification) : sheet->getJustification(s, 4, 32, e);

    // The shadow is drawn first so that the text lies on top, and it relies on the font already
    // set on the context.
    if (const auto shadows = sheet->getShadow(a, key("text-shadow"), false); !shadows.empty() && canDrawShadows())
        stateWatcher->getEntry(component.getComponent(), subIndex)
            .renderTextShadow(g, shown, a, g.getCurrentFont(), shadows, false, j);

    setCurrentBrush(g, sheet, a, key("color"), juce::Colours::black);
    g.drawText(shown, a, j, true);

    currentPseudoElement = previous;
}

// Padding is taken from the outer area, so it lies inside any margin removed. Without a body rule
// both areas stay equal to the one passed in.
BodyArea::BodyArea(const StyleSheet::Collection& c, juce::Rectangle<float> area, bool applyMargin)
    : css(c), outerArea(area), contentArea(area)
{
    if (auto body = css.getForSelector(Selector(ElementType::Body)))
    {
        if (applyMargin)
            outerArea = body->getArea(area, {"margin", 0});

        contentArea = body->getArea(outerArea, {"padding", 0});
    }
}

juce::Rectangle<int> getTextBoundsForSelector(StyleSheet::Collection& css, const juce::Array<Selector>& selectors,
                                              const juce::String& text, juce::Rectangle<int> defaultBounds)
{
    // Only the first selector is consulted, and an empty list falls back to a default-constructed
    // one. If no sheet is found, the default bounds are returned unchanged.
    if (auto sheet = css.getForSelector(selectors.isEmpty() ? Selector() : selectors.getFirst()))
        return sheet->getTextBounds(text).toNearestInt();

    return defaultBounds;
}

} // namespace simple_css
} // namespace runa
