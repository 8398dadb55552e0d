#pragma once

#include "css/StyleSheet.h"
#include "css/StyleSheetCollection.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{
namespace simple_css
{

struct Animator;
struct StateWatcher;

/** Paints one component, or one styled part of it, from a sheet. Lives for
    one paint call; meanwhile the root's animator resolves transitions for
    this component. */
class Renderer
{
public:
    Renderer(juce::Component* c, StateWatcher* watcher, int subIndex = -1);
    ~Renderer();

    void setPseudoClassState(int newState, bool force = false);
    int getPseudoClassState() const;

    void drawBackground(juce::Graphics& g, juce::Rectangle<float> area, const StyleSheet::Ptr& sheet,
                        PseudoElementType element = PseudoElementType::None);

    void drawImage(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                   const StyleSheet::Ptr& sheet, bool content);

    void renderText(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
                    const StyleSheet::Ptr& sheet, PseudoElementType element = PseudoElementType::None,
                    int justification = 0, bool truncate = true);

    void setCurrentBrush(juce::Graphics& g, const StyleSheet::Ptr& sheet, juce::Rectangle<float> area,
                         const PropertyKey& key, juce::Colour defaultColour = {});

    bool applyMargin = true;

private:
    PropertyKey key(const juce::String& name) const;
    bool canDrawShadows() const;

    juce::Component::SafePointer<juce::Component> previousComponent;
    int previousSubIndex = -1;
    Animator* animator = nullptr;
    bool forceState = false;
    int state = 0;
    int currentPseudoElement = 0;
    juce::Component::SafePointer<juce::Component> component;
    int subIndex = -1;
    StateWatcher* stateWatcher = nullptr;
};

/** The outer and content area of the collection's "body" sheet in an area. */
struct BodyArea
{
    BodyArea(const StyleSheet::Collection& css, juce::Rectangle<float> area, bool applyMargin);

    StyleSheet::Collection css;
    juce::Rectangle<float> outerArea;
    juce::Rectangle<float> contentArea;
};

/** The text size in the sheet of the list's first selector; the default without one. */
juce::Rectangle<int> getTextBoundsForSelector(StyleSheet::Collection& css, const juce::Array<Selector>& selectors,
                                              const juce::String& text, juce::Rectangle<int> defaultBounds);

} // namespace simple_css
} // namespace runa
