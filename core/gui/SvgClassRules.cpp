#include "core/gui/SvgClassRules.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace runa
{

namespace svg_class_rules_cpp
{
using Text = std::u32string;

Text decode(const juce::String& s)
{
    Text t;

    for (auto p = s.getCharPointer(); !p.isEmpty();)
        t.push_back(static_cast<char32_t>(p.getAndAdvance()));

    return t;
}

juce::String encode(const Text& t, size_t begin, size_t end)
{
    const auto part = t.substr(begin, end - begin);
    return juce::String(juce::CharPointer_UTF32(reinterpret_cast<const juce::juce_wchar*>(part.c_str())));
}

// the toolkit's own character classes, so that the rules read as its reader reads them
bool isBlank(char32_t c)
{
    return juce::CharacterFunctions::isWhitespace(static_cast<juce::juce_wchar>(c));
}

char32_t upper(char32_t c)
{
    return static_cast<char32_t>(juce::CharacterFunctions::toUpperCase(static_cast<juce::juce_wchar>(c)));
}

bool isIdentifierChar(char32_t c)
{
    return juce::CharacterFunctions::isLetter(static_cast<juce::juce_wchar>(c)) || c == '-';
}

Text upperOf(const Text& t, size_t begin, size_t end)
{
    Text u;
    u.reserve(end - begin);

    for (auto i = begin; i < end; ++i)
        u.push_back(upper(t[i]));

    return u;
}

/** The style properties the toolkit's reader asks for, with the default it
    passes: a rule of the class that lacks a property with a default gives
    the default. "fill-opacity" is asked for without one by shapes and with
    "1" by texts. */
struct Lookup
{
    const char* name;
    const char* fallback;
};

constexpr Lookup lookups[] = {
    {"display", ""},         {"fill-rule", ""},      {"fill-opacity", ""},   {"fill-opacity", "1"},
    {"opacity", ""},         {"stroke", ""},         {"stroke-opacity", ""}, {"stroke-dasharray", ""},
    {"clip-path", ""},       {"stop-opacity", "1"},  {"fill", ""},           {"stroke-width", "1"},
    {"stroke-linejoin", ""}, {"stroke-linecap", ""}, {"text-anchor", ""},    {"font-family", ""},
    {"font-style", ""},      {"font-weight", ""},    {"font-size", "15"},    {"stop-color", ""}};

constexpr size_t numLookups = sizeof(lookups) / sizeof(lookups[0]);
constexpr size_t shapeFillOpacity = 2, textFillOpacity = 3;

using Values = std::array<juce::String, numLookups>;

/** A property's value in a rule's text (begin to end) as the reader takes
    it: the first mention of the name as a word, the text from the next ':'
    to the next ';' (or the rule's end, at most 0x7ffff characters into it),
    trimmed; the default when there is no mention or no ':' after it. */
Values ruleValues(const Text& t, size_t begin, size_t end, bool withFallbacks = true)
{
    Values values;
    std::array<bool, numLookups> found{};
    std::array<Text, numLookups> names;

    for (size_t j = 0; j < numLookups; ++j)
        names[j] = decode(lookups[j].name);

    for (auto i = begin; i < end; ++i)
    {
        if (i > begin && isIdentifierChar(t[i - 1]))
            continue;

        for (size_t j = 0; j < numLookups; ++j)
        {
            const auto& name = names[j];
            const auto n = name.size();

            if (found[j] || t[i] != name[0] || i + n > end || t.compare(i, n, name) != 0 ||
                (i + n < end && isIdentifierChar(t[i + n])))
                continue;

            found[j] = true;
            auto colon = i;

            while (colon < end && t[colon] != ':')
                ++colon;

            if (colon >= end)
            {
                values[j] = withFallbacks ? lookups[j].fallback : "";
                continue;
            }

            auto stop = colon;

            while (stop < end && t[stop] != ';')
                ++stop;

            if (stop >= end)
                stop = std::min(end, begin + 0x7ffff);

            values[j] = colon + 1 < stop ? encode(t, colon + 1, stop).trim() : juce::String();
        }
    }

    for (size_t j = 0; j < numLookups; ++j)
        if (!found[j])
            values[j] = withFallbacks ? lookups[j].fallback : "";

    return values;
}

bool isStyleElement(const juce::XmlElement& e)
{
    return e.getTagNameWithoutNamespace().equalsIgnoreCase("style");
}

/** The elements the reader draws, whose parse reads style properties. */
bool isDrawn(const juce::XmlElement& e)
{
    static const juce::StringArray drawn{"path", "rect", "circle", "ellipse", "line",  "polyline", "polygon",
                                         "use",  "g",    "svg",    "text",    "image", "switch",   "a"};
    return drawn.contains(e.getTagNameWithoutNamespace());
}

bool isText(const juce::XmlElement& e)
{
    return e.hasTagName("text") || e.hasTagNameIgnoringNamespace("tspan");
}

struct Node
{
    const juce::XmlElement* element;
    int parent;
};

/** The elements in document order (a parent before its children), or none
    when they nest deeper than the reader's limit. */
std::vector<Node> allElements(const juce::XmlElement& root, int maxDepth)
{
    std::vector<Node> all;
    std::vector<std::pair<Node, int>> pending{{{&root, -1}, 0}};

    while (!pending.empty())
    {
        const auto [node, depth] = pending.back();
        pending.pop_back();

        if (depth > maxDepth)
            return {};

        const auto index = static_cast<int>(all.size());
        all.push_back(node);
        const auto before = pending.size();

        for (auto* c : node.element->getChildIterator())
            if (!c->isTextElement())
                pending.push_back({{c, index}, depth + 1});

        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(before), pending.end());
    }

    return all;
}

/** The style elements the reader reads into the rules before any element
    it draws, in order, or false when it may read one later or elsewhere:
    each child "style" of the root and the first "style" of each child
    "defs", all before the root's first drawn child; a "style" element
    elsewhere is read where it lies. */
bool readFirst(const juce::XmlElement& root, const std::vector<Node>& all, std::vector<const juce::XmlElement*>& read)
{
    std::vector<const juce::XmlElement*> passedBy;
    bool drawnBefore = false;

    for (auto* c : root.getChildIterator())
    {
        if (c->isTextElement())
            continue;

        const juce::XmlElement* style = nullptr;
        const auto tag = c->getTagNameWithoutNamespace();

        if (tag == "style")
            style = c;
        else if (tag == "defs")
            style = c->getChildByName("style");

        if (style != nullptr)
        {
            if (drawnBefore)
                return false;

            read.push_back(style);
        }

        drawnBefore = drawnBefore || isDrawn(*c);

        // other "style" elements here are passed by
        if (isStyleElement(*c) && c != style)
            passedBy.push_back(c);

        if (tag == "defs")
            for (auto* s : c->getChildIterator())
                if (isStyleElement(*s) && s != style)
                    passedBy.push_back(s);
    }

    for (const auto& node : all)
        if (isStyleElement(*node.element) && std::find(read.begin(), read.end(), node.element) == read.end() &&
            std::find(passedBy.begin(), passedBy.end(), node.element) == passedBy.end())
            return false;

    return true;
}

/** Whether the toolkit's own reading of the rules stays within the bound:
    each property read of each classed element on an element's way to the
    root searches the whole rules text, which each "style" element read
    makes longer, and the text of a rule again from its start for each
    mention of the property's name in it. */
SvgClassRules::Outcome boundedAsWritten(const std::vector<Node>& all)
{
    double numStyles = 0.0, chainSum = 0.0;
    std::vector<double> chains(all.size(), 0.0);
    std::string rules;

    for (size_t i = 0; i < all.size(); ++i)
    {
        const auto& e = *all[i].element;

        if (isStyleElement(e))
        {
            // a clip path's content is read again for each element it clips
            for (auto p = all[i].parent; p >= 0; p = all[static_cast<size_t>(p)].parent)
                if (all[static_cast<size_t>(p)].element->getTagNameWithoutNamespace().equalsIgnoreCase("clipPath"))
                    return SvgClassRules::Outcome::refused;

            rules += e.getAllSubText().toStdString() + "\n";
            numStyles += 1.0;
        }

        const bool classed = e.hasAttribute("class") && e.getStringAttribute("style").isEmpty();
        chains[i] = (all[i].parent >= 0 ? chains[static_cast<size_t>(all[i].parent)] : 0.0) + (classed ? 1.0 : 0.0);
        chainSum += chains[i];
    }

    double searches = 0.0;

    for (const auto& l : lookups)
    {
        searches += 1.0;

        for (auto at = rules.find(l.name); at != std::string::npos; at = rules.find(l.name, at + 1))
            searches += 1.0;
    }

    const auto length = static_cast<double>(rules.size());
    const auto steps = (chainSum * searches + numStyles) * length;
    return steps <= SvgClassRules::maxToolkitSteps ? SvgClassRules::Outcome::asWritten
                                                   : SvgClassRules::Outcome::refused;
}

/** The rules text and the positions the reader's search meets in it. */
class Rules
{
public:
    explicit Rules(Text text) : t(std::move(text)), n(t.size())
    {
        nextStop.assign(n + 1, n);
        nextOpen.assign(n + 1, n);
        nextClose.assign(n + 1, n);

        for (auto i = n; i-- > 0;)
        {
            nextStop[i] = t[i] == '{' || t[i] == ',' ? i : nextStop[i + 1];
            nextOpen[i] = t[i] == '{' ? i : nextOpen[i + 1];
            nextClose[i] = t[i] == '}' ? i : nextClose[i + 1];
        }

        // where the blanks before each '{' or ',' begin
        blankStart.assign(n + 1, n);

        for (size_t i = 0, run = 0; i < n; ++i)
        {
            if (t[i] == '{' || t[i] == ',')
                blankStart[i] = run;

            run = isBlank(t[i]) ? run : i + 1;
        }
    }

    /** Indexes each '.' by the text between it and the blanks before the
        next '{' or ',' (in capitals) when that text is at most maxLength
        long; false when that costs more than the budget. */
    bool indexClassMentions(size_t maxLength, double& steps, double budget)
    {
        for (size_t p = 0; p < n; ++p)
        {
            if (t[p] != '.')
                continue;

            const auto q = nextStop[p + 1];

            if (q == n)
                continue;

            const auto w = blankStart[q];

            if (w < p + 1 || w - p - 1 > maxLength)
                continue;

            steps += static_cast<double>(w - p);

            if (steps > budget)
                return false;

            mentions[upperOf(t, p + 1, w)].push_back(p);
        }

        return true;
    }

    /** The rules of a class as the reader takes them, first to last: a '.'
        followed by the class (ignoring case), blanks and a '{' or ',', the
        rule running from the next '{' to the next '}', the next search
        starting after it. The class is its text before its trailing blanks
        (in capitals) and those blanks. */
    std::vector<size_t> rulesOf(const Text& core, const Text& tail, double& steps) const
    {
        std::vector<size_t> opens;
        const auto it = mentions.find(core);

        if (it == mentions.end())
            return opens;

        size_t start = 0;
        steps += static_cast<double>(it->second.size());

        for (const auto p : it->second)
        {
            if (p < start)
                continue;

            const auto q = nextStop[p + 1];
            const auto w = blankStart[q];

            if (w + tail.size() > q || !std::equal(tail.begin(), tail.end(), t.begin() + static_cast<std::ptrdiff_t>(w),
                                                   [](char32_t a, char32_t b) { return upper(a) == upper(b); }))
                continue;

            const auto open = t[q] == '{' ? q : nextOpen[q];

            if (open == n || nextClose[open] == n)
                break;

            opens.push_back(open);
            start = nextClose[open] + 1;
        }

        return opens;
    }

    /** The property values of the rule opening at open, read once. */
    const Values& valuesOf(size_t open, double& steps, double budget, bool& overBudget)
    {
        if (const auto it = ruleCache.find(open); it != ruleCache.end())
            return it->second;

        const auto close = nextClose[open];
        steps += static_cast<double>(close - open);
        overBudget = overBudget || steps > budget;
        return ruleCache.emplace(open, ruleValues(t, open + 1, close)).first->second;
    }

    size_t size() const noexcept { return n; }

private:
    Text t;
    size_t n;
    std::vector<size_t> nextStop, nextOpen, nextClose, blankStart;
    std::unordered_map<Text, std::vector<size_t>> mentions;
    std::unordered_map<size_t, Values> ruleCache;
};

/** What the rules give an element of the class: each property's value from
    its first rule that has one (empty where none has). */
struct ClassValues
{
    Values values;
    bool overBudget = false;
};

/** The class rules the reader reads first become attributes of the
    copies of the elements they style (the copies in the order of all);
    asWritten when the reader may read rules later or elsewhere, or a class
    reaches past a rule's start; refused when resolving them would cost
    more than a bound of the rules' length. */
SvgClassRules::Outcome resolveClasses(const juce::XmlElement& svg, const std::vector<Node>& all,
                                      const std::vector<juce::XmlElement*>& copies)
{
    std::vector<const juce::XmlElement*> read;

    if (!readFirst(svg, all, read))
        return SvgClassRules::Outcome::asWritten;

    // the reader puts each text it reads before the ones read earlier
    Text text;

    for (auto* s : read)
        text = decode(s->getAllSubText()) + U"\n" + text;

    Rules rules(std::move(text));

    // the classes of the elements whose class the reader asks: those without a style of their own
    struct Classed
    {
        size_t node;
        Text core, tail;
    };

    std::vector<Classed> classed;
    size_t longestCore = 0;

    for (size_t i = 0; i < all.size(); ++i)
    {
        const auto& e = *all[i].element;

        if (!e.hasAttribute("class") || e.getStringAttribute("style").isNotEmpty())
            continue;

        auto c = decode(e.getStringAttribute("class"));
        auto coreEnd = c.size();

        while (coreEnd > 0 && isBlank(c[coreEnd - 1]))
            --coreEnd;

        // a class naming a '{' or ',' reaches past the rule's start
        if (std::any_of(c.begin(), c.end(), [](char32_t ch) { return ch == '{' || ch == ','; }))
            return SvgClassRules::Outcome::asWritten;

        classed.push_back({i, upperOf(c, 0, coreEnd), c.substr(coreEnd)});
        longestCore = std::max(longestCore, coreEnd);
    }

    double steps = 0.0;
    const auto budget = 32.0 * static_cast<double>(rules.size()) + 1.0e6;

    if (!rules.indexClassMentions(longestCore, steps, budget))
        return SvgClassRules::Outcome::refused;

    // each class read once
    std::unordered_map<Text, ClassValues> byClass;
    std::vector<const Values*> classValues(all.size(), nullptr);

    for (const auto& c : classed)
    {
        auto key = c.core;
        key.push_back(0);
        key += c.tail;
        auto it = byClass.find(key);

        if (it == byClass.end())
        {
            ClassValues v;

            for (const auto open : rules.rulesOf(c.core, c.tail, steps))
            {
                const auto& ruleValues = rules.valuesOf(open, steps, budget, v.overBudget);

                for (size_t j = 0; j < numLookups; ++j)
                    if (v.values[j].isEmpty())
                        v.values[j] = ruleValues[j];

                if (v.overBudget)
                    break;
            }

            it = byClass.emplace(std::move(key), std::move(v)).first;
        }

        if (it->second.overBudget || steps > budget)
            return SvgClassRules::Outcome::refused;

        classValues[c.node] = &it->second.values;
        const auto& values = it->second.values;
        auto* e = copies[c.node];

        // a text's "fill-opacity" is set on the text itself below
        for (size_t j = 0; j < numLookups; ++j)
            if (j != textFillOpacity && values[j].isNotEmpty() && !e->hasAttribute(lookups[j].name))
                e->setAttribute(lookups[j].name, values[j]);
    }

    // A text asks for "fill-opacity" with the default "1", shapes without
    // one, so a rule without it ends a text's way up but not a shape's: each
    // text gets what its own way up in the original gives.
    const auto fillOpacity = decode("fill-opacity");

    for (size_t i = 0; i < all.size(); ++i)
    {
        if (!isText(*all[i].element) || all[i].element->hasAttribute("fill-opacity"))
            continue;

        juce::String value = "1";

        for (auto k = static_cast<int>(i); k >= 0; k = all[static_cast<size_t>(k)].parent)
        {
            const auto& e = *all[static_cast<size_t>(k)].element;

            if (e.hasAttribute("fill-opacity"))
            {
                value = e.getStringAttribute("fill-opacity");
                break;
            }

            if (const auto style = e.getStringAttribute("style"); style.isNotEmpty())
            {
                const auto list = decode(style);

                if (const auto v = ruleValues(list, 0, list.size())[shapeFillOpacity]; v.isNotEmpty())
                {
                    value = v;
                    break;
                }
            }
            else if (const auto* v = classValues[static_cast<size_t>(k)];
                     v != nullptr && (*v)[textFillOpacity].isNotEmpty())
            {
                value = (*v)[textFillOpacity];
                break;
            }
        }

        copies[i]->setAttribute("fill-opacity", value);
    }

    return SvgClassRules::Outcome::resolved;
}

} // namespace svg_class_rules_cpp

SvgClassRules::Outcome SvgClassRules::resolve(const juce::XmlElement& svg, std::unique_ptr<juce::XmlElement>& resolved)
{
    using namespace svg_class_rules_cpp;

    constexpr int maxDepth = 256;
    const auto all = allElements(svg, maxDepth);

    if (all.empty())
        return Outcome::refused;

    bool anyClass = false, anyStyleElement = false, anyStyle = false;

    for (const auto& node : all)
    {
        anyClass = anyClass || node.element->hasAttribute("class");
        anyStyleElement = anyStyleElement || isStyleElement(*node.element);
        anyStyle = anyStyle || node.element->getStringAttribute("style").isNotEmpty();
    }

    if (!anyClass && !anyStyleElement && !anyStyle)
        return Outcome::none;

    resolved = std::make_unique<juce::XmlElement>(svg);

    // the copy's elements in the same order as the original's
    std::vector<juce::XmlElement*> copies;
    {
        std::vector<juce::XmlElement*> pending{resolved.get()};

        while (!pending.empty())
        {
            auto* e = pending.back();
            pending.pop_back();
            copies.push_back(e);
            const auto before = pending.size();

            for (auto* c : e->getChildIterator())
                if (!c->isTextElement())
                    pending.push_back(c);

            std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(before), pending.end());
        }
    }

    auto outcome = anyClass ? resolveClasses(svg, all, copies) : Outcome::resolved;

    if (outcome == Outcome::asWritten)
        outcome = boundedAsWritten(all);

    if (outcome == Outcome::refused)
    {
        resolved = nullptr;
        return outcome;
    }

    // An element's own style becomes its attributes: the reader searches the
    // style's text for each property it reads, and again from the start for
    // each mention of the property's name. Its class goes with it, since the
    // reader asks no class of an element with a style.
    for (size_t i = 0; i < all.size(); ++i)
    {
        const auto style = all[i].element->getStringAttribute("style");

        if (style.isEmpty())
            continue;

        const auto list = decode(style);
        const auto values = ruleValues(list, 0, list.size(), false);
        auto* e = copies[i];

        for (size_t j = 0; j < numLookups; ++j)
            if (j != textFillOpacity && values[j].isNotEmpty() && !e->hasAttribute(lookups[j].name))
                e->setAttribute(lookups[j].name, values[j]);

        e->removeAttribute("style");
        e->removeAttribute("class");
    }

    // what the rules gave is now the elements' own, unless the toolkit reads them
    if (outcome == Outcome::resolved)
    {
        for (auto* e : copies)
        {
            e->removeAttribute("class");

            if (isStyleElement(*e))
                e->setTagName("metadata");
        }
    }

    return outcome;
}

} // namespace runa
