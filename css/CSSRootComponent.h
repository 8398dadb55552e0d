#pragma once

#include "css/Animator.h"
#include "css/ShadowRenderer.h"
#include "css/StyleSheetCollection.h"

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace runa
{
namespace simple_css
{

class CSSRootComponent;

/** Keeps the last pseudo-state drawn per (component, sub-index) and repaints
    a registered component when its state changes. */
struct StateWatcher
{
    StateWatcher(CSSRootComponent& r, Animator& a) : root(r), animator(a) {}

    /** Stores the state of (component, sub-index): whether it changed and the state before. */
    std::pair<bool, int> changeState(juce::Component* c, int subIndex, int state);

    /** Tells the watcher the state a sheet is about to be drawn with; a
        change starts or redirects the transitions of the sheet's properties.
        True when the state changed. */
    bool checkChanges(juce::Component* c, const StyleSheet::Ptr& sheet, int currentState, int subIndex = -1);

    /** A component whose look is its settings (a text editor, a list): its
        sheet is applied at its first check and at every change of state. */
    void registerComponentToUpdate(juce::Component* c);

    int getLastState(juce::Component* c, int subIndex = -1) const;

    /** The shadows last drawn by one renderer, with their blurred images,
        which stay valid while neither the shadows nor the shape change. */
    struct ShadowSlot
    {
        /** Takes the list; true when it differs from the one before. */
        bool set(const std::vector<ShadowParameters>& list);

        std::vector<ShadowParameters> shadows;
        ShadowRenderer renderer;
    };

    /** One drawn (component, sub-index): its last state and its four shadow
        slots, outer and inner box shadow, outer and inner text shadow. */
    struct Entry
    {
        enum ShadowSlotIndex
        {
            OuterBox = 0,
            InnerBox,
            OuterText,
            InnerText,
            NumShadowSlots
        };

        void renderShadow(juce::Graphics& g, const juce::Path& p, const std::vector<ShadowParameters>& list,
                          bool inner);
        void renderTextShadow(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                              const juce::Font& font, const std::vector<ShadowParameters>& list, bool inner,
                              juce::Justification justification = juce::Justification::centred);

        juce::Component::SafePointer<juce::Component> component;
        int subIndex = -1;
        int state = 0;
        ShadowSlot shadows[NumShadowSlots];
    };

    /** The entry of a drawn component, or the default entry when there is none. */
    Entry& getEntry(juce::Component* c, int subIndex = -1);

    /** Shadows are drawn for components the watcher has seen, and always without a component. */
    bool hasEntry(juce::Component* c, int subIndex = -1) const;

    CSSRootComponent& root;
    Animator& animator;

private:
    void startTransitionForChange(juce::Component* c, int subIndex, const StyleSheet::Ptr& sheet, int element,
                                  const Property& p, int previous, int current);

    /** The entry of (component, sub-index), or null; entries of deleted
        components count as none. */
    Entry* findEntry(const juce::Component* c, int subIndex);
    const Entry* findEntry(const juce::Component* c, int subIndex) const;

    /** Drops the entries and update items of deleted components each time
        their lists have doubled. */
    void dropDeletedComponentsIfDue();

    std::vector<Entry> entries;

    struct UpdateItem
    {
        juce::Component::SafePointer<juce::Component> component;
        const juce::Component* address = nullptr;
        bool updated = false;
    };

    juce::Array<UpdateItem> updateItems;

    /** Where each (component, sub-index) and each update item is, so that a
        component drawn costs the same however many a page holds. */
    struct EntryKey
    {
        const juce::Component* component;
        int subIndex;

        bool operator==(const EntryKey& other) const noexcept
        {
            return component == other.component && subIndex == other.subIndex;
        }
    };

    struct EntryKeyHash
    {
        size_t operator()(const EntryKey& k) const noexcept
        {
            return std::hash<const void*>()(k.component) ^ (std::hash<int>()(k.subIndex) * 0x9e3779b97f4a7c15ull);
        }
    };

    std::vector<const juce::Component*> entryAddresses;
    std::unordered_map<EntryKey, size_t, EntryKeyHash> entryPlaces;
    std::unordered_map<const juce::Component*, int> updatePlaces;
    size_t sweepSize = 0;
    Entry defaultEntry;
};

/** The mix-in of the top component of a styled tree. */
class CSSRootComponent
{
public:
    CSSRootComponent();
    virtual ~CSSRootComponent();

    CSSRootComponent(const CSSRootComponent&) = delete;
    CSSRootComponent& operator=(const CSSRootComponent&) = delete;

    /** A provider for fonts, imports and images; none by default. */
    virtual StyleSheet::Collection::DataProvider* createDataProvider() { return nullptr; }

    /** The component itself or its nearest ancestor that is a CSS root. */
    static CSSRootComponent* find(juce::Component* c);

    /** Labels every showing component of the root's tree with its selectors. */
    struct InfoOverlay : public juce::Component
    {
        struct Item
        {
            void draw(juce::Graphics& g) const;

            juce::Array<Selector> selectors;
            StyleSheet::Ptr sheet;
            juce::Rectangle<float> area;
            juce::Rectangle<float> labelArea;
            juce::Component::SafePointer<juce::Component> component;
        };

        explicit InfoOverlay(CSSRootComponent& r);

        void rebuild();
        void paint(juce::Graphics& g) override;

        CSSRootComponent& root;
        juce::OwnedArray<Item> items;
    };

    /** Shows or removes the overlay; the root must be a component. */
    void showInfo(bool shouldShow);

    Animator animator;
    StateWatcher stateWatcher;
    StyleSheet::Collection css;
    std::unique_ptr<InfoOverlay> infoOverlay;
};

} // namespace simple_css
} // namespace runa
