#pragma once

#include "css/CSSRootComponent.h"
#include "ui/floating_tiles/TableStyleSheets.h"

namespace runa
{
namespace simple_css
{

/** The style sheets of one CSS root for a floating-tile table: the sheets of
    the root's collection with the table panel as scope, drawn by renderers
    with the root's state watcher. Once the root's component is gone every
    sheet reads as missing. Message thread. */
class TableStyle : public TableStyleSheets
{
public:
    TableStyle(CSSRootComponent& root, juce::Component& scope);
    ~TableStyle() override;

    /** Makes the floating-tile tables look up their sheets here; once at start-up. */
    static void install();

    bool hasSheet(const juce::String& selector) const override;
    void drawBackground(juce::Graphics& g, const juce::String& selector, juce::Component* c, int subIndex,
                        juce::Rectangle<float> area, int state) override;
    void drawText(juce::Graphics& g, const juce::String& selector, juce::Component* c, int subIndex,
                  juce::Rectangle<float> area, const juce::String& text, int state) override;
    juce::Rectangle<float> getTextBounds(const juce::String& selector, const juce::String& text) const override;
    float getWidth(const juce::String& selector, juce::Rectangle<float> area) const override;
    juce::Rectangle<float> getContentArea(const juce::String& selector, juce::Rectangle<float> area) const override;
    int getPseudoState(juce::Component& c) const override;
    void addClass(juce::Component& c, const juce::String& className) override;
    void watch(juce::Component& c) override;
    void dropCachedSheet(juce::Component& c) override;
    std::unique_ptr<juce::LookAndFeel> createLookAndFeel() override;

private:
    /** The root while its component exists. */
    CSSRootComponent* getRoot() const;
    StyleSheet::Ptr getSheet(const juce::String& selector) const;

    CSSRootComponent& root;
    juce::Component::SafePointer<juce::Component> rootComponent;
    juce::Component::SafePointer<juce::Component> scope;
};

} // namespace simple_css
} // namespace runa
