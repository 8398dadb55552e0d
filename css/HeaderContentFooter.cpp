/*
 * Builds a page of header, content and footer inside a body and holds the style collection that
 * body is styled from. A new collection is copied, then gets its at-rules, default variables,
 * animator and look and feel, in that order; update also hands it to body. Once setStyleSheet has
 * run, update re-applies that collection and ignores the one it is given. Parsed code and the live
 * editor both come in through update.
 */
#include "css/HeaderContentFooter.h"

#include "css/FlexboxViewport.h"
#include "css/Parser.h"

namespace runa
{
namespace simple_css
{

HeaderContentFooter::HeaderContentFooter(bool useViewport)
    : body(Selector(ElementType::Body)), header(Selector(SelectorType::ID, "header")),
      footer(Selector(SelectorType::ID, "footer"))
{
    const Selector contentSelector(SelectorType::ID, "content");

    if (useViewport)
    {
        auto* vp = new FlexboxViewport(contentSelector);
        // One object is held under two types: content owns it as a container, and contentComponent
        // reaches it as a component, which FlexboxContainer does not derive from.
        contentComponent = vp;
        content.reset(vp);
    }
    else
    {
        auto* fc = new FlexboxComponent(contentSelector);
        contentComponent = fc;
        content.reset(fc);
    }

    body.setDefaultStyleSheet("display: flex; flex-direction: column;");
    header.setDefaultStyleSheet("width: 100%;height: auto;");
    content->setDefaultStyleSheet("width: 100%;flex-grow: 1;display: flex;");
    footer.setDefaultStyleSheet("width: 100%; height: auto; display:flex;");

    addAndMakeVisible(body);
    body.addFlexItem(header);
    body.addFlexItem(*contentComponent);
    body.addFlexItem(footer);

    StyleSheet::Collection empty;
    empty.setAnimator(&animator);
    css = empty;
    body.setCSS(css);
}

HeaderContentFooter::~HeaderContentFooter()
{
    // The lookAndFeel member is destroyed before the component base, so the component has to let
    // go of it first.
    setLookAndFeel(nullptr);
}

void HeaderContentFooter::resolveAtRules()
{
    if (std::unique_ptr<StyleSheet::Collection::DataProvider> provider{createDataProvider()})
        css.performAtRules(provider.get());
}

void HeaderContentFooter::applyDefaultVariables()
{
    if (defaultVariables == nullptr)
        return;

    for (const auto& v : defaultVariables->getProperties())
        css.setPropertyVariable(v.name, v.value);
}

void HeaderContentFooter::attachAnimator()
{
    css.setAnimator(&animator);
}

void HeaderContentFooter::replaceLookAndFeel()
{
    auto next = std::make_unique<StyleSheetLookAndFeel>(*this);
    // The new object is set before the move deletes the old one, so the component does not point
    // at a deleted look and feel in between.
    setLookAndFeel(next.get());
    lookAndFeel = std::move(next);
    styleSheetCollectionChanged();
}

void HeaderContentFooter::setStyleSheet(const StyleSheet::Collection& collection)
{
    css = collection;
    resolveAtRules();
    hasCustomStyleSheet = true;
    applyDefaultVariables();
    attachAnimator();
    replaceLookAndFeel();
}

void HeaderContentFooter::update(const StyleSheet::Collection& collection)
{
    if (hasCustomStyleSheet)
        css.clearCache();

    // Only the first sheets are compared; two empty collections count as equal and nothing is
    // installed.
    const auto currentFirst = css.isEmpty() ? nullptr : css[0];
    const auto newFirst = collection.isEmpty() ? nullptr : collection[0];

    if (currentFirst != newFirst && !hasCustomStyleSheet)
    {
        css = collection;
        resolveAtRules();
        applyDefaultVariables();
        attachAnimator();
        replaceLookAndFeel();
    }

    attachAnimator();
    body.setCSS(css);
}

void HeaderContentFooter::setStyleSheetCode(const juce::String& code)
{
    Parser p(code);
    p.parse();
    update(p.getCSSValues());
}

void HeaderContentFooter::setDefaultVariables(const juce::DynamicObject::Ptr& variables)
{
    if (variables != defaultVariables)
        defaultVariables = variables;

    // Runs for the same object too, as its properties may have changed. Null leaves the values
    // already written to css in place.
    applyDefaultVariables();
}

void HeaderContentFooter::resized()
{
    body.setBounds(getLocalBounds());
    // setBounds calls resized only when the size changes; this call lays the body out at an
    // unchanged size too.
    body.resized();
    body.repaint();
}

namespace
{
HeaderContentFooter::EditorOpener& getEditorOpener()
{
    static HeaderContentFooter::EditorOpener opener;
    return opener;
}
} // namespace

void HeaderContentFooter::setEditorOpener(EditorOpener opener)
{
    getEditorOpener() = std::move(opener);
}

void HeaderContentFooter::showEditor(juce::Component* frame)
{
    if (!getEditorOpener() || frame == nullptr)
        return;

    // The callback can outlive the frame. The pointer is then null, the cast yields null and the
    // compiled sheets are dropped.
    juce::Component::SafePointer<juce::Component> target(frame);
    getEditorOpener()(frame,
                      [target](const StyleSheet::Collection& compiled)
                      {
                          if (auto* f = dynamic_cast<HeaderContentFooter*>(target.getComponent()))
                              f->update(compiled);
                      });
}

} // namespace simple_css
} // namespace runa
