#pragma once

#include "css/FlexboxContainer.h"
#include "css/Selector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <vector>

namespace runa
{
namespace simple_css
{

class CSSRootComponent;

/** A component whose children are laid out by the flexbox rules of its
    own sheet and those of its children. */
class FlexboxComponent : public juce::Component, public FlexboxContainer
{
public:
    /** A visibility override written by container code. */
    struct ChildVisibility
    {
        bool visible = true;
        bool hidden = false;
        bool forceInclude = false;
    };

    /** A styled text child; its type selector is that of its element type. */
    class SimpleTextDisplay : public juce::Component
    {
    public:
        explicit SimpleTextDisplay(ElementType type) : elementType(type) {}

        /** A new text lays the whole styled tree out again. */
        void setText(const juce::String& newText);
        const juce::String& getText() const { return text; }

        void paint(juce::Graphics& g) override;

        const ElementType elementType;

    private:
        juce::String text;
    };

    struct LayoutData
    {
        juce::Rectangle<float> area;
        juce::FlexBox box;
        std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> absolutePositions;
    };

    explicit FlexboxComponent(const Selector& s);
    ~FlexboxComponent() override;

    // FlexboxContainer
    void setDefaultStyleSheet(const juce::String& css) override;
    void setCSS(StyleSheet::Collection& css) override;
    void addFlexItem(juce::Component& c) override;
    void rebuildLayout() override;
    void rebuildLayoutAboveChange() override;

    void addFlexItemAndApplyCSS(juce::Component& c);
    void addSpacer();
    SimpleTextDisplay* addTextElement(const juce::StringArray& selectors, const juce::String& text);

    /** In wrapper mode the first child fills the component and takes its selectors. */
    void setIsInvisibleWrapper(bool shouldBeWrapper);
    bool isInvisibleWrapperMode() const { return isInvisibleWrapper; }

    void toggleClass(const Selector& classSelector, bool add);
    void setTextElementColours(juce::ShapeButton& b);
    void setRootCache(CSSRootComponent* r) { rootCache = r; }
    void setApplyMargin(bool shouldApply) { applyMargin = shouldApply; }
    void setTextElementType(ElementType t) { textElementType = t; }
    void setChildVisibility(juce::Component* c, ChildVisibility v) { childVisibility[c] = v; }

    const Selector& getSelector() const { return selector; }

    void paint(juce::Graphics& g) override;
    void resized() override;

    LayoutData createLayoutData();
    std::pair<juce::Component*, juce::Component*> getFirstAndLastChild();
    bool isVisibleForLayout(juce::Component* c);
    float getAutoWidthForHeight(float height);
    float getAutoHeightForWidth(float width);
    void rebuildLayoutUpwards();

    /** The item of the first child from its own sheet. */
    juce::FlexItem getSingleChildFlexItem(juce::Rectangle<float> area);

    /** Deletes the children the array owns in time that grows with their count
        (the toolkit finds each child it removes from the front of its list). */
    template <typename ComponentType>
    void deleteOwnedChildren(juce::OwnedArray<ComponentType>& owned)
    {
        detachChildren({owned.begin(), owned.end()});
        owned.clear();
    }

private:
    /** Shows or hides each child as its sheet's "display" and its visibility override say. */
    void applyChildSheetVisibility();

    void detachChildren(const std::vector<juce::Component*>& leaving);

    StyleSheet::Ptr& sheetFor(juce::Component* c) { return childSheets[c]; }
    float getGap(juce::Rectangle<float> area) const;

    bool isInvisibleWrapper = false;
    bool layoutWaiting = false; ///< its sheets were set inside an outer setCSS and it is not laid out yet
    std::map<juce::Component*, ChildVisibility> childVisibility;
    ElementType textElementType = ElementType::Paragraph;
    CSSRootComponent* rootCache = nullptr;
    bool applyMargin = true;
    juce::OwnedArray<juce::Component> spacers;
    juce::OwnedArray<SimpleTextDisplay> textDisplays;
    Selector selector;
    StyleSheet::Ptr ownSheet;
    std::map<juce::Component*, StyleSheet::Ptr> childSheets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FlexboxComponent)
};

} // namespace simple_css
} // namespace runa
