#pragma once

#include "css/StyleSheet.h"
#include "markdown/MarkdownStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>

namespace runa
{
namespace simple_css
{

/** The parsed sheets of one CSS root with the cascade and its caches. */
struct StyleSheet::Collection
{
    /** Serves the resources that at-rules and images name. */
    struct DataProvider
    {
        virtual ~DataProvider() = default;
        virtual juce::Font loadFont(const juce::String& family, const juce::String& url) = 0;
        virtual juce::String importStyleSheet(const juce::String& url) = 0;
        virtual juce::Image loadImage(const juce::String& url) = 0;
    };

    Collection() = default;
    explicit Collection(List sheets);
    Collection(const Collection& other) { *this = other; }
    Collection& operator=(const Collection& other);

    /** The cascaded sheet of the component, or null when no rule applies. */
    Ptr getForComponent(juce::Component* c);

    /** Every rule written for exactly this selector, merged; null when there is none. */
    Ptr getForSelector(const Selector& s, juce::Component* scope = nullptr);

    Ptr getFirstMatch(const Selector& s) const;

    void forEach(const std::function<void(Ptr)>& f);

    /** Colours, fonts, headline factors and margins of markdown text from the component's CSS. */
    MarkdownStyle getMarkdownStyle(juce::Component* c);

    juce::String toString() const;
    juce::String getDebugLogForComponent(juce::Component* c) const;

    void setAnimator(Animator* a);
    void setPropertyVariable(const juce::Identifier& name, const juce::var& value);

    /** Drops the cached sheet of one component, or both caches with none. */
    bool clearCache(juce::Component* c = nullptr);

    void setComponentStyleSheets(juce::Component* c, const Collection& other);
    void registerComponent(juce::Component* c, const Collection& other, const juce::String& name);
    void updateNamedComponents(const juce::String& name, const Collection& other);

    juce::Result performAtRules(DataProvider* provider);

    bool isEmpty() const { return list.isEmpty(); }
    int size() const { return list.size(); }
    Ptr operator[](int index) const { return list[index]; }

    bool useComponentLists = false;
    juce::Array<std::pair<juce::Component::SafePointer<juce::Component>, juce::String>> namedComponents;
    juce::Array<std::pair<juce::Component::SafePointer<juce::Component>, List>> componentLists;
    bool createDebugText = true;

    struct SelectorCacheEntry
    {
        juce::Component::SafePointer<juce::Component> component;
        const juce::Component* address = nullptr;
        bool hadComponent = false;
        Selector selector;
        Ptr sheet;
    };

    struct ComponentCacheEntry
    {
        juce::Component::SafePointer<juce::Component> component;
        /** Where the component was, which stays known after it is deleted. */
        const juce::Component* address = nullptr;
        Ptr sheet;
        /** The sheets the cascade merged, from which the debug text is
            written when it is asked for (writing it for each component
            styled took most of a page's styling time). */
        List used;
        bool hasDebugText = false;
    };

    juce::Array<SelectorCacheEntry> selectorCache;
    juce::Array<ComponentCacheEntry> componentCache;
    Animator* animator = nullptr;
    juce::Array<std::pair<juce::String, juce::Font>> customFonts;
    List list;

    using MatchList = std::vector<std::pair<ComplexSelector::Score, Ptr>>;

    /** Adds a (score, sheet) entry per matching complex selector; a lone "*" sheet becomes the universal one. */
    static void collectMatches(const List& sheets, Ptr& universal, const juce::Array<Selector>& own,
                               const juce::Array<Selector>& parents, MatchList& matches);

    /** Ascending by score, equal scores in their order. */
    static void sortMatches(MatchList& matches);

private:
    juce::String createDebugTextFor(juce::Component* c, const Ptr& result, const List& used) const;

    /** The caches' entries found by their component and selector, so that a
        lookup costs the same however many components a page holds; entries
        of deleted components are dropped each time a cache has doubled. */
    std::unordered_map<const juce::Component*, int> componentPlaces;
    std::unordered_map<juce::String, int> selectorPlaces;
    int componentSweepSize = 0, selectorSweepSize = 0;

    static juce::String selectorKey(const Selector& s, const juce::Component* scope);
    void removeComponentEntry(int index);
    void removeSelectorEntry(int index);
    void dropDeletedComponentsIfDue();
    void dropDeletedScopesIfDue();
    void clearCaches();
};

/** True when the component is met walking up from start, stopping after a CSS root. */
bool isAncestorWithinRoot(juce::Component* component, juce::Component* start);

} // namespace simple_css
} // namespace runa
