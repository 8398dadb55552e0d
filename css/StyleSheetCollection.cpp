/*
 * Finds the style rules that apply to a component or a selector and merges them into one sheet.
 * getForComponent() returns a component's cached sheet or builds it: it collects scored matches
 * from the rule lists, sorts them, lays them over the universal and parent sheets through
 * mergeInOrder() and puts the inline style on top. getForSelector() does the like for a single
 * selector, without scores. Each cache is an array with a map from key to index beside it, so the
 * two must change together. performAtRules() rewrites the rule list but leaves the caches alone,
 * so sheets cached earlier keep their old content.
 */
#include "css/StyleSheetCollection.h"

#include "css/CSSRootComponent.h"
#include "css/ComponentSelectors.h"
#include "css/Parser.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace runa
{
namespace simple_css
{

namespace
{
// A null component gives false, as dynamic_cast on null yields null. getForComponent() and
// isAncestorWithinRoot() end their walks up the parents at a root.
bool isRoot(juce::Component* c)
{
    return dynamic_cast<CSSRootComponent*>(c) != nullptr;
}

// Names the selector after the component's address in hex, so a rule parsed under it stands for
// this one component while it lives. createDebugTextFor() swaps these names for readable ones.
Selector getElementSelector(juce::Component* c)
{
    return Selector(SelectorType::Element, juce::String::toHexString(static_cast<juce::pointer_sized_int>(
                                               reinterpret_cast<juce::pointer_sized_uint>(c))));
}

/** Whether one of the sheet's lists has a property named "all". */
bool setsAll(const StyleSheet& sheet)
{
    for (const auto& list : sheet.properties)
        for (const auto& p : list)
            if (p.name == "all")
                return true;

    return false;
}

/** Merges the sheets into the result in their order, with overwrite, as one
    copyPropertiesFrom() each, and returns them as they first came. A sheet
    that several rules joined comes once for each of them. A value ends as
    the last of the most important ones it was given, so, unless a sheet
    sets "all" (which reaches the properties already there), each sheet is
    merged once, at its last place, after its names and variables took the
    places their first merge gives them. Sheets that set "all" are merged
    at every place but the second of two in a row, which changes nothing. */
std::vector<StyleSheet*> mergeInOrder(StyleSheet& result, const std::vector<StyleSheet*>& order)
{
    // For the order A, B, A this loop leaves firsts as A, B and lastPlace as A=2, B=1. The values
    // are then merged as B, A, while the names keep the order A, B.
    std::vector<StyleSheet*> firsts;
    std::unordered_map<StyleSheet*, size_t> lastPlace;
    bool anySetsAll = false;

    for (size_t i = 0; i < order.size(); ++i)
    {
        if (const auto [place, isNew] = lastPlace.emplace(order[i], i); !isNew)
        {
            place->second = i;
            continue;
        }

        firsts.push_back(order[i]);
        anySetsAll = anySetsAll || setsAll(*order[i]);
    }

    if (anySetsAll)
    {
        // The order A, A, B, A is merged as A, B, A.
        for (size_t i = 0; i < order.size(); ++i)
            if (i == 0 || order[i] != order[i - 1])
                result.copyPropertiesFrom(order[i], true, {});

        return firsts;
    }

    // Appends an empty property for each name the result lacks, in first-come order, so that
    // merging by last place further down cannot change where a name stands. If the result is
    // itself among the sheets, its names are already in the set, so its list does not grow while
    // it is being walked.
    for (size_t list = 0; list < 3; ++list)
    {
        auto& own = result.properties[list];
        std::unordered_set<juce::String> names;

        for (const auto& p : own)
            names.insert(p.name);

        for (auto* sheet : firsts)
        {
            for (const auto& p : sheet->properties[list])
            {
                if (names.insert(p.name).second)
                {
                    own.emplace_back();
                    own.back().name = p.name;
                }
            }
        }
    }

    for (auto* sheet : firsts)
    {
        if (sheet->variables == nullptr || sheet == &result)
            continue;

        // The first variables are cloned, not shared, because later sheets write into the same
        // object and would otherwise change the variables of the sheet they came from.
        if (result.variables == nullptr)
            result.variables = sheet->variables->clone();
        else
            for (const auto& nv : sheet->variables->getProperties())
                result.variables->setProperty(nv.name, nv.value);
    }

    std::vector<StyleSheet*> lasts;

    // The test holds once for each sheet, at its last index, so lasts has the same sheets as
    // firsts in another order.
    for (size_t i = 0; i < order.size(); ++i)
        if (lastPlace[order[i]] == i)
            lasts.push_back(order[i]);

    for (auto* sheet : lasts)
        result.copyPropertiesFrom(sheet, true, {});

    return firsts;
}

/** The text of a debug line up to its first ':', trimmed, as bytes. */
std::string lineName(const juce::String& line)
{
    // Gives "color:" for "  color: red;". The ':' is kept because TextOfNames ignores names that
    // do not end with one.
    return line.upToFirstOccurrenceOf(":", true, false).trim().toStdString();
}

/** A text that grows at its end, and which of the names known from the
    start occur in it. A name ends with its only ':' and holds no line feed,
    so it can only occur as the end of a run that starts after a ':' or a
    line feed and ends at a ':'; each run is walked back once with a rolling
    number of its ends, so the text's cost grows with its length. */
class TextOfNames
{
public:
    // Files each name under its length and a number computed from its last byte to its first, the
    // same direction in which append() walks back from a ':'. Names not known here are never found
    // later, so the full list has to be passed in.
    explicit TextOfNames(const std::vector<std::string>& names)
    {
        for (const auto& n : names)
        {
            if (n.empty() || n.back() != ':')
                continue;

            std::uint64_t number = 0;

            for (auto i = n.size(); i-- > 0;)
                number = step(number, n[i]);

            // Different names can share length and number, so each key holds a list, and append()
            // compares the real bytes before it counts a hit.
            auto& candidates = wanted[{n.size(), number}];

            if (std::find(candidates.begin(), candidates.end(), n) == candidates.end())
                candidates.push_back(n);

            longest = std::max(longest, n.size());
        }
    }

    // Adds a piece and records the known names in it. The search begins at the new piece, so a
    // name split over two calls is not found; createDebugTextFor() therefore ends each piece with
    // a line feed.
    void append(const juce::String& more)
    {
        const auto from = text.size();
        text += more.toStdString();
        auto runStart = from;

        for (auto end = from; end < text.size(); ++end)
        {
            if (text[end] == '\n')
                runStart = end + 1;

            if (text[end] != ':')
                continue;

            std::uint64_t number = 0;

            // Extends the candidate to the left one byte at a time, updating the number instead of
            // computing it anew. For "  top:" it tries ":", "p:", "op:" and "top:", then the ones
            // with leading spaces, and stops at the run's start or at the length of the longest
            // known name.
            for (auto i = end + 1; i-- > runStart && end + 1 - i <= longest;)
            {
                number = step(number, text[i]);
                const auto found = wanted.find({end + 1 - i, number});

                if (found == wanted.end())
                    continue;

                for (const auto& n : found->second)
                    if (text.compare(i, n.size(), n) == 0)
                        seen.insert(n);
            }

            // A name has its ':' at the end only, so no later name can reach back over this one.
            runStart = end + 1;
        }
    }

    bool contains(const std::string& name) const { return seen.count(name) > 0; }

    juce::String getText() const { return juce::String::fromUTF8(text.data(), static_cast<int>(text.size())); }

private:
    // One step of a polynomial hash modulo 2^61 - 1.
    static std::uint64_t step(std::uint64_t h, char byte) noexcept
    {
        constexpr std::uint64_t modulus = (std::uint64_t(1) << 61) - 1;
        // h is below 2^61 and the factor below 2^20, so the product needs more than 64 bits.
        const auto product = static_cast<unsigned __int128>(h) * 1000003u + static_cast<unsigned char>(byte) + 1u;
        // Since 2^61 leaves the remainder 1, adding the high part to the low 61 bits keeps the
        // remainder. The high part is small, so a single subtraction afterwards brings the sum
        // below the modulus.
        const auto folded = static_cast<std::uint64_t>(product & modulus) + static_cast<std::uint64_t>(product >> 61);
        return folded >= modulus ? folded - modulus : folded;
    }

    // The standard library has no hash for std::pair, so the map needs this one. A clash costs
    // time but gives no wrong hit, as the map still compares the whole key.
    struct KeyHash
    {
        size_t operator()(const std::pair<size_t, std::uint64_t>& k) const noexcept
        {
            return static_cast<size_t>(k.second ^ (k.first * 0x9E3779B97F4A7C15ull));
        }
    };

    // The text so far, as UTF-8 bytes; the indexes used in append() are byte positions, not
    // characters.
    std::string text;
    std::unordered_map<std::pair<size_t, std::uint64_t>, std::vector<std::string>, KeyHash> wanted;
    // Names found so far. Text is only ever added, so a name that is in here stays.
    std::unordered_set<std::string> seen;
    size_t longest = 0;
};

// Wraps bare declarations in a rule that the parser can read: "color: red" with "{" and "}"
// becomes the element's name followed by "{color: red;}". A closing ';' is added only if the text,
// without trailing blanks, has none.
juce::String ruleText(const Selector& element, const juce::String& declarations, const char* open, const char* close)
{
    juce::String s = element.toString() + open + declarations;

    if (!declarations.trimEnd().endsWithChar(';'))
        s << ";";

    return s + close;
}

// Called only inside a jassert, which release builds drop, hence the attribute against the unused
// warning.
[[maybe_unused]] bool isMarkdownHeadline(int index)
{
    return index >= static_cast<int>(ElementType::Headline1) && index <= static_cast<int>(ElementType::Headline4);
}
} // namespace

// A component counts as its own ancestor. The comparison comes before the root test, so the root
// that encloses start is still found, but nothing above it is. A null component or start gives
// false.
bool isAncestorWithinRoot(juce::Component* component, juce::Component* start)
{
    for (auto* c = start; c != nullptr; c = c->getParentComponent())
    {
        if (c == component)
            return true;

        if (isRoot(c))
            return false;
    }

    return false;
}

// Appends to matches and does not clear it, so several lists can be gathered by calling this in
// turn. Parents are the selectors of the components above, which rules with a parent part are
// tested against.
void StyleSheet::Collection::collectMatches(const List& sheets, Ptr& universal, const juce::Array<Selector>& own,
                                            const juce::Array<Selector>& parents, MatchList& matches)
{
    for (auto* sheet : sheets)
    {
        // Sheets of at-rules such as font-face carry no rule for components; performAtRules()
        // deals with them.
        if (sheet->getAtRuleName().isNotEmpty() || sheet->selectors.isEmpty())
            continue;

        if (sheet->isAll())
        {
            universal = sheet;
            continue;
        }

        // A sheet is added once for each of its selectors that matches, each time with that
        // selector's own score, so the same sheet can stand at several places after sorting.
        for (const auto& cs : sheet->selectors)
            if (cs->matchesSelectors(own, parents))
                matches.emplace_back(ComplexSelector::Score(*cs, own), sheet);
    }
}

// Sorts by rising score, so that the strongest rule is merged last and wins. Both ways are stable:
// scores 2, 1, 2 become 1, 2, 2 with the two equal ones in their old order, which lets the later
// rule win a tie.
void StyleSheet::Collection::sortMatches(MatchList& matches)
{
    auto less = [](const MatchList::value_type& a, const MatchList::value_type& b) { return a.first < b.first; };

    if (matches.size() <= 32)
    {
        // insertion sort keeps equal scores in their order
        for (size_t i = 1; i < matches.size(); i++)
            for (size_t j = i; j > 0 && less(matches[j], matches[j - 1]); j--)
                std::swap(matches[j], matches[j - 1]);

        return;
    }

    std::stable_sort(matches.begin(), matches.end(), less);
}

// Takes the list by value and swaps it in, which saves a second copy.
StyleSheet::Collection::Collection(List sheets)
{
    list.swapWith(sheets);
}

StyleSheet::Collection& StyleSheet::Collection::operator=(const Collection& other)
{
    if (this == &other)
        return *this;

    useComponentLists = other.useComponentLists;
    namedComponents = other.namedComponents;
    componentLists = other.componentLists;
    createDebugText = other.createDebugText;
    selectorCache = other.selectorCache;
    componentCache = other.componentCache;
    // The places are indexes into the two caches copied above, so they are only right together
    // with them. The same goes for the sweep sizes below.
    componentPlaces = other.componentPlaces;
    selectorPlaces = other.selectorPlaces;
    componentSweepSize = other.componentSweepSize;
    selectorSweepSize = other.selectorSweepSize;
    animator = other.animator;
    customFonts = other.customFonts;
    list = other.list;
    return *this;
}

// Returns the merged sheet for a component, or null if nothing applies to it. From weakest to
// strongest, the result is built from the matched rules in score order and then the inline style.
// Only a newly merged result is cached; null and the single-match shortcut are worked out again on
// each call.
StyleSheet::Ptr StyleSheet::Collection::getForComponent(juce::Component* c)
{
    if (c == nullptr)
        return nullptr;

    // entries of deleted components go, so rebuilt pages do not grow the cache
    dropDeletedComponentsIfDue();

    // Looked up only after the sweep, since that rebuilds the map and would leave an earlier
    // iterator dangling.
    if (const auto it = componentPlaces.find(c); it != componentPlaces.end())
    {
        const auto& e = componentCache.getReference(it->second);

        // The component pointer turns null when its component is deleted, while the map key is a
        // bare address that a new component can get again. This comparison tells the two apart.
        if (e.component.getComponent() == c)
            return e.sheet;

        // a deleted component's entry, whose place a new one took
        removeComponentEntry(it->second);
    }

    auto universal = getForSelector(Selector(SelectorType::All, "*"), c);

    Ptr parentSheet;
    juce::Array<Selector> parentSelectors;

    // Outside component list mode a component inherits from its parent. The call recurses up to
    // the root and caches the merged parents on the way, so siblings find them ready. The
    // selectors of the parents are gathered from the nearest one outwards, and the root's own are
    // left out.
    if (!useComponentLists && !isRoot(c))
    {
        if (auto* parent = c->getParentComponent())
        {
            parentSheet = getForComponent(parent);

            for (auto* p = parent; p != nullptr && !isRoot(p); p = p->getParentComponent())
                parentSelectors.addArray(getSelectorsForComponent(*p));
        }
    }

    const auto own = getSelectorsForComponent(*c);
    MatchList matches;
    Ptr collectedUniversal;

    if (useComponentLists)
    {
        bool found = false;

        // The first entry whose component is c or one above it, up to the root, supplies the
        // rules; later entries are not looked at.
        for (const auto& entry : componentLists)
        {
            for (auto* p = c; p != nullptr && !found; p = p->getParentComponent())
            {
                if (entry.first.getComponent() == p)
                {
                    collectMatches(entry.second, collectedUniversal, own, parentSelectors, matches);
                    found = true;
                }

                if (isRoot(p))
                    break;
            }

            if (found)
                break;
        }
    }
    else
    {
        // The shared rules come first, then those given to components above c. With equal scores
        // the latter win, as the sort keeps this order.
        collectMatches(list, collectedUniversal, own, parentSelectors, matches);

        for (const auto& entry : componentLists)
            if (auto* owner = entry.first.getComponent(); owner != nullptr && owner != c && owner->isParentOf(c))
                collectMatches(entry.second, collectedUniversal, own, parentSelectors, matches);
    }

    const auto style = c->getProperties()["style"].toString();
    const auto inlineStyle = c->getProperties()["inline-style"].toString().trim();

    const auto nothingElse = style.isEmpty() && inlineStyle.isEmpty() && parentSheet == nullptr && universal == nullptr;

    if (matches.empty() && nothingElse)
        return nullptr;

    // With one match and nothing to merge it with, the rule's own sheet is handed out instead of a
    // copy, so a change made to it reaches the rule itself.
    if (matches.size() == 1 && nothingElse && !useComponentLists)
        return matches.front().second;

    sortMatches(matches);

    const auto element = getElementSelector(c);
    Ptr result;

    if (style.isNotEmpty())
    {
        // The text is parsed as a rule of its own under the element's name, and the sheet found
        // for that name becomes the base of the merge. If parsing fails, the merge starts from an
        // empty sheet instead.
        Parser p(ruleText(element, style, "{ ", " }"));

        if (p.parse().wasOk())
            result = p.getCSSValues().getFirstMatch(element);
    }

    if (result == nullptr)
        result = new StyleSheet(element);

    // The sheets merged into the result, from weakest to strongest. createDebugTextFor() relies on
    // this order to tell which lines are overridden.
    List used;

    auto mergeInherited = [&](const Ptr& sheet)
    {
        if (sheet == nullptr)
            return;

        result->copyPropertiesFrom(sheet);
        used.addIfNotAlreadyThere(sheet);
    };

    mergeInherited(universal);
    mergeInherited(parentSheet);

    // Plain pointers are enough here, since matches holds on to the sheets until the end of the
    // method.
    std::vector<StyleSheet*> order;
    order.reserve(matches.size());

    for (const auto& m : matches)
        order.push_back(m.second.get());

    for (auto* sheet : mergeInOrder(*result, order))
        used.addIfNotAlreadyThere(sheet);

    if (inlineStyle.isNotEmpty())
    {
        Parser p(ruleText(element, inlineStyle, "{", "}"));
        p.parse();
        auto inlineCollection = p.getCSSValues();
        // Set before the lookup, because getForSelector() hands the animator on to the sheet it
        // builds.
        inlineCollection.setAnimator(animator);

        if (auto inlineSheet = inlineCollection.getForSelector(element))
        {
            result->copyPropertiesFrom(inlineSheet, true, {});
            used.add(inlineSheet);
        }
    }

    result->customFonts = customFonts;
    result->setAnimator(animator);

    ComponentCacheEntry entry;
    entry.component = c;
    // Kept beside the component pointer, which turns null on deletion: the bare address is still
    // needed then to find and erase the entry's key in componentPlaces.
    entry.address = c;
    entry.sheet = result;

    // Without this flag getDebugLogForComponent() shows only the variables.
    if (createDebugText)
    {
        entry.used = used;
        entry.hasDebugText = true;
    }

    // The index is taken just before the entry is added. The recursive call for the parent may
    // have added entries, so a size read earlier would be wrong.
    componentPlaces[c] = componentCache.size();
    componentCache.add(entry);
    return result;
}

// Removing costs the same at any size, but the order of the entries is not kept. With five
// entries, removing index 1 moves entry 4 there and corrects its place in the map.
void StyleSheet::Collection::removeComponentEntry(int index)
{
    // the last entry takes the place of the removed one
    componentPlaces.erase(componentCache.getReference(index).address);
    const auto last = componentCache.size() - 1;

    if (index != last)
    {
        componentCache.getReference(index) = componentCache.getReference(last);
        componentPlaces[componentCache.getReference(index).address] = index;
    }

    componentCache.removeLast();
}

// Sweeps once the cache has 64 entries and at least twice as many as the last sweep left. If 50
// were left, the next one comes at 100; if 10 were left, at 64. The cost of a sweep is thus spread
// over many additions.
void StyleSheet::Collection::dropDeletedComponentsIfDue()
{
    if (componentCache.size() < juce::jmax(64, 2 * componentSweepSize))
        return;

    const auto live = std::remove_if(componentCache.begin(), componentCache.end(),
                                     [](const ComponentCacheEntry& e) { return e.component == nullptr; });
    // The second argument is a count and larger than what remains; JUCE limits it to the end of
    // the array. The entries have moved up, so the whole map is rebuilt afterwards.
    componentCache.removeRange(static_cast<int>(live - componentCache.begin()), componentCache.size());
    componentPlaces.clear();

    for (int i = 0; i < componentCache.size(); ++i)
        componentPlaces[componentCache.getReference(i).address] = i;

    componentSweepSize = componentCache.size();
}

// Builds "type:scope:name", such as "2:0:title" for type 2 without a scope. The name comes last,
// so a ':' inside it cannot be mistaken for a separator.
juce::String StyleSheet::Collection::selectorKey(const Selector& s, const juce::Component* scope)
{
    return juce::String(static_cast<int>(s.type)) + ":" + juce::String::toHexString((juce::pointer_sized_int)scope) +
           ":" + s.name;
}

void StyleSheet::Collection::removeSelectorEntry(int index)
{
    const auto& removed = selectorCache.getReference(index);
    // Has to run before the last entry is copied over this one, as removed is a reference into the
    // array.
    selectorPlaces.erase(selectorKey(removed.selector, removed.hadComponent ? removed.address : nullptr));
    const auto last = selectorCache.size() - 1;

    if (index != last)
    {
        selectorCache.getReference(index) = selectorCache.getReference(last);
        const auto& moved = selectorCache.getReference(index);
        selectorPlaces[selectorKey(moved.selector, moved.hadComponent ? moved.address : nullptr)] = index;
    }

    selectorCache.removeLast();
}

// Works like dropDeletedComponentsIfDue(), but an entry built without a scope also has a null
// component, so hadComponent is what tells it from one whose component was deleted. Entries
// without a scope stay.
void StyleSheet::Collection::dropDeletedScopesIfDue()
{
    if (selectorCache.size() < juce::jmax(64, 2 * selectorSweepSize))
        return;

    const auto live =
        std::remove_if(selectorCache.begin(), selectorCache.end(),
                       [](const SelectorCacheEntry& e) { return e.hadComponent && e.component == nullptr; });
    selectorCache.removeRange(static_cast<int>(live - selectorCache.begin()), selectorCache.size());
    selectorPlaces.clear();

    for (int i = 0; i < selectorCache.size(); ++i)
    {
        const auto& e = selectorCache.getReference(i);
        selectorPlaces[selectorKey(e.selector, e.hadComponent ? e.address : nullptr)] = i;
    }

    selectorSweepSize = selectorCache.size();
}

void StyleSheet::Collection::clearCaches()
{
    selectorCache.clearQuick();
    // clearQuick() keeps the memory of the array, so this call gives it back.
    selectorCache.minimiseStorageOverheads();
    componentCache.clearQuick();
    componentCache.minimiseStorageOverheads();
    componentPlaces.clear();
    selectorPlaces.clear();
    componentSweepSize = selectorSweepSize = 0;
}

// Works in two passes, because TextOfNames must know all names before any text is added: the first
// collects the names from every sheet's lines, the second goes from the strongest sheet to the
// weakest.
juce::String StyleSheet::Collection::createDebugTextFor(juce::Component* c, const Ptr& result, const List& used) const
{
    // a line whose name a later sheet already wrote is shown commented out
    std::vector<juce::StringArray> texts(static_cast<size_t>(used.size()));
    std::vector<std::string> names;

    for (int i = 0; i < used.size(); ++i)
    {
        auto& lines = texts[static_cast<size_t>(i)];
        lines.addLines(used[i]->toString());

        for (const auto& line : lines)
            if (line.containsChar(':'))
                names.push_back(lineName(line));
    }

    TextOfNames inherited(names);

    for (int i = used.size(); --i >= 0;)
    {
        auto& lines = texts[static_cast<size_t>(i)];

        for (auto& line : lines)
            if (line.containsChar(':') && inherited.contains(lineName(line)))
                line = "/*" + line + "*/";

        inherited.append(lines.joinIntoString("\n") + "\n");
    }

    juce::StringArray hierarchy;

    juce::StringPairArray elementNames;

    // Walks outwards and inserts at the front, so the outermost component is printed first. The
    // walk ends at the body or at a component with a universal type selector, which is listed but
    // gets no entry in elementNames.
    for (auto* p = c; p != nullptr; p = p->getParentComponent())
    {
        const auto selectorText = getSelectorString(*p);
        hierarchy.insert(0, selectorText);
        const auto t = getTypeSelector(*p);

        if (t.name == "body" || t.type == SelectorType::All)
            break;

        elementNames.set(getElementSelector(p).toString(), selectorText);
    }

    juce::String s = "/* CSS for component hierarchy: */\n";
    juce::String indent;

    for (const auto& h : hierarchy)
    {
        s << "\n" << indent << h;
        indent << " ";
    }

    s << "\n\n/** Component stylesheet: */\n" << result->toString();
    s << "\n\n/** Inherited style sheets: */\n" << inherited.getText();

    // the element selectors of the cascade read as the components they stand for
    for (const auto& key : elementNames.getAllKeys())
        s = s.replace(key, elementNames[key]);

    return s;
}

// Returns the merged sheet of all rules made of just this selector, or null if there are none;
// null is not cached. The result is cached per selector and scope, as the scope decides which
// component lists take part.
StyleSheet::Ptr StyleSheet::Collection::getForSelector(const Selector& s, juce::Component* scope)
{
    dropDeletedScopesIfDue();

    if (const auto it = selectorPlaces.find(selectorKey(s, scope)); it != selectorPlaces.end())
    {
        const auto& e = selectorCache.getReference(it->second);

        if (!e.hadComponent || e.component.getComponent() == scope)
            return e.sheet;

        // a deleted component's entry, whose place a new one took
        removeSelectorEntry(it->second);
    }

    const auto wantUniversal = s.type == SelectorType::All;
    List candidates;

    auto scan = [&](const List& sheets)
    {
        for (auto* sheet : sheets)
        {
            if (sheet->getAtRuleName().isNotEmpty() || sheet->isAll() != wantUniversal)
                continue;

            // Only selectors with a single part and no parents count: ".a" can match, but ".b .a"
            // cannot. A sheet that has two such selectors is added twice, which mergeInOrder()
            // copes with.
            for (const auto& cs : sheet->selectors)
                if (cs->parentSelectors.empty() && cs->thisSelectors.size() == 1 &&
                    cs->thisSelectors[0].selector.matches(s))
                    candidates.add(sheet);
        }
    };

    if (useComponentLists)
    {
        for (const auto& entry : componentLists)
        {
            auto* owner = entry.first.getComponent();

            if (owner == nullptr)
                continue;

            // All lists that apply are scanned here, and without a scope that means the list of
            // each component still alive.
            if (scope == nullptr || isAncestorWithinRoot(owner, scope))
                scan(entry.second);
        }
    }
    else
    {
        scan(list);

        if (scope != nullptr)
            for (const auto& entry : componentLists)
                if (auto* owner = entry.first.getComponent();
                    owner != nullptr && owner != scope && owner->isParentOf(scope))
                    scan(entry.second);
    }

    if (candidates.isEmpty())
        return nullptr;

    Ptr result = new StyleSheet(s);

    // There are no scores here: sheets are merged in the order of the lists, so of two equally
    // important values the later one stays.
    mergeInOrder(*result, std::vector<StyleSheet*>(candidates.begin(), candidates.end()));

    result->setAnimator(animator);

    SelectorCacheEntry entry;
    entry.component = scope;
    entry.address = scope;
    entry.hadComponent = scope != nullptr;
    entry.selector = s;
    entry.sheet = result;
    selectorPlaces[selectorKey(s, scope)] = selectorCache.size();
    selectorCache.add(entry);
    return result;
}

// Returns the first specific rule in the shared list as it is, without merging. A universal rule
// is only the fallback, and the last one of those is taken. Component lists are not searched.
StyleSheet::Ptr StyleSheet::Collection::getFirstMatch(const Selector& s) const
{
    Ptr universal;
    const juce::Array<Selector> single{s};

    for (auto* sheet : list)
    {
        if (!sheet->matchesRawList(single))
            continue;

        if (sheet->isAll())
            universal = sheet;
        else
            return sheet;
    }

    return universal;
}

// Takes the text's look from the component's merged sheet and the headlines from the shared list.
// Without a sheet the defaults of MarkdownStyle are returned unchanged.
MarkdownStyle StyleSheet::Collection::getMarkdownStyle(juce::Component* c)
{
    MarkdownStyle style;
    auto sheet = getForComponent(c);

    if (sheet == nullptr)
        return style;

    Ptr headlines[4];
    Ptr headline;

    for (int i = 0; i < 4; i++)
    {
        // The four numbers from 13 on must be the headline element types; the jassert further down
        // checks this in debug builds.
        headlines[i] = getFirstMatch(getSelectorFromElementType(static_cast<ElementType>(13 + i)));

        if (headline == nullptr)
            headline = headlines[i];
    }

    style.backgroundColour = sheet->getColourOrGradient({}, {"background-color", 0}, style.backgroundColour).first;
    style.textColour = sheet->getColourOrGradient({}, {"color", 0}, style.textColour).first;
    style.f = sheet->getFont(0, {});
    style.fontSize = style.f.getHeight();
    style.boldFont = style.f.boldened();
    style.useSpecialBoldFont = true;

    // There is one colour for all headlines, taken from the highest level that has a rule.
    if (headline != nullptr)
        style.headlineColour = headline->getColourOrGradient({}, {"color", 0}, style.headlineColour).first;

    static constexpr float topMargins[4] = {29.1f, 24.4f, 19.1f, 5.0f};
    int slot = 0;

    for (int i = 0; i < 4; i++)
    {
        const auto& h = headlines[i];

        if (h == nullptr)
            continue;

        // Headline sizes are stored as factors of the text size: 24 pixels with a text of 16 give
        // 1.5. A rule without a font-size falls back to the default factor, and a text size of
        // zero keeps it, which avoids a division by zero.
        const auto size = h->getPixelValue({}, {"font-size", 0}, style.headlineFactors[i] * style.fontSize);
        style.headlineFactors[i] = style.fontSize > 0.0f ? size / style.fontSize : style.headlineFactors[i];

        const auto type = 13 + i;
        jassert(isMarkdownHeadline(type));

        // The slots are filled without gaps: if only the second and fourth levels have rules, they
        // take slots 0 and 1, and the type says which level each is for.
        auto& m = style.margins[slot++];
        m.type = type;
        m.top = h->getPixelValue({}, {"margin-top", 0}, topMargins[i]);
        m.bottom = h->getPixelValue({}, {"margin-bottom", 0}, 10.1f);
    }

    return style;
}

// Reaches the shared rules and the cached merged sheets alike. The loops run directly over these
// arrays, so f must not add or remove entries.
void StyleSheet::Collection::forEach(const std::function<void(Ptr)>& f)
{
    for (auto* s : list)
        f(s);

    for (const auto& e : componentCache)
        if (e.component != nullptr)
            f(e.sheet);

    for (const auto& e : selectorCache)
        f(e.sheet);
}

juce::String StyleSheet::Collection::toString() const
{
    // gathered in one buffer: a juce::String copies itself on each append
    juce::MemoryOutputStream s;

    for (auto* sheet : list)
        s << sheet->toString();

    return s.toUTF8();
}

// Reads the cache and builds nothing, so the text is empty for a component whose sheet is not
// cached, which includes one served by the single-match shortcut.
juce::String StyleSheet::Collection::getDebugLogForComponent(juce::Component* c) const
{
    if (const auto it = componentPlaces.find(c); c != nullptr && it != componentPlaces.end())
    {
        const auto& e = componentCache.getReference(it->second);

        if (e.component.getComponent() != c)
            return {};

        juce::String s;

        if (e.sheet->variables != nullptr)
        {
            s << "Current variable values:\n";
            s << juce::JSON::toString(juce::var(e.sheet->variables.get()), false, 15);
            s << "\n==============================\n\n";
        }

        return e.hasDebugText ? s + createDebugTextFor(c, e.sheet, e.used) : s;
    }

    return {};
}

// Stored as well as passed on, so that sheets merged later get the same animator.
void StyleSheet::Collection::setAnimator(Animator* a)
{
    animator = a;
    forEach([a](Ptr sheet) { sheet->setAnimator(a); });
}

// Cached sheets can hold clones of the rules' variables, so the new value is written to them too
// and not just to the rules.
void StyleSheet::Collection::setPropertyVariable(const juce::Identifier& name, const juce::var& value)
{
    forEach([&](Ptr sheet) { sheet->setPropertyVariable(name, value.toString()); });
}

// Null empties both caches. For a component only its own entry goes: the sheets of its children,
// which may have merged this one, and the selector cache stay. Returns whether anything was there
// to drop, except that null always gives true.
bool StyleSheet::Collection::clearCache(juce::Component* c)
{
    if (c == nullptr)
    {
        clearCaches();
        return true;
    }

    if (const auto it = componentPlaces.find(c);
        it != componentPlaces.end() && componentCache.getReference(it->second).component.getComponent() == c)
    {
        removeComponentEntry(it->second);
        return true;
    }

    return false;
}

// Replaces the component's rules or adds them, after discarding entries of deleted components. The
// caches are not touched, so a sheet that is already cached is returned until clearCache() is
// called.
void StyleSheet::Collection::setComponentStyleSheets(juce::Component* c, const Collection& other)
{
    componentLists.removeIf([](const auto& e) { return e.first == nullptr; });

    for (auto& e : componentLists)
    {
        if (e.first.getComponent() == c)
        {
            e.second = other.list;
            return;
        }
    }

    componentLists.add({c, other.list});
}

// Turns on component list mode for the whole collection, after which a component no longer
// inherits its parent's sheet. A component has at most one name; passing an empty one removes it.
void StyleSheet::Collection::registerComponent(juce::Component* c, const Collection& other, const juce::String& name)
{
    useComponentLists = true;
    setComponentStyleSheets(c, other);

    for (int i = namedComponents.size(); --i >= 0;)
    {
        if (namedComponents.getReference(i).first.getComponent() != c)
            continue;

        if (name.isEmpty())
            namedComponents.remove(i);
        else
            namedComponents.getReference(i).second = name;

        return;
    }

    if (name.isNotEmpty())
        namedComponents.add({c, name});
}

void StyleSheet::Collection::updateNamedComponents(const juce::String& name, const Collection& other)
{
    selectorCache.clear();
    selectorPlaces.clear();
    selectorSweepSize = 0;
    namedComponents.removeIf([](const auto& e) { return e.first == nullptr; });

    for (const auto& named : namedComponents)
    {
        if (named.second != name)
            continue;

        auto* c = named.first.getComponent();

        for (auto& entry : componentLists)
        {
            if (entry.first.getComponent() != c)
                continue;

            // The old sheet is fetched before the rules are swapped, because its variables are
            // needed afterwards. Without clearCache() in between, the second call could return
            // that same cached sheet.
            auto old = getForComponent(c);
            entry.second = other.list;
            clearCache(c);
            auto updated = getForComponent(c);

            if (old != nullptr && updated != nullptr && old->variables != nullptr)
            {
                if (updated->variables != nullptr)
                {
                    // Old values replace the new ones, so variables set while running outlive the
                    // update; names found only in the new rules keep their values.
                    for (const auto& nv : old->variables->getProperties())
                        updated->variables->setProperty(nv.name, nv.value);
                }
                else
                    updated->variables = old->variables->clone();
            }
        }
    }
}

// Loads the fonts and imports that the rules ask for. Without a provider nothing is done and the
// result is ok. Failed imports do not stop the loop, and the message of the last one is returned.
juce::Result StyleSheet::Collection::performAtRules(DataProvider* provider)
{
    auto result = juce::Result::ok();

    if (provider == nullptr)
        return result;

    for (int i = 0; i < list.size(); i++)
    {
        auto sheet = list[i];
        const auto name = sheet->getAtRuleName();
        const auto url = sheet->getURL({"src", 0});

        if (name == "font-face")
        {
            const auto family = sheet->getPropertyValueString({"font-family", 0});
            const auto font = provider->loadFont(family, url);

            bool exists = false;

            // Keeps a font from being listed twice when the same rule appears again or this method
            // runs once more.
            for (const auto& f : customFonts)
                exists = exists || (f.first == family && f.second == font);

            if (!exists)
                customFonts.add({family, font});
        }
        else if (name == "import")
        {
            const auto target = url.isNotEmpty() ? url : sheet->getPropertyValueString({"src", 0});
            const auto text = provider->importStyleSheet(target);

            // The import rule then stays in the list, where lookups pass over it because of its
            // at-rule name.
            if (text.isEmpty())
                continue;

            Parser p(text);
            const auto r = p.parse();

            // The sheets that the parser did deliver are still inserted below.
            if (r.failed())
                result = juce::Result::fail("Error at importing " + target + ": " + r.getErrorMessage());

            const auto imported = p.getCSSValues();
            // The imported sheets take the exact place of the import rule, since the order decides
            // between rules of equal score.
            list.remove(i);

            for (int j = 0; j < imported.list.size(); j++)
                list.insert(i + j, imported.list[j]);

            // With nothing inserted, the next sheet has moved to index i. Stepping back makes the
            // loop's increment land on it instead of skipping it.
            if (imported.list.isEmpty())
                --i;
        }
    }

    // Done after the loop, so sheets standing before a font-face rule and imported ones get the
    // fonts too.
    if (!customFonts.isEmpty())
        for (auto* sheet : list)
            sheet->customFonts = customFonts;

    return result;
}

} // namespace simple_css
} // namespace runa
