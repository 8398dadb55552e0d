#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace runa
{
namespace simple_css
{

enum class SelectorType
{
    None = 0,
    Type,
    Class,
    ID,
    Element,
    AtRule,
    All,
    Descendant
};

enum class ElementType
{
    Body = 0,
    Button,
    TextInput,
    Paragraph,
    Select,
    Div,
    HorizontalRule,
    Image,
    Table,
    TableHeader,
    TableRow,
    TableCell,
    Label,
    Headline1,
    Headline2,
    Headline3,
    Headline4,
    Progress,
    Scrollbar,
    numElementTypes
};

/** Pseudo-class bits, combined in an int. */
struct PseudoClassType
{
    enum : int
    {
        None = 0,
        First = 1,
        Last = 2,
        Root = 4,
        Hover = 8,
        Active = 16,
        Focus = 32,
        Disabled = 64,
        Hidden = 128,
        Checked = 256
    };
};

enum class PseudoElementType
{
    None = 0,
    Before,
    After,
    All
};

/** A simple selector: a kind and a name without its "." or "#" or "@". */
struct Selector
{
    Selector() = default;

    /** Reads one selector token: a leading "#", "." or "@" picks the kind,
        a lone blank is a descendant combinator, anything else a type name. */
    explicit Selector(const juce::String& text);

    Selector(SelectorType kind, juce::String selectorName);

    explicit Selector(ElementType element);

    juce::String toString() const;

    /** True when either side is the universal selector, or kind and name are equal. */
    bool matches(const Selector& other) const;

    bool operator==(const Selector& other) const { return type == other.type && name == other.name; }
    bool operator!=(const Selector& other) const { return !(*this == other); }

    SelectorType type = SelectorType::None;
    juce::String name;
};

Selector getSelectorFromElementType(ElementType element);

struct PseudoState
{
    PseudoState() = default;
    explicit PseudoState(int flags, PseudoElementType e = PseudoElementType::None) : stateFlags(flags), element(e) {}

    bool operator==(const PseudoState& other) const
    {
        return stateFlags == other.stateFlags && element == other.element;
    }

    int stateFlags = 0;
    PseudoElementType element = PseudoElementType::None;
};

/** Flags of every pseudo-class token the text contains (":hover", ":first-child", ...). */
int getPseudoClassFlags(const juce::String& text);

/** The written form of the flags in ascending bit order (":first:hover"). */
juce::String getPseudoClassText(int flags);

juce::String getPseudoElementName(int element);

/** A rule's selector: the parts its ancestors must match and the parts the
    component itself must match (one descendant level at most). */
struct ComplexSelector : public juce::ReferenceCountedObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<ComplexSelector>;
    using List = juce::ReferenceCountedArray<ComplexSelector>;

    struct Item
    {
        Item() = default;
        Item(Selector s, PseudoState st = {}) : selector(std::move(s)), state(st) {}

        Selector selector;
        PseudoState state;
    };

    /** The specificity of one match. */
    struct Score
    {
        Score() = default;
        Score(const ComplexSelector& cs, const juce::Array<Selector>& componentSelectors);

        bool operator<(const Score& other) const;
        bool operator>(const Score& other) const { return other < *this; }
        bool operator==(const Score& other) const;
        bool operator!=(const Score& other) const { return !(*this == other); }

        /** -1, 0 or 1: a parent part first, then ids, classes and types. */
        static int compare(const Score& a, const Score& b) { return a < b ? -1 : (b < a ? 1 : 0); }

        juce::String toString() const;

        int numIds = 0;
        int numClasses = 0;
        int numTypes = 0;
        bool hasParent = false;
    };

    /** Splits a parsed sequence at its first inner descendant combinator. */
    explicit ComplexSelector(const std::vector<Item>& sequence);

    ComplexSelector(const Selector& s, PseudoState state = {});

    bool matchesSelectors(juce::Array<Selector> ownSelectors, juce::Array<Selector> parentSelectorList = {}) const;

    /** The state of the first own part that matches the selector. */
    std::pair<bool, PseudoState> getPseudoStateFor(const Selector& s) const;

    juce::String toString() const;

    /** Kinds, names and pseudo-elements; pseudo-class flags are ignored. */
    bool operator==(const ComplexSelector& other) const;
    bool operator!=(const ComplexSelector& other) const { return !(*this == other); }

    /** One own part that is the universal selector, no parent part. */
    bool isUniversal() const;

    static bool matchesPartList(const std::vector<Item>& parts, const juce::Array<Selector>& list);

    std::vector<Item> parentSelectors;
    std::vector<Item> thisSelectors;
};

} // namespace simple_css
} // namespace runa
