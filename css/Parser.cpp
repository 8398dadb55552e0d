/*
 * Turns CSS text into style sheets in two passes. The first reads tokens at a moving position,
 * keeps each rule as raw selectors and values, and settles at once which sheet the rule joins;
 * errors are thrown inside it and come back as a failed result, while unknown words only add
 * warnings. The second goes over the stored rules in source order, expands shorthands into single
 * properties and writes them into the sheets. Transitions and long appended values wait in an
 * index and are written when the rules are done, so the sheets are complete only after that last
 * step. The second pass reads what the first stored, so parsing has to come first.
 */
#include "css/Parser.h"

#include "core/util/StoredNumber.h"
#include "css/ColourParser.h"
#include "css/ShadowParser.h"
#include "css/StyleSheetCollection.h"
#include "css/TimingFunction.h"
#include "scripting/interpreter/IndexedObject.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace runa
{
namespace simple_css
{

namespace
{
// The hyphen counts, so "--gap" and "min-width" are read as one keyword. An underscore does not,
// and ends the keyword before it.
bool isKeywordChar(juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit(c) || c == '-';
}

bool isQuote(juce::juce_wchar c)
{
    return c == '\'' || c == '"';
}

// The three words are treated alike: addProperty() stores "default" in place of whichever was
// written.
bool isUnsetKeyword(const juce::String& text)
{
    return text == "initial" || text == "unset" || text == "inherit";
}

// Gives the time in seconds as text. "200ms" is scaled by 0.001 to 0.2; without "ms" the leading
// number is taken as it stands, so "0.3s" gives 0.3.
juce::String timeText(const juce::String& token)
{
    if (token.endsWith("ms"))
        return juce::String(StoredNumber::toInt(token) * 0.001);

    return juce::String(token.getDoubleValue());
}

using PseudoStateList = std::vector<PseudoState>;

/** Numbers for a text's byte prefixes (a polynomial modulo 2^61 - 1), so
    that a name's prefixes are found without a copy each. Texts of one
    length with one number are compared before they count as equal. */
class PrefixNumbers
{
public:
    // Keeps a pointer into the text's own bytes, so the String passed in has to outlive this
    // object and stay unchanged.
    explicit PrefixNumbers(const juce::String& text) : bytes(text.toRawUTF8()), size(std::strlen(bytes)) {}

    size_t getSize() const noexcept { return size; }

    /** The number of the first length bytes; each length no shorter than the one asked before. */
    std::uint64_t upTo(size_t length)
    {
        // Goes on from the byte where the last call stopped, so asking for the prefixes of a name
        // in ascending order costs one pass over it. A shorter length than before would return the
        // number of the longer prefix.
        for (; done < length; ++done)
            number = add(number, static_cast<unsigned char>(bytes[done]));

        return number;
    }

    // Settles what equal numbers only suggest, by comparing bytes. The other text must have at
    // least this many bytes; callers make sure of it by looking names up under their length.
    bool startsWith(const juce::String& other, size_t length) const
    {
        return length <= size && std::memcmp(bytes, other.toRawUTF8(), length) == 0;
    }

    // The number of the whole text. It equals what upTo() gives for the same bytes at the start of
    // a longer name, which is what lets a prefix find a stored name.
    static std::uint64_t of(const juce::String& text)
    {
        PrefixNumbers p(text);
        return p.upTo(p.size);
    }

private:
    // One step of the polynomial. From 0, the byte for "a" (97) gives 98, and "b" after it gives
    // 98 * 1000003 + 99 = 98000393.
    static std::uint64_t add(std::uint64_t h, unsigned char byte) noexcept
    {
        constexpr std::uint64_t modulus = (std::uint64_t(1) << 61) - 1;
        // The number can have 61 bits and the factor has 20, so the product needs more than 64
        // bits.
        const auto product = static_cast<unsigned __int128>(h) * 1000003u + byte + 1u;
        // 2^61 leaves a remainder of 1 under this modulus, so the bits above the 61st can be added
        // to the lower ones instead of dividing. The sum stays below twice the modulus, which is
        // why one subtraction is enough.
        auto folded = static_cast<std::uint64_t>(product & modulus) + static_cast<std::uint64_t>(product >> 61);
        return folded >= modulus ? folded - modulus : folded;
    }

    const char* bytes;
    size_t size;
    // How many bytes have gone into the number so far.
    size_t done = 0;
    std::uint64_t number = 0;
};

/** The properties of the sheets being built, found by sheet, element and
    name, and the transitions applied to them.

    A transition table entry reaches the properties a sheet holds when its
    rule ends: those of its name, those whose names start its name (found
    by prefix and set at once), those whose names its name starts, and all
    for "all". The last two wait in the list's log: a property takes what
    its log holds for it before it changes and when the sheet is done. What
    it takes is, for each of its values, the latest entry for that state,
    and for a first value that holds no text, the latest for any state: the
    entries before it would have been overwritten by that one.
*/
class PropertyIndex
{
public:
    // The counter belongs to the caller and goes on from the value it already has.
    explicit PropertyIndex(size_t& stepCounter) : steps(stepCounter) {}

    /** The property of the name in the element's list of the sheet, up to
        date with the transitions before, so that it may change; a new one
        without values at the list's end when it has none. */
    Property& get(int sheet, StyleSheet& s, int element, const juce::String& name)
    {
        ++steps;
        auto& list = s.properties[static_cast<size_t>(element)];
        const auto length = static_cast<size_t>(name.getNumBytesAsUTF8());
        const auto place = find(sheet, element, list, name, length, PrefixNumbers::of(name));
        auto* log = findLog(sheet, element);

        if (place < list.size())
        {
            // Waiting entries must reach the values as they are now. If the caller changed the
            // property first, a value added later would also take transitions from rules that
            // ended before it was there.
            if (log != nullptr)
                catchUp(*log, list[place], place);

            // The reference points into the list's storage, so it holds only until a property is
            // next added to the same list.
            return list[place];
        }

        // Stores the index rather than an address, because the list moves its elements as it
        // grows. Indexes stay right since properties are only added at the end.
        places.emplace(Key{sheet, element, length, PrefixNumbers::of(name)}, list.size());
        list.emplace_back();
        list.back().name = name;

        // A new property starts at the present clock, so table entries from earlier rules do not
        // reach it. This also keeps the log's marks at one per property of the list.
        if (log != nullptr)
            log->appliedUpTo.push_back(clock);

        return list.back();
    }

    /** A rule's transition table, applied to the properties of the sheet
        with the rule's states; properties added later are not touched. */
    void applyTransitions(int sheet, StyleSheet& s, const PseudoStateList& states,
                          const std::map<juce::String, TransitionData>& table)
    {
        // The rule's state flags, split by the pseudo-element they belong to, since each element
        // has a property list and a log of its own.
        std::array<std::vector<int>, 3> flags;

        for (const auto& state : states)
            flags[static_cast<size_t>(state.element)].push_back(state.stateFlags);

        // The map runs in name order, not in the order written, and where two entries reach one
        // property the later wins. With "all" and "opacity" in one rule, opacity ends with its own
        // transition because "all" sorts first.
        for (const auto& [entryName, t] : table)
        {
            const auto& name = entryName; // a lambda may not take a structured binding
            // One tick per table entry, shared by all sheets, so a larger clock means a later
            // entry wherever two are compared.
            ++clock;
            // The logs hold pointers to the transition, while the table ends with its rule; hence
            // a copy that outlives it.
            const auto& held = keep(t);

            for (int element = 0; element < 3; ++element)
            {
                const auto& f = flags[(size_t)element];

                // None of the rule's selectors names this element, so its list is left alone.
                if (f.empty())
                    continue;

                ++steps;

                if (name == "all")
                {
                    // Only recorded, not written to the properties here, so the cost does not grow
                    // with the length of the list.
                    getLog(sheet, s, element).all.record(f, clock, held);
                    continue;
                }

                setNamesStarting(sheet, s, element, name, f, t);

                auto& log = getLog(sheet, s, element);
                const auto length = static_cast<size_t>(name.getNumBytesAsUTF8());
                // Filed under length and number, so that catchUp() can find the entry from the
                // start of a longer property name. The vector keeps apart different names that
                // happen to share both.
                auto& entries = log.named[{length, PrefixNumbers::of(name)}];
                auto entry = std::find_if(entries.begin(), entries.end(),
                                          [&name](const Log::Named& n) { return n.name == name; });

                if (entry == entries.end())
                    entry = entries.insert(entries.end(), {name, {}});

                // Replaces what an earlier rule recorded for the same name and state; states this
                // rule does not name keep their older entry.
                entry->applied.record(f, clock, held);
                // Tells catchUp() which prefix lengths are worth trying.
                log.namedLengths.insert(length);
            }
        }
    }

    /** Appends to the value of the mask of the property at the place of the
        element's list of the sheet. A value longer than "default" stays set
        whatever follows it, so what follows waits in one buffer to the end
        of the build: a juce::String copies itself on each append. */
    void append(int sheet, int element, size_t place, int mask, PropertyValue& value, const juce::String& text)
    {
        const AppendKey key{sheet, element, place, mask};

        // Once a buffer exists, later text has to go into it as well, or the pieces would end up
        // out of order.
        if (const auto found = appended.find(key); found != appended.end())
        {
            *found->second << text;
            return;
        }

        auto p = value.value.getCharPointer();

        // Looks at no more than eight characters, so the test costs the same however long the
        // value is.
        for (int i = 0; i < 8 && !p.isEmpty(); ++i)
            ++p;

        // The value has eight characters or fewer and may still be "default" (seven), so the
        // joining is left to appendToValue(). From nine characters on, the text goes to a buffer.
        if (p.isEmpty())
        {
            value.appendToValue(text);
            return;
        }

        auto& buffer = appended[key];
        buffer = std::make_unique<juce::MemoryOutputStream>();
        *buffer << text;
    }

    /** Forgets what waits for a value that is set anew. */
    void dropAppended(int sheet, int element, size_t place, int mask)
    {
        // Without this, finish() would add text meant for the old value to the end of the new one.
        if (!appended.empty())
            appended.erase({sheet, element, place, mask});
    }

    /** Gives every property what its log holds for it, and every value what waits for it. */
    void finish(const StyleSheet::List& made)
    {
        for (auto& [key, buffer] : appended)
        {
            const auto& [sheet, element, place, mask] = key;
            auto& values = made[sheet]->properties[static_cast<size_t>(element)][place].values;
            // The value is looked up again by its state, because values inserted since then may
            // have moved it. The property's place in the list has not changed.
            const auto v = std::lower_bound(values.begin(), values.end(), mask,
                                            [](const auto& value, int m) { return value.first < m; });

            if (v != values.end() && v->first == mask)
                v->second.appendToValue(buffer->toString());
        }

        // Emptied so that the same text cannot be appended a second time.
        appended.clear();

        for (auto& [key, log] : logs)
        {
            // Undoes logKey(): key 9 is sheet 2 (9 >> 2) and element 1 (9 & 3).
            auto& list = made[static_cast<int>(key >> 2)]->properties[key & 3];

            for (size_t i = 0; i < list.size(); ++i)
                catchUp(log, list[i], i);
        }
    }

    size_t& steps;

private:
    // One transition and when it was applied. Clock 0 with a null pointer means none yet, as the
    // first entry gets clock 1.
    struct Applied
    {
        std::int64_t clock = 0;
        const TransitionData* t = nullptr;
    };

    /** The latest entry for each state and for any. */
    struct Applications
    {
        void record(const std::vector<int>& flags, std::int64_t clock, const TransitionData& t)
        {
            for (const auto f : flags)
                byState[f] = {clock, &t};

            // Kept beside the states because a first value without text takes the latest entry
            // whatever its state. Its clock also tells at a glance whether anything here is newer
            // than a given time.
            any = {clock, &t};
        }

        std::unordered_map<int, Applied> byState;
        Applied any;
    };

    // What has been applied to one element's list of one sheet and still waits for the properties
    // it reaches.
    struct Log
    {
        struct Named
        {
            juce::String name;
            Applications applied;
        };

        struct NameKeyHash
        {
            size_t operator()(const std::pair<size_t, std::uint64_t>& k) const noexcept
            {
                return static_cast<size_t>(k.second ^ (k.first * 0x9E3779B97F4A7C15ull));
            }
        };

        /** The clock up to which each property took its entries. */
        std::vector<std::int64_t> appliedUpTo;
        // Entries written for "all", which reach the properties of the list whatever their names.
        Applications all;
        std::unordered_map<std::pair<size_t, std::uint64_t>, std::vector<Named>, NameKeyHash> named;
        // The distinct lengths of the logged names, in ascending order; catchUp() relies on that
        // order both to stop early and to compute its prefix numbers.
        std::set<size_t> namedLengths;
    };

    // Stands for a property name in one list without holding its text. Two names may share a key,
    // so a match still needs a comparison of the names.
    struct Key
    {
        int sheet;
        int element;
        size_t length;
        std::uint64_t number;

        bool operator==(const Key& other) const
        {
            return sheet == other.sheet && element == other.element && length == other.length && number == other.number;
        }
    };

    struct KeyHash
    {
        size_t operator()(const Key& k) const noexcept
        {
            return static_cast<size_t>(k.number ^ (static_cast<std::uint64_t>(k.sheet) * 0x9E3779B97F4A7C15ull) ^
                                       (k.length << 2) ^ static_cast<std::uint64_t>(k.element));
        }
    };

    /** The place of the name in the list, or the list's size. */
    size_t find(int sheet, int element, const std::vector<Property>& list, const juce::String& name, size_t length,
                std::uint64_t number) const
    {
        // The range holds the names with this length and number; the comparison below picks the
        // real one should several share them.
        const auto [first, last] = places.equal_range(Key{sheet, element, length, number});

        for (auto i = first; i != last; ++i)
            if (list[i->second].name == name)
                return i->second;

        return list.size();
    }

    /** The table's transitions are the table's own: they live to the end of the build. */
    const TransitionData& keep(const TransitionData& t)
    {
        // Each copy has its own allocation, so pointers to it stay valid while the vector grows.
        kept.push_back(std::make_unique<TransitionData>(t));
        return *kept.back();
    }

    static std::uint64_t logKey(int sheet, int element)
    {
        // The element takes the two lowest bits and the sheet number the rest: sheet 2 with
        // element 1 gives 9.
        return (static_cast<std::uint64_t>(sheet) << 2) | static_cast<std::uint64_t>(element);
    }

    // Null until a transition table first touches this list, which spares sheets without
    // transitions the extra work.
    Log* findLog(int sheet, int element)
    {
        const auto found = logs.find(logKey(sheet, element));
        return found != logs.end() ? &found->second : nullptr;
    }

    Log& getLog(int sheet, StyleSheet& s, int element)
    {
        const auto [log, isNew] = logs.try_emplace(logKey(sheet, element));

        // The properties already present start at clock 0. That misses nothing, since the list had
        // no log before and so no entry was waiting for it; get() adds a mark for each property
        // that comes later.
        if (isNew)
            log->second.appliedUpTo.assign(s.properties[static_cast<size_t>(element)].size(), 0);

        return log->second;
    }

    /** The properties whose names start the entry's name (or are it) take it at once. */
    void setNamesStarting(int sheet, StyleSheet& s, int element, const juce::String& name,
                          const std::vector<int>& flags, const TransitionData& t)
    {
        auto& list = s.properties[static_cast<size_t>(element)];
        PrefixNumbers prefixes(name);
        auto* log = findLog(sheet, element);

        // Tries each prefix of the entry's name, from the empty one to the whole name, so the cost
        // follows the length of the name and not the number of properties. "border-color" takes 13
        // lookups and finds both "border" and "border-color" if the sheet has them.
        for (size_t length = 0; length <= prefixes.getSize(); ++length)
        {
            ++steps;
            const auto number = prefixes.upTo(length);
            const auto [first, last] = places.equal_range(Key{sheet, element, length, number});

            for (auto i = first; i != last; ++i)
            {
                auto& property = list[i->second];

                // Passes over a name whose number agrees but whose bytes differ.
                if (!prefixes.startsWith(property.name, length))
                    continue;

                if (log != nullptr)
                {
                    // Older waiting entries go in first so that the new transition overwrites
                    // them. Left for later, they would replace it when the property next catches
                    // up.
                    catchUp(*log, property, i->second);
                    log->appliedUpTo[i->second] = clock;
                }

                for (const auto f : flags)
                {
                    const auto v = std::lower_bound(property.values.begin(), property.values.end(), f,
                                                    [](const auto& value, int state) { return value.first < state; });

                    // Only a value that exists for exactly this state takes the transition; no
                    // value is made for a state that has none.
                    if (v != property.values.end() && v->first == f)
                        v->second.transition = t;
                }

                // The first value has the lowest state. When it is not active it takes the
                // transition even if the rule's states do not include its own.
                if (!property.values.empty() && !property.values.front().second.isActive())
                    property.values.front().second.transition = t;
            }
        }
    }

    /** The property takes the latest of the log's entries since it last did. */
    void catchUp(Log& log, Property& property, size_t place)
    {
        const auto since = log.appliedUpTo[place];
        // Marked as up to date before the early return, so a property without values does not take
        // these entries once it gets some.
        log.appliedUpTo[place] = clock;

        if (since >= clock || property.values.empty())
            return;

        ++steps;
        std::vector<const Applications*> reaching;

        // A quick test on the latest entry of all: if even that is no newer, nothing recorded for
        // "all" is news to this property.
        if (log.all.any.clock > since)
            reaching.push_back(&log.all);

        // the entries whose names the property's name continues
        PrefixNumbers prefixes(property.name);

        for (const auto length : log.namedLengths)
        {
            // Lengths ascend, so the rest are too long as well. An entry of the same length is
            // left out because a property of that very name was already set by setNamesStarting().
            if (length >= prefixes.getSize())
                break;

            ++steps;
            // The property "border-color" finds an entry for "border" here, through the number of
            // its first six bytes.
            const auto found = log.named.find({length, prefixes.upTo(length)});

            if (found == log.named.end())
                continue;

            // Keeps an entry only if it is newer than the last visit and its name really starts
            // the property's name.
            for (const auto& n : found->second)
                if (n.applied.any.clock > since && prefixes.startsWith(n.name, length))
                    reaching.push_back(&n.applied);
        }

        if (reaching.empty())
            return;

        for (auto& [f, value] : property.values)
        {
            // Starting from the last visit means an entry already taken cannot win again, and the
            // null pointer shows that nothing newer was found.
            Applied latest{since, nullptr};

            for (const auto* a : reaching)
            {
                ++steps;

                // Of the entries that name this value's state, the one with the highest clock
                // wins, be it from "all" or from a name.
                if (const auto e = a->byState.find(f); e != a->byState.end() && e->second.clock > latest.clock)
                    latest = e->second;
            }

            if (latest.t != nullptr)
                value.transition = *latest.t;
        }

        // Comes after the loop on purpose: for an inactive first value the latest entry for any
        // state replaces the one chosen for its own state.
        auto& first = property.values.front().second;

        if (!first.isActive())
        {
            Applied latest{since, nullptr};

            for (const auto* a : reaching)
                if (a->any.clock > latest.clock)
                    latest = a->any;

            if (latest.t != nullptr)
                first.transition = *latest.t;
        }
    }

    using AppendKey = std::tuple<int, int, size_t, int>;

    // From a name's key to its index in the list. It allows several entries per key because
    // different names can have the same number.
    std::unordered_multimap<Key, size_t, KeyHash> places;
    // Text waiting to be added to a value, by sheet, element, place in the list and state.
    std::map<AppendKey, std::unique_ptr<juce::MemoryOutputStream>> appended;
    std::unordered_map<std::uint64_t, Log> logs;
    std::vector<std::unique_ptr<TransitionData>> kept;
    // Counts table entries over the whole build; a property's mark in a log is a reading of it.
    std::int64_t clock = 0;
};

/** The sheet a rule's declarations go into. */
struct Target
{
    StyleSheet& sheet;
    int number;
    PropertyIndex& properties;
};

// Stores one longhand value for each of the rule's states. Variables belong to the sheet as a
// whole and ignore states and "!important".
void addProperty(const Target& target, const PseudoStateList& states, PropertyType type, bool important,
                 const juce::String& name, const juce::String& text)
{
    auto& sheet = target.sheet;
    const auto typeNumber = static_cast<int>(type);

    if (type == PropertyType::Variable)
    {
        // found through an index however many a sheet declares
        if (sheet.variables == nullptr)
            sheet.variables = new IndexedObject();

        // Drops the leading "--", so "--gap" is stored as "gap". A bare "--" leaves nothing, and
        // as a juce::Identifier may not be empty, it is stored as "_".
        sheet.setPropertyVariable(juce::Identifier(name.substring(2).isEmpty() ? "_" : name.substring(2)), text);
        return;
    }

    const auto stored = isUnsetKeyword(text) ? juce::String("default") : text;

    for (const auto& state : states)
    {
        auto& property = target.properties.get(target.number, sheet, static_cast<int>(state.element), name);
        const auto f = state.stateFlags;

        // the values are kept in ascending order of their states, one per state
        auto entry = std::lower_bound(property.values.begin(), property.values.end(), f,
                                      [&target](const auto& v, int flags)
                                      {
                                          ++target.properties.steps;
                                          return v.first < flags;
                                      });

        if (entry == property.values.end() || entry->first != f)
        {
            // The place found by the search keeps the values sorted, which the other searches by
            // state depend on.
            property.values.emplace(entry, f, PropertyValue(typeNumber, stored, important));
            continue;
        }

        // A plain value does not replace an important one. Between two of equal weight the later
        // one goes on, as does an important one over a plain one.
        if (important < entry->second.important)
            continue;

        // The property's index, worked out from its address; this holds because get() returned an
        // element of this very list.
        const auto place = static_cast<size_t>(&property - target.sheet.properties[(size_t)state.element].data());

        // These two types collect their values instead of replacing them: "transform" with two
        // functions arrives as two calls, and the second joins the first. An unset word falls
        // through and starts the value anew.
        if (type == PropertyType::Transform || type == PropertyType::Shadow)
        {
            if (!isUnsetKeyword(text))
            {
                target.properties.append(target.number, static_cast<int>(state.element), place, f, entry->second, text);
                continue;
            }
        }

        // From here the old value is replaced, so text still waiting for it must go first.
        target.properties.dropAppended(target.number, static_cast<int>(state.element), place, f);

        if (isUnsetKeyword(text))
            entry->second = PropertyValue(typeNumber, "default", important);
        else
            entry->second = PropertyValue(typeNumber, text, important);
    }
}

/** One state per complex selector: the flags of its own parts combined. */
PseudoStateList getStates(const juce::Array<ComplexSelector::Ptr>& selectors)
{
    // Keeps the order in which the states first appear.
    PseudoStateList states;
    std::unordered_set<std::int64_t> seen;

    for (const auto& cs : selectors)
    {
        PseudoState s;

        for (const auto& item : cs->thisSelectors)
        {
            // Flags of several parts add up, while for the pseudo-element the last part that names
            // one decides.
            s.stateFlags |= item.state.stateFlags;

            if (item.state.element != PseudoElementType::None)
                s.element = item.state.element;
        }

        // Stored with the plain element, so both share one property list.
        if (s.element == PseudoElementType::All)
            s.element = PseudoElementType::None;

        // Flags and element packed into one number, to drop repeats: ".a:hover, .b:hover" gives
        // one state. With two, a transform would be appended twice to the same value.
        if (seen.insert(static_cast<std::int64_t>(s.stateFlags) * 4 + static_cast<int>(s.element)).second)
            states.push_back(s);
    }

    return states;
}

// Makes fresh selector objects, one per list and in the same order, so the first list gives the
// sheet's first selector. Both passes call it on the stored lists.
juce::Array<ComplexSelector::Ptr> makeSelectors(const std::vector<std::vector<ComplexSelector::Item>>& lists)
{
    juce::Array<ComplexSelector::Ptr> selectors;

    for (const auto& list : lists)
        selectors.add(new ComplexSelector(list));

    return selectors;
}

void setDefaultTransitions(StyleSheet& sheet, const PseudoStateList& states, const TransitionData& t)
{
    // Only selectors without a pseudo-class set the sheet's default for their element.
    for (const auto& s : states)
        if (s.stateFlags == 0)
            sheet.setDefaultTransition(static_cast<int>(s.element), t);
}

// Turns one written declaration into stored properties. Transitions are the exception: they are
// gathered in the rule's table and applied when the rule ends.
void buildDeclaration(const Target& target, const PseudoStateList& states, const Parser::RawDeclaration& d,
                      std::map<juce::String, TransitionData>& transitions)
{
    auto& sheet = target.sheet;
    const auto type = getPropertyType(d.name);
    // A copy, because "!important" is taken off the end and the stored rule must stay as parsed
    // for another build.
    auto values = d.values;
    bool important = false;

    // Recognised only as the last value; it is then removed so that the counts below see the real
    // values.
    if (!values.empty() && values.back() == "!important")
    {
        values.pop_back();
        important = true;
    }

    // Nothing but "!important" was given, so there is nothing to store.
    if (values.empty())
        return;

    const auto& name = d.name;
    const auto n = values.size();

    bool expand;

    // For layout names the name decides and not the number of values: "padding: 4px" becomes four
    // sides, while "padding-left: 4px" is stored as it is. The same goes for "border-radius"
    // against a single corner; other types expand from two values on.
    if (type == PropertyType::Layout)
        expand = !name.containsChar('-');
    else if (type == PropertyType::BorderRadius)
        expand = name == "border-radius";
    else
        expand = n >= 2;

    auto add = [&](const juce::String& propertyName, const juce::String& text, PropertyType t)
    { addProperty(target, states, t, important, propertyName, text); };

    if (expand)
    {
        auto v = [&values](size_t i) { return values[i]; };

        switch (type)
        {
        case PropertyType::Layout:
        {
            // the sides are stored in the order the shorthand names them
            std::vector<std::pair<const char*, juce::String>> sides;

            // With three values, "margin: 1px 2px 3px" gives top 1px, left and right 2px, bottom
            // 3px. Five or more values drop the declaration.
            if (n == 1)
                sides = {{"-top", v(0)}, {"-bottom", v(0)}, {"-left", v(0)}, {"-right", v(0)}};
            else if (n == 2)
                sides = {{"-top", v(0)}, {"-bottom", v(0)}, {"-left", v(1)}, {"-right", v(1)}};
            else if (n == 3)
                sides = {{"-top", v(0)}, {"-left", v(1)}, {"-right", v(1)}, {"-bottom", v(2)}};
            else if (n == 4)
                sides = {{"-top", v(0)}, {"-right", v(1)}, {"-bottom", v(2)}, {"-left", v(3)}};
            else
                return;

            for (const auto& [suffix, text] : sides)
                add(name + suffix, text, type);

            return;
        }
        case PropertyType::BorderRadius:
        {
            std::vector<std::pair<const char*, juce::String>> corners;

            // Two values go to opposite corners: "4px 8px" puts 4px at top left and bottom right,
            // and 8px at the other two.
            if (n == 1)
                corners = {{"border-top-left-radius", v(0)},
                           {"border-top-right-radius", v(0)},
                           {"border-bottom-left-radius", v(0)},
                           {"border-bottom-right-radius", v(0)}};
            else if (n == 2)
                corners = {{"border-top-left-radius", v(0)},
                           {"border-top-right-radius", v(1)},
                           {"border-bottom-left-radius", v(1)},
                           {"border-bottom-right-radius", v(0)}};
            else if (n == 4)
                corners = {{"border-top-left-radius", v(0)},
                           {"border-top-right-radius", v(1)},
                           {"border-bottom-right-radius", v(2)},
                           {"border-bottom-left-radius", v(3)}};
            else
                return;

            for (const auto& [corner, text] : corners)
                add(corner, text, type);

            return;
        }
        case PropertyType::Transform:
            // The functions are added one after another under the same name, and addProperty()
            // joins them in this order.
            for (const auto& value : values)
                add(name, value, type);

            return;
        case PropertyType::Border:
        case PropertyType::Background:
            for (const auto& value : values)
            {
                // The property name comes from the kind of value, not from its position: "border:
                // 1px solid red" gives border-width, border-style and border-color in whatever
                // order the three are written.
                const auto suffix = getSuffixForValue(type, name, value);
                add(name + suffix, normaliseValue(value, getValueType(value)), type);
            }

            return;
        case PropertyType::Shadow:
        {
            // A shadow that uses variables cannot be read yet, as their values are not known here.
            const auto usesVariables =
                std::any_of(values.begin(), values.end(),
                            [](const juce::String& v) { return v.startsWith("--") || v.startsWith("var(--"); });

            if (!usesVariables)
            {
                add(name, ShadowParser(values).toString(), type);
                return;
            }

            juce::MemoryOutputStream text;

            // The tokens are kept separate for later: "0 0 var(--b) red" becomes
            // "|0|0|var(--b)|red".
            for (const auto& value : values)
                text << "|" << value;

            add(name, text.toString(), type);
            return;
        }
        case PropertyType::Transition:
        {
            // The order is fixed as name, duration, timing, delay: "opacity 200ms ease 100ms" has
            // a duration of 0.2 and a delay of 0.1 seconds. The first two are there, since this
            // branch needs at least two values.
            TransitionData t;
            t.active = true;
            t.duration = timeText(v(1)).getDoubleValue();

            if (n >= 3)
                t.timing = getTimingFunction(v(2));

            if (n >= 4)
                t.delay = timeText(v(3)).getDoubleValue();

            if (v(0) == "all")
                setDefaultTransitions(sheet, states, t);

            // A second transition for the same name in the rule replaces the first.
            transitions[v(0)] = t;
            return;
        }
        case PropertyType::Variable:
        {
            // a variable keeps all its tokens, so it can stand for a whole shadow
            juce::StringArray joined;

            for (const auto& value : values)
                joined.add(value);

            add(name, joined.joinIntoString(" "), type);
            return;
        }
        case PropertyType::Positioning:
        case PropertyType::Other:
        default:
            // These types have no shorthand, so a declaration with two or more values stores
            // nothing.
            return;
        }
    }

    // Declarations that were not expanded store their first value, with the name completed where
    // the kind of value calls for it: "border: red" becomes border-color.
    const auto& a = values.front();
    const auto suffix = getSuffixForValue(type, name, a);

    // A gradient image is stored as the background colour, so the two share one property and the
    // later one replaces the earlier.
    if (name == "background-image" && a.startsWith("linear-gradient"))
        add("background-color", normaliseValue(a, getValueType(a)), type);
    else if (type == PropertyType::Transition)
    {
        // A lone value is taken as the duration for "all". A duration given by a variable is not
        // known yet and counts as 0.
        TransitionData t;
        t.active = true;
        t.duration = a.contains("var(--") ? 0.0 : timeText(a).getDoubleValue();
        setDefaultTransitions(sheet, states, t);
        transitions["all"] = t;
    }
    else
        add(name + suffix, normaliseValue(a, getValueType(a)), type);
}

} // namespace

/** Finds the sheet a rule joins: the first one made whose selectors are as
    many as the rule's and each one of the rule's (pseudo-classes aside).

    Each distinct selector gets a number, so a rule's list is a count and a
    set of numbers, and its answer depends on nothing else: each such key is
    answered once. A sheet that names no selector twice takes only its own
    key. One that names one twice also takes larger sets of its count; those
    sheets sit in a tree per count, their numbers in ascending order along
    its paths, and a rule's set walks only the branches it holds.
*/
class Parser::SheetFinder
{
public:
    /** One per rule looked up, and the steps along the trees. */
    size_t steps = 0;
    // Kept apart from the lookups because addRule() holds it against a limit; the work in the
    // trees depends on how the selector lists overlap.
    size_t treeSteps = 0;

    /** The number of the sheet the rule's selectors join; nextSheet when it
        joins none, which then counts as made. */
    int getSheet(const juce::Array<ComplexSelector::Ptr>& selectors, int nextSheet)
    {
        const auto count = selectors.size();
        std::vector<int> key;

        for (const auto& cs : selectors)
            key.push_back(numberOf(*cs));

        // Sorted and without repeats, so ".a, .b" and ".b, .a" share a key. The trees also need
        // the numbers in ascending order.
        std::sort(key.begin(), key.end());
        key.erase(std::unique(key.begin(), key.end()), key.end());
        const auto numDistinct = static_cast<int>(key.size());
        // The written count, repeats included, tells ".a, .b" from ".a, .b, .a": both have the
        // same two numbers, but counts of 2 and 3.
        key.push_back(count);

        ++steps;

        if (const auto known = answers.find(key); known != answers.end())
            return known->second;

        const std::vector<int> set(key.begin(), key.begin() + numDistinct);
        auto tree = trees.find(count);
        // A sheet made for ".a, .a" has count 2 and the one number of ".a", so a later ".a, .b"
        // joins it: same count, and the sheet's set is part of the rule's.
        int sheet = tree != trees.end() ? tree->second.findFirstSubset(set, treeSteps) : INT_MAX;

        if (sheet == INT_MAX)
        {
            sheet = nextSheet;

            // A sheet without repeats has as many numbers as its count, so a rule of that count
            // containing them all has the very same key. The stored answers cover that case, and
            // the tree is not needed.
            if (numDistinct < count)
                trees[count].add(set, sheet);
        }

        // An answer stays right once given: sheets made later have higher numbers, and the first
        // one made is what counts.
        answers.emplace(std::move(key), sheet);
        return sheet;
    }

private:
    /** Sheets of one count that name a selector twice, by their sets. */
    class Tree
    {
    public:
        // Node 0 is the root; it stands for the empty set and has no number.
        Tree() : nodes(1) {}

        void add(const std::vector<int>& set, int sheet)
        {
            int node = 0;

            for (const auto number : set)
            {
                const auto edge = edges.find(edgeKey(node, number));

                // Shares the path of an earlier set. Its nodes need no update, because sheets are
                // added in ascending order and the lowest number below them is already lower.
                if (edge != edges.end())
                {
                    node = edge->second;
                    continue;
                }

                // Nodes refer to each other by index, as their addresses change when the vector
                // grows.
                const auto child = static_cast<int>(nodes.size());
                nodes.push_back({});
                nodes.back().number = number;
                nodes.back().firstSheet = sheet;
                nodes.back().nextSibling = nodes[(size_t)node].firstChild;
                nodes[(size_t)node].firstChild = child;
                nodes[(size_t)node].numChildren++;
                edges.emplace(edgeKey(node, number), child);
                node = child;
            }

            nodes[(size_t)node].sheet = sheet;
            // The root is there before the first sheet, so unlike the other nodes it does not get
            // its lowest number when made.
            nodes[0].firstSheet = std::min(nodes[0].firstSheet, sheet);
        }

        /** The lowest sheet number whose set is part of the sorted set, or INT_MAX. */
        int findFirstSubset(const std::vector<int>& set, size_t& steps) const
        {
            int best = INT_MAX;
            const auto size = static_cast<int>(set.size());

            // (node, place in the set after the node's number)
            std::vector<std::pair<int, int>> pending{{0, 0}};

            while (!pending.empty())
            {
                // The walk goes depth first. For the set 1, 2, 3 and a stored set 1, 3 it takes
                // the branch 1, then finds 3 among the numbers after it, and passes over the 2.
                const auto [index, place] = pending.back();
                pending.pop_back();
                const auto& node = nodes[(size_t)index];
                ++steps;

                // Nothing at or below this node can beat the best sheet found so far.
                if (node.firstSheet >= best)
                    continue;

                if (node.sheet >= 0)
                    best = std::min(best, node.sheet);

                // the fewer of the node's children and the set's numbers left
                if (node.numChildren <= size - place)
                {
                    for (auto c = node.firstChild; c >= 0; c = nodes[(size_t)c].nextSibling)
                    {
                        ++steps;
                        const auto& child = nodes[(size_t)c];
                        const auto found = std::lower_bound(set.begin() + place, set.end(), child.number);

                        // Numbers rise along a path, so the search below this child can start just
                        // after the number found.
                        if (child.firstSheet < best && found != set.end() && *found == child.number)
                            pending.push_back({c, static_cast<int>(found - set.begin()) + 1});
                    }
                }
                else
                {
                    for (int i = place; i < size; ++i)
                    {
                        ++steps;
                        const auto edge = edges.find(edgeKey(index, set[(size_t)i]));

                        if (edge != edges.end() && nodes[(size_t)edge->second].firstSheet < best)
                            pending.push_back({edge->second, i + 1});
                    }
                }
            }

            return best;
        }

    private:
        struct Node
        {
            int number = -1;
            /** The sheet whose set ends here, or -1. */
            int sheet = -1;
            /** The lowest sheet number at or below the node. */
            int firstSheet = INT_MAX;
            // Counted so that the walk can weigh the children against the numbers left without
            // going through them.
            int numChildren = 0;
            int firstChild = -1;
            int nextSibling = -1;
        };

        static std::uint64_t edgeKey(int node, int number)
        {
            // The node takes the upper half and the number the lower one. The casts to 32 unsigned
            // bits keep a sign from spilling over into the other half.
            return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(node)) << 32) |
                   static_cast<std::uint32_t>(number);
        }

        std::vector<Node> nodes;
        // From a node and a number to the child, for the walk that starts from the set's numbers.
        std::unordered_map<std::uint64_t, int> edges;
    };

    struct KeyHash
    {
        size_t operator()(const std::vector<int>& key) const noexcept
        {
            // Hashes the integers as plain bytes; int has no padding, so equal keys give equal
            // bytes.
            return std::hash<std::string_view>()(
                std::string_view(reinterpret_cast<const char*>(key.data()), key.size() * sizeof(int)));
        }
    };

    /** Selectors equal as ComplexSelector compares them have one number. */
    int numberOf(const ComplexSelector& cs)
    {
        // The selector written out as text, to serve as a map key. Pseudo-class flags are left
        // out, so ".a" and ".a:hover" get one number and their rules can share a sheet under
        // different states; the pseudo-element does count.
        std::string text;

        auto write = [&text](const std::vector<ComplexSelector::Item>& items)
        {
            for (const auto& item : items)
            {
                const auto* name = item.selector.name.toRawUTF8();
                const auto length = std::strlen(name);
                text += static_cast<char>('A' + static_cast<int>(item.selector.type));
                text += static_cast<char>('0' + static_cast<int>(item.state.element));
                // The length in front of the name, as in "3:box", shows where it ends, so two
                // different lists of parts cannot run together into the same text.
                text += std::to_string(length);
                text += ':';
                text.append(name, length);
            }
        };

        write(cs.parentSelectors);
        text += '|';
        write(cs.thisSelectors);

        // A new text gets the next free number, counted from 0; for a known one the insertion does
        // nothing and the old number is returned.
        return numbers.emplace(std::move(text), static_cast<int>(numbers.size())).first->second;
    }

    std::unordered_map<std::string, int> numbers;
    std::unordered_map<std::vector<int>, int, KeyHash> answers;
    std::unordered_map<int, Tree> trees;
};

// The tests run from the top and the first match decides, so their order matters: a name starting
// with "border" is settled before the test for "-shadow". Positioning names must match in full,
// most others by how they start.
PropertyType getPropertyType(const juce::String& name)
{
    if (name.startsWith("--") || name.startsWith("var(--"))
        return PropertyType::Variable;

    if (name == "transform")
        return PropertyType::Transform;

    if (name.startsWith("border"))
        return name.endsWith("radius") ? PropertyType::BorderRadius : PropertyType::Border;

    if (name.startsWith("padding"))
        return PropertyType::Layout;

    static const juce::StringArray positioning = {"x",         "y",          "left",    "right",     "top",
                                                  "bottom",    "width",      "height",  "min-width", "min-height",
                                                  "max-width", "max-height", "opacity", "gap"};

    if (positioning.contains(name))
        return PropertyType::Positioning;

    if (name.startsWith("margin") || name.startsWith("layout"))
        return PropertyType::Layout;

    if (name.startsWith("background"))
        return PropertyType::Background;

    if (name.startsWith("transition"))
        return PropertyType::Transition;

    if (name.endsWith("-shadow"))
        return PropertyType::Shadow;

    if (name.startsWith("font") || name.startsWith("letter") || name.startsWith("line"))
        return PropertyType::Font;

    return PropertyType::Other;
}

// Colour functions are tested before sizes, or "hsl(0, 50%, 50%)" would count as a size for its
// percent signs. A unit is tested before the leading digit, so "12px" is a size and "12" a number.
ValueType getValueType(const juce::String& token)
{
    if (token.startsWith("var(--"))
        return ValueType::Variable;

    if (token.startsWith("#") || token.startsWith("rgba(") || token.startsWith("hsl(") || token.startsWith("rgb(") ||
        token.startsWith("color-mix("))
        return ValueType::Colour;

    if (token.endsWith("px") || token.containsChar('%') || token.endsWith("em"))
        return ValueType::Size;

    if (ColourParser::getNamedColour(token).first)
        return ValueType::Colour;

    if (token.startsWith("linear-gradient"))
        return ValueType::Gradient;

    if (juce::CharacterFunctions::isDigit(token[0]))
        return ValueType::Number;

    return ValueType::Undefined;
}

juce::String normaliseValue(const juce::String& token, ValueType type)
{
    // The value is unknown until the variable is resolved, so the text stays as written, even
    // inside a colour function.
    if (token.contains("var(--"))
        return token;

    if (type == ValueType::Colour)
        return ColourParser::toStoredForm(token.startsWith("color-mix") ? parseColourValue({}, {}, token).first
                                                                        : ColourParser::getColour(token));

    if (type == ValueType::Time)
        return timeText(token);

    return token;
}

// Gives what is missing from the property name for this kind of value. "border-top" with "1px"
// yields "-width", "background" with "red" yields "-color", and "border-color" with "red" yields
// nothing because the name already ends so.
juce::String getSuffixForValue(PropertyType type, const juce::String& name, const juce::String& value)
{
    const auto valueType = getValueType(value);

    auto suffixUnlessPresent = [&name](const char* suffix)
    { return name.endsWith(suffix) ? juce::String() : juce::String(suffix); };

    if (valueType != ValueType::Gradient)
    {
        // "hsl(0, 50%, 50%)" and "color-mix(in srgb, red 30%, blue)" are colours, not sizes
        if (valueType != ValueType::Colour && (value.contains("px") || value.contains("em") || value.containsChar('%')))
            return type == PropertyType::Border ? suffixUnlessPresent("-width") : juce::String();

        if (value == "solid" || value == "dotted" || value == "outset" || value == "dashed")
            return suffixUnlessPresent("-style");

        if (valueType != ValueType::Colour)
            return {};

        // A colour completes the name only for borders and plain "background"; "color: red" keeps
        // its name.
        if (type != PropertyType::Border && name != "background")
            return {};
    }

    return suffixUnlessPresent("-color");
}

// The read positions point into the parser's own copy of the text, which therefore must not change
// while the parser is in use.
Parser::Parser(const juce::String& text)
    : code(text), ptr(code.getCharPointer()), end(ptr.findTerminatingNull()), lastKeywordStart(ptr),
      database(KeywordDataBase::getShared()), locationCache{code.getCharPointer(), 1, 1},
      sheetFinder(std::make_unique<SheetFinder>())
{
}

Parser::~Parser() = default;

// Records a fully read rule and gives it its sheet number, which the second pass relies on.
void Parser::addRule(RawRule rule, const juce::Array<ComplexSelector::Ptr>& selectors)
{
    // each at-rule keeps its own sheet, so two imports stay two
    const auto isAtRule = selectors.size() == 1 && selectors.getReference(0)->thisSelectors.size() == 1 &&
                          selectors.getReference(0)->thisSelectors[0].selector.type == SelectorType::AtRule;

    auto sheet = numSheets;

    if (!isAtRule && !selectors.isEmpty())
    {
        sheet = sheetFinder->getSheet(selectors, numSheets);

        // Checked after each lookup, so a text with many overlapping lists fails during parsing
        // instead of running on.
        if (sheetFinder->treeSteps > MaxSelectorListSteps)
            throwError("Too many selector lists to compare: lists that name a selector twice take longer ones");
    }

    // Equal to the next free number means that the rule starts a new sheet.
    if (sheet == numSheets)
        ++numSheets;

    // Goes along with the rules, one number per rule at the same index.
    sheetOfRule.push_back(sheet);
    rules.push_back(std::move(rule));
}

// A token type given to expected() needs a name here, or the message ends without one.
juce::String Parser::getTokenName(TokenType t)
{
    switch (t)
    {
    case TokenType::EndOfFile:
        return "EOF";
    case TokenType::OpenBracket:
        return "{";
    case TokenType::CloseBracket:
        return "}";
    case TokenType::Keyword:
        return "css keyword";
    case TokenType::Colon:
        return ":";
    case TokenType::Semicolon:
        return ";";
    case TokenType::OpenParen:
        return "(";
    case TokenType::CloseParen:
        return ")";
    case TokenType::Value:
        return "value";
    default:
        return {};
    }
}

void Parser::skipWhitespaceAndComments()
{
    // Whitespace and comments can alternate, so both are tried again until neither is found.
    while (ptr != end)
    {
        if (ptr.isWhitespace())
        {
            ++ptr;
            continue;
        }

        if (*ptr == '/' && ptr + 1 != end && *(ptr + 1) == '*')
        {
            ptr += 2;

            while (ptr != end && !(*ptr == '*' && ptr + 1 != end && *(ptr + 1) == '/'))
                ++ptr;

            // At the end of the text the comment was not closed: the rest is taken as a comment
            // and no error is raised.
            if (ptr != end)
                ptr += 2;

            continue;
        }

        break;
    }
}

// Tries to read one token and moves past it on success. Leading whitespace and comments are
// skipped either way. Keyword and Value put their text in currentToken, so callers copy it before
// they match another.
bool Parser::match(TokenType t)
{
    skipWhitespaceAndComments();

    if (atEnd())
        return t == TokenType::EndOfFile;

    const auto c = *ptr;

    auto single = [this, c](juce::juce_wchar expected)
    {
        if (c != expected)
            return false;

        ++ptr;
        return true;
    };

    switch (t)
    {
    case TokenType::EndOfFile:
        return single(0);
    case TokenType::OpenBracket:
        return single('{');
    case TokenType::CloseBracket:
        return single('}');
    case TokenType::At:
        return single('@');
    case TokenType::Dot:
        return single('.');
    case TokenType::Hash:
        return single('#');
    case TokenType::Colon:
        return single(':');
    case TokenType::Comma:
        return single(',');
    case TokenType::Semicolon:
        return single(';');
    case TokenType::OpenParen:
        return single('(');
    case TokenType::CloseParen:
        return single(')');
    case TokenType::Asterisk:
        return single('*');
    case TokenType::Quote:
        if (!isQuote(c))
            return false;

        ++ptr;
        return true;
    case TokenType::Keyword:
    {
        // Noted for the position in warnings, even if no keyword follows.
        lastKeywordStart = ptr;

        while (ptr != end && isKeywordChar(*ptr))
            ++ptr;

        currentToken = juce::String(lastKeywordStart, ptr);
        return currentToken.isNotEmpty();
    }
    case TokenType::Value:
    {
        // the token's pieces are gathered in one buffer: a juce::String
        // copies itself on each append
        juce::MemoryOutputStream token;
        // Set after a closing quote with no semicolon behind it; the next character is then taken
        // without the tests for a space, a semicolon or a quote.
        bool afterQuote = false;

        auto append = [&token](juce::String::CharPointerType from, juce::String::CharPointerType to)
        { token.write(from.getAddress(), static_cast<size_t>(to.getAddress() - from.getAddress())); };

        while (ptr != end)
        {
            if (!afterQuote && (*ptr == ' ' || *ptr == ';'))
                break;

            if (!afterQuote && isQuote(*ptr))
            {
                // Up to the same kind of quote everything belongs to the value, including spaces,
                // semicolons and braces. The quotes themselves are dropped.
                const auto quote = ptr.getAndAdvance();
                const auto runStart = ptr;

                while (ptr != end && *ptr != quote)
                    ++ptr;

                const bool emptyRun = ptr == runStart;
                append(runStart, ptr);

                if (ptr != end)
                    ++ptr;

                if (ptr != end && *ptr == ';')
                {
                    currentToken = token.toUTF8();
                    // An empty pair of quotes is a valid value, although the token has no text.
                    // Spaces inside the quotes are kept here, unlike at the other exit, which
                    // trims.
                    return emptyRun || currentToken.isNotEmpty();
                }

                afterQuote = true;
                continue;
            }

            afterQuote = false;
            skipWhitespaceAndComments();

            if (ptr == end)
                break;

            // Reached when a declaration is not closed: the last one in a block needs its
            // semicolon too.
            if (*ptr == '}')
                throwError("Expected ;");

            const auto start = ptr;

            // A bracketed part is taken whole, with its spaces and inner brackets, and ends the
            // value: "rgba(0, 0, 0, 0.5)" is one token.
            if (*ptr == '(')
            {
                int depth = 0;

                while (ptr != end)
                {
                    const auto ch = ptr.getAndAdvance();

                    // The bracket closes when the depth is back at 0; if it never does, the value
                    // runs to the end of the text.
                    if (ch == '(')
                        depth++;
                    else if (ch == ')' && --depth == 0)
                        break;
                }

                append(start, ptr);
                break;
            }

            ++ptr;
            append(start, ptr);
        }

        currentToken = token.toUTF8().trim();
        return currentToken.isNotEmpty();
    }
    default:
        return false;
    }
}

juce::String Parser::getLocation(juce::String::CharPointerType p) const
{
    // positions only move forward while parsing, so the scan goes on from the last one
    if (p.getAddress() < locationCache.position.getAddress())
        locationCache = {code.getCharPointer(), 1, 1};

    auto& cache = locationCache;

    for (; cache.position != p && cache.position != end; ++cache.position)
    {
        if (*cache.position == '\n')
        {
            cache.line++;
            cache.column = 1;
        }
        else
            cache.column++;
    }

    return "Line " + juce::String(cache.line) + ", column " + juce::String(cache.column) + ": ";
}

// Throws a juce::Result, which parse() catches and returns, so this may be called only beneath it.
// The position is the current one, after any whitespace a failed match has skipped.
void Parser::throwError(const juce::String& message) const
{
    throw juce::Result::fail(getLocation(ptr) + message);
}

void Parser::expected(TokenType t) const
{
    throwError("Expected token: " + getTokenName(t));
}

// An unknown word is no error and parsing goes on. The position is that of the last keyword, so
// the check has to come before the next one is matched.
void Parser::checkKeyword(const juce::String& name, KeywordType type)
{
    if (!database->contains(type, name))
        warnings.add(getLocation(lastKeywordStart) + "unsupported " + KeywordDataBase::getKeywordName(type) + ": " +
                     name);
}

// Reads any number of pseudo-classes and pseudo-elements after a selector part. The flags of
// ":hover:active" are combined, while "::before" and "::after" set the element; without a colon
// the state stays empty.
PseudoState Parser::parsePseudoState()
{
    PseudoState state;

    while (match(TokenType::Colon))
    {
        if (match(TokenType::Colon))
        {
            if (!match(TokenType::Keyword))
                expected(TokenType::Keyword);

            checkKeyword(currentToken, KeywordType::PseudoClass);

            if (currentToken == "before")
                state.element = PseudoElementType::Before;
            else if (currentToken == "after")
                state.element = PseudoElementType::After;
        }
        else
        {
            if (!match(TokenType::Keyword))
                expected(TokenType::Keyword);

            checkKeyword(currentToken, KeywordType::PseudoClass);
            state.stateFlags |= getPseudoClassFlags(":" + currentToken);
        }

        skipWhitespaceAndComments();
    }

    return state;
}

std::vector<std::vector<ComplexSelector::Item>> Parser::parseSelectorList()
{
    std::vector<std::vector<ComplexSelector::Item>> lists;
    std::vector<ComplexSelector::Item> current;

    skipWhitespaceAndComments();

    while (!atEnd() && *ptr != '{')
    {
        if (match(TokenType::Comma))
        {
            // A comma with nothing before it does not make an empty list.
            if (!current.empty())
            {
                lists.push_back(std::move(current));
                current = {};
            }

            skipWhitespaceAndComments();
            continue;
        }

        Selector s;
        bool atRule = false;

        if (match(TokenType::Asterisk))
            s = Selector(SelectorType::All, "*");
        else if (match(TokenType::At))
        {
            if (!match(TokenType::Keyword))
                expected(TokenType::Keyword);

            s = Selector(SelectorType::AtRule, currentToken);
            atRule = true;
        }
        else if (match(TokenType::Colon))
        {
            if (!match(TokenType::Colon))
                expected(TokenType::Colon);

            if (!match(TokenType::Keyword))
                expected(TokenType::Keyword);

            // A pseudo-element with no selector in front is kept as a class whose name includes
            // the two colons.
            s = Selector(SelectorType::Class, "::" + currentToken);
        }
        else if (match(TokenType::Dot))
        {
            if (!match(TokenType::Keyword))
                expected(TokenType::Keyword);

            s = Selector(SelectorType::Class, currentToken);
        }
        else if (match(TokenType::Hash))
        {
            if (!match(TokenType::Keyword))
                expected(TokenType::Keyword);

            s = Selector(SelectorType::ID, currentToken);
        }
        else
        {
            if (!match(TokenType::Keyword))
                expected(TokenType::Keyword);

            // "element(name)" is a form of its own; other bare words are type names and are
            // checked against the vocabulary.
            if (currentToken == "element")
            {
                if (!match(TokenType::OpenParen))
                    expected(TokenType::OpenParen);

                if (!match(TokenType::Keyword))
                    expected(TokenType::Keyword);

                s = Selector(SelectorType::Element, currentToken);

                if (!match(TokenType::CloseParen))
                    expected(TokenType::CloseParen);
            }
            else
            {
                checkKeyword(currentToken, KeywordType::Type);
                s = Selector(SelectorType::Type, currentToken);
            }
        }

        // Must be read before the pseudo state is parsed, because matching a colon skips the
        // whitespace.
        const auto whitespaceFollows = !atEnd() && ptr.isWhitespace();
        current.emplace_back(s, parsePseudoState());

        // What comes after an at-rule's name is not a selector; parse() reads it, as with the path
        // after "@import".
        if (atRule)
            break;

        if (whitespaceFollows)
            current.emplace_back(Selector(SelectorType::Descendant, " "));

        skipWhitespaceAndComments();
    }

    // Added even when empty, so the result has at least one list and parse() may look at the
    // first.
    lists.push_back(std::move(current));
    return lists;
}

juce::Result Parser::parse()
{
    try
    {
        while (!atEnd())
        {
            RawRule rule;
            rule.selectorLists = parseSelectorList();
            const auto selectors = makeSelectors(rule.selectorLists);

            if (!match(TokenType::OpenBracket))
            {
                const auto& first = rule.selectorLists.front();
                const auto firstText = first.empty() ? juce::String() : first.front().selector.toString();

                // Only "@import" may do without a block; for anything else the missing brace is an
                // error.
                if (firstText != "@import")
                    expected(TokenType::OpenBracket);

                if (!match(TokenType::Value))
                    expected(TokenType::Value);

                // The imported path is kept as a declaration named "src", so that the rule is
                // stored like the others.
                rule.declarations.push_back({"src", {currentToken}});

                if (!match(TokenType::Semicolon))
                    expected(TokenType::Semicolon);

                addRule(std::move(rule), selectors);
                // Moves past trailing whitespace so that the loop sees the end of the text instead
                // of starting another rule; a normal block does the same.
                skipWhitespaceAndComments();
                continue;
            }

            // Distinct states, because the declarations are stored once for each of them.
            const auto numStates = getStates(selectors).size();

            while (match(TokenType::Keyword))
            {
                RawDeclaration d;
                d.name = currentToken;
                checkKeyword(d.name, KeywordType::Property);

                // Counts distinct names over the whole text; declaring a known name again does not
                // bring the limit closer.
                if (getPropertyType(d.name) == PropertyType::Variable && variableNames.insert(d.name).second &&
                    variableNames.size() > MaxVariableNames)
                    throwError("Too many variable names: a sheet may declare " +
                               juce::String(static_cast<juce::int64>(MaxVariableNames)));

                if (!match(TokenType::Colon))
                    expected(TokenType::Colon);

                // A declaration needs at least one value. If the text ends before the semicolon,
                // the loop stops and the missing brace is reported below.
                do
                {
                    if (!match(TokenType::Value))
                        expected(TokenType::Value);

                    d.values.push_back(currentToken);
                } while (!match(TokenType::Semicolon) && !atEnd());

                // Estimates what building will store, with one extra per declaration: three values
                // under two states add 2 * (3 + 1) = 8. The check comes before anything is built,
                // as a short text with many states can ask for far more than its length.
                numStoredValues += numStates * (d.values.size() + 1);

                if (numStoredValues > MaxStoredValues)
                    throwError("Too many values: the declarations times the states of their selectors pass " +
                               juce::String(static_cast<juce::int64>(MaxStoredValues)));

                rule.declarations.push_back(std::move(d));
                skipWhitespaceAndComments();
            }

            if (!match(TokenType::CloseBracket))
                expected(TokenType::CloseBracket);

            skipWhitespaceAndComments();
            addRule(std::move(rule), selectors);
        }

        match(TokenType::EndOfFile);
        return juce::Result::ok();
    }
    catch (juce::Result& r)
    {
        // Rules read before the error stay stored.
        return r;
    }
}

// Builds new sheets from the stored rules on each call and leaves those rules as they are.
StyleSheet::Collection Parser::getCSSValues() const
{
    StyleSheet::List result;
    // Holds each sheet once, at the index that is its number, while the result is added to once
    // per rule.
    StyleSheet::List made;
    // Starts from the parser's own lookups; the property index then goes on counting in the same
    // variable.
    numSearchSteps = sheetFinder->steps + sheetFinder->treeSteps;
    PropertyIndex properties(numSearchSteps);

    for (size_t i = 0; i < rules.size(); ++i)
    {
        const auto& rule = rules[i];
        const auto selectors = makeSelectors(rule.selectorLists);
        const auto states = getStates(selectors);
        const auto number = sheetOfRule[i];

        // Numbers were given out in this same rule order, so a sheet's first rule comes exactly
        // when its number equals the count made so far.
        if (number == made.size())
        {
            auto* sheet = made.add(new StyleSheet(selectors.getFirst()));

            for (int s = 1; s < selectors.size(); s++)
                sheet->selectors.add(selectors[s]);
        }

        auto* sheet = made[number].get();
        // Belongs to one rule, so its transitions apply with that rule's states only.
        std::map<juce::String, TransitionData> transitions;
        const Target target{*sheet, number, properties};

        for (const auto& d : rule.declarations)
            buildDeclaration(target, states, d, transitions);

        // Done after the rule's declarations, so a transition also reaches properties written
        // below it in the same block.
        properties.applyTransitions(number, *sheet, states, transitions);
        result.add(sheet);
    }

    // Has to come after the last rule: until then long appended values and waiting transitions are
    // not yet in the sheets.
    properties.finish(made);
    return StyleSheet::Collection(result);
}

} // namespace simple_css
} // namespace runa
