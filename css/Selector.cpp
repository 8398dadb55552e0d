/*
 * Builds simple selectors from text or element types, tests whether a rule's selector fits a
 * component, and ranks rules that do. A ComplexSelector keeps own parts and, optionally, parent
 * parts; matchesSelectors holds them against flat lists of Selectors for the component and its
 * ancestors. Its answer is a plain yes or no, so Score is what orders two matching rules for the
 * same component. Pseudo-class flags travel along in PseudoState, but neither matching nor scoring
 * looks at them; getPseudoStateFor hands them out.
 */
#include "css/Selector.h"

#include <tuple>

namespace runa
{
namespace simple_css
{

namespace
{
// Indexed by the value of ElementType, so both lists must keep the same order and length:
// TextInput is 2 and yields "input".
const char* const elementNames[] = {"body", "button", "input", "p",        "select",   "div",   "hr",
                                    "img",  "table",  "th",    "tr",       "td",       "label", "h1",
                                    "h2",   "h3",     "h4",    "progress", "scrollbar"};

// One pseudo-class bit with the spelling searched for in selector text and the one written out;
// the two differ for First and Last.
struct PseudoClassToken
{
    int flag;
    const char* parsed;
    const char* written;
};

// The rows stand in ascending bit order, which sets the order of getPseudoClassText's output.
const PseudoClassToken pseudoClassTokens[] = {{PseudoClassType::First, ":first-child", ":first"},
                                              {PseudoClassType::Last, ":last-child", ":last"},
                                              {PseudoClassType::Root, ":root", ":root"},
                                              {PseudoClassType::Hover, ":hover", ":hover"},
                                              {PseudoClassType::Active, ":active", ":active"},
                                              {PseudoClassType::Focus, ":focus", ":focus"},
                                              {PseudoClassType::Disabled, ":disabled", ":disabled"},
                                              {PseudoClassType::Hidden, ":hidden", ":hidden"},
                                              {PseudoClassType::Checked, ":checked", ":checked"}};

// Drops the one-character marker and keeps at most 999 characters after it, trimmed.
juce::String nameAfterFirst(const juce::String& text)
{
    return text.substring(1, 1000).trim();
}

// Yields 1 or 0, however often the name occurs. With firstOnly, just the first part of the given
// type is compared: for own parts #a#b the name b gives 0.
int countOwnParts(const std::vector<ComplexSelector::Item>& parts, SelectorType type, const juce::String& name,
                  bool firstOnly)
{
    for (const auto& p : parts)
    {
        if (p.selector.type != type)
            continue;

        if (p.selector.name == name)
            return 1;

        if (firstOnly)
            return 0;
    }

    return 0;
}
} // namespace

Selector::Selector(const juce::String& text)
{
    // Empty text gives a null character here and so becomes a Type with an empty name.
    const auto first = text[0];

    if (first == ' ')
    {
        type = SelectorType::Descendant;
        name = " ";
    }
    else if (first == '#')
    {
        type = SelectorType::ID;
        name = nameAfterFirst(text);
    }
    else if (first == '.')
    {
        type = SelectorType::Class;
        name = nameAfterFirst(text);
    }
    else if (first == '@')
    {
        type = SelectorType::AtRule;
        name = nameAfterFirst(text);
    }
    else
    {
        type = SelectorType::Type;
        name = text;
    }
}

// Class and ID names may come with or without their marker, so ".foo" and "foo" give equal
// selectors. One marker at most is removed.
Selector::Selector(SelectorType kind, juce::String selectorName) : type(kind), name(std::move(selectorName))
{
    if ((type == SelectorType::Class && name.startsWithChar('.')) ||
        (type == SelectorType::ID && name.startsWithChar('#')))
        name = name.substring(1);
}

Selector::Selector(ElementType element) : Selector(getSelectorFromElementType(element)) {}

juce::String Selector::toString() const
{
    switch (type)
    {
    case SelectorType::Class:
        return "." + name;
    case SelectorType::ID:
        return "#" + name;
    case SelectorType::Element:
        return "element(" + name + ")";
    case SelectorType::AtRule:
        return "@" + name;
    case SelectorType::Descendant:
        return " " + name;
    default:
        return name;
    }
}

// Looser than operator==, and not transitive: ".a" and ".b" both match the universal selector but
// not each other.
bool Selector::matches(const Selector& other) const
{
    if (type == SelectorType::All || other.type == SelectorType::All)
        return true;

    return type == other.type && name == other.name;
}

Selector getSelectorFromElementType(ElementType element)
{
    const auto index = static_cast<int>(element);

    // Keeps numElementTypes and values outside the enum from indexing past elementNames; they get
    // an empty name.
    if (index < 0 || index >= static_cast<int>(ElementType::numElementTypes))
        return Selector(SelectorType::Type, {});

    return Selector(SelectorType::Type, elementNames[index]);
}

// Tokens are found anywhere in the text and their bits joined: ":hover:active" gives 8 | 16 = 24.
int getPseudoClassFlags(const juce::String& text)
{
    int flags = 0;

    for (const auto& t : pseudoClassTokens)
        if (text.contains(t.parsed))
            flags |= t.flag;

    return flags;
}

juce::String getPseudoClassText(int flags)
{
    juce::String s;

    for (const auto& t : pseudoClassTokens)
        if ((flags & t.flag) != 0)
            s << t.written;

    return s;
}

juce::String getPseudoElementName(int element)
{
    switch (element)
    {
    case 0:
        return "none ";
    case 1:
        return "before";
    case 2:
        return "after";
    case 3:
        return "all";
    default:
        return "Unknown";
    }
}

// Parts gather in working; at the first combinator what has been gathered becomes the parent side.
// Later combinators are skipped, so ".a .b .c" gives the parent part .a and the own parts .b and
// .c.
ComplexSelector::ComplexSelector(const std::vector<Item>& sequence)
{
    std::vector<Item> working;
    bool split = false;

    for (size_t i = 0; i < sequence.size(); i++)
    {
        const auto& item = sequence[i];

        if (item.selector.type == SelectorType::Descendant)
        {
            // A combinator at the very end must not split, or the own parts would be left empty.
            if (!split && i + 1 < sequence.size())
            {
                parentSelectors = std::move(working);
                // A moved-from vector has no guaranteed content, so it is reset before it is
                // filled again.
                working = {};
                split = true;
            }

            continue;
        }

        working.push_back(item);
    }

    thisSelectors = std::move(working);
}

ComplexSelector::ComplexSelector(const Selector& s, PseudoState state)
{
    thisSelectors.push_back({s, state});
}

// Each part needs a partner in the list, in any order; extra list entries do not matter. An empty
// part list counts as a match.
bool ComplexSelector::matchesPartList(const std::vector<Item>& parts, const juce::Array<Selector>& list)
{
    auto found = [&list](const Selector& part)
    {
        for (const auto& s : list)
            if (s.matches(part))
                return true;

        return false;
    };

    // A lone universal part matches even an empty list, where found has nothing to compare with.
    if (parts.size() == 1)
        return parts.front().selector.type == SelectorType::All || found(parts.front().selector);

    for (const auto& p : parts)
        if (!found(p.selector))
            return false;

    return true;
}

// Different entries of the parent list may satisfy different parent parts. Without parent parts
// that list is ignored.
bool ComplexSelector::matchesSelectors(juce::Array<Selector> ownSelectors,
                                       juce::Array<Selector> parentSelectorList) const
{
    if (!matchesPartList(thisSelectors, ownSelectors))
        return false;

    return parentSelectors.empty() || matchesPartList(parentSelectors, parentSelectorList);
}

// The bool tells a part with a default state from no part at all. A universal own part answers for
// whatever selector is asked.
std::pair<bool, PseudoState> ComplexSelector::getPseudoStateFor(const Selector& s) const
{
    for (const auto& p : thisSelectors)
        if (p.selector.matches(s))
            return {true, p.state};

    return {false, {}};
}

// Pseudo-classes and pseudo-elements are left out, so selectors that differ just in these give the
// same text.
juce::String ComplexSelector::toString() const
{
    // gathered in one buffer: a juce::String copies itself on each append
    juce::MemoryOutputStream s;

    for (const auto& p : parentSelectors)
        s << p.selector.toString();

    if (!parentSelectors.empty())
        s << " ";

    for (const auto& p : thisSelectors)
        s << p.selector.toString();

    return s.toUTF8();
}

// Order counts: ".a.b" and ".b.a" are unequal although they match the same components.
bool ComplexSelector::operator==(const ComplexSelector& other) const
{
    auto same = [](const std::vector<Item>& a, const std::vector<Item>& b)
    {
        if (a.size() != b.size())
            return false;

        for (size_t i = 0; i < a.size(); i++)
            if (a[i].selector != b[i].selector || a[i].state.element != b[i].state.element)
                return false;

        return true;
    };

    return same(parentSelectors, other.parentSelectors) && same(thisSelectors, other.thisSelectors);
}

bool ComplexSelector::isUniversal() const
{
    return parentSelectors.empty() && thisSelectors.size() == 1 && thisSelectors[0].selector.type == SelectorType::All;
}

// Counts from the component's side. Rule "div.a.b" on a component with div, .a, .b and .c scores
// one type and two classes. Universal parts add nothing, and a class listed twice in
// componentSelectors counts twice.
ComplexSelector::Score::Score(const ComplexSelector& cs, const juce::Array<Selector>& componentSelectors)
    : hasParent(!cs.parentSelectors.empty())
{
    for (const auto& s : componentSelectors)
    {
        if (s.type == SelectorType::ID)
            numIds += countOwnParts(cs.thisSelectors, SelectorType::ID, s.name, true);
        else if (s.type == SelectorType::Type)
            numTypes += countOwnParts(cs.thisSelectors, SelectorType::Type, s.name, true);
        else if (s.type == SelectorType::Class)
            numClasses += countOwnParts(cs.thisSelectors, SelectorType::Class, s.name, false);
    }
}

// Tuples compare from left to right with false below true, so a rule with a parent part outranks
// one without, whatever their ids.
bool ComplexSelector::Score::operator<(const Score& other) const
{
    return std::tie(hasParent, numIds, numClasses, numTypes) <
           std::tie(other.hasParent, other.numIds, other.numClasses, other.numTypes);
}

bool ComplexSelector::Score::operator==(const Score& other) const
{
    return hasParent == other.hasParent && numIds == other.numIds && numClasses == other.numClasses &&
           numTypes == other.numTypes;
}

// hasParent is not printed, so unequal scores can give the same text.
juce::String ComplexSelector::Score::toString() const
{
    juce::String s;
    s << "t: " << numTypes << ", c: " << numClasses << ", i: " << numIds;
    return s;
}

} // namespace simple_css
} // namespace runa
