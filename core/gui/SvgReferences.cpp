#include "core/gui/SvgReferences.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace runa
{

namespace svg_references_cpp
{

struct Node
{
    juce::XmlElement* element;
    int parent;
};

std::vector<Node> allElements(juce::XmlElement& root)
{
    std::vector<Node> all;
    std::vector<Node> pending{{&root, -1}};

    while (!pending.empty())
    {
        const auto node = pending.back();
        pending.pop_back();
        const auto index = static_cast<int>(all.size());
        all.push_back(node);
        const auto before = pending.size();

        for (auto* c : node.element->getChildIterator())
            if (!c->isTextElement())
                pending.push_back({c, index});

        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(before), pending.end());
    }

    return all;
}

/** The id a reference names, as the reader reads it ("url(" ... "#id" ... ")"). */
juce::String urlOf(const juce::String& value)
{
    if (!value.startsWithIgnoreCase("url"))
        return {};

    return value.fromFirstOccurrenceOf("#", false, false).upToLastOccurrenceOf(")", false, false).trim();
}

bool isShape(const juce::XmlElement& e)
{
    static const juce::StringArray shapes{"path", "rect", "circle", "ellipse", "line", "polyline", "polygon", "use"};
    return shapes.contains(e.getTagNameWithoutNamespace());
}

bool isGradient(const juce::XmlElement& e)
{
    return e.hasTagNameIgnoringNamespace("linearGradient") || e.hasTagNameIgnoringNamespace("radialGradient");
}

/** Elements whose parse asks for a clip path: those the reader draws. */
bool isDrawn(const juce::XmlElement& e)
{
    static const juce::StringArray drawn{"g", "svg", "text", "image", "switch", "a"};
    return isShape(e) || drawn.contains(e.getTagNameWithoutNamespace());
}

int numStops(const juce::XmlElement* e)
{
    int n = 0;

    if (e != nullptr)
        for (auto* s : e->getChildWithTagNameIterator("stop"))
            n += s != nullptr ? 1 : 0;

    return n;
}

} // namespace svg_references_cpp

void SvgReferences::inheritProperties(juce::XmlElement& svg)
{
    using namespace svg_references_cpp;

    // The style properties the reader reads, with the default it passes. A
    // text reads "fill-opacity" with "1", a shape without one, which it draws
    // as "1": so "1" it is.
    const struct
    {
        const char* name;
        const char* fallback;
    } properties[] = {{"display", ""},        {"fill-rule", ""},      {"fill-opacity", "1"},    {"opacity", ""},
                      {"stroke", ""},         {"stroke-opacity", ""}, {"stroke-dasharray", ""}, {"clip-path", ""},
                      {"stop-opacity", "1"},  {"fill", ""},           {"stroke-width", "1"},    {"stroke-linejoin", ""},
                      {"stroke-linecap", ""}, {"text-anchor", ""},    {"font-family", ""},      {"font-style", ""},
                      {"font-weight", ""},    {"font-size", "15"},    {"stop-color", ""}};

    const auto all = allElements(svg);
    std::vector<int> from(all.size());

    for (const auto& p : properties)
    {
        for (size_t i = 0; i < all.size(); ++i)
        {
            auto* e = all[i].element;
            from[i] = e->hasAttribute(p.name) ? static_cast<int>(i)
                      : all[i].parent >= 0    ? from[static_cast<size_t>(all[i].parent)]
                                              : -1;

            if (from[i] == static_cast<int>(i))
                continue;

            e->setAttribute(p.name, from[i] >= 0 ? all[static_cast<size_t>(from[i])].element->getStringAttribute(p.name)
                                                 : juce::String(p.fallback));
        }
    }
}

bool SvgReferences::prepare(juce::XmlElement& svg, bool rulesAsWritten)
{
    using namespace svg_references_cpp;

    // In a deep document each element holds what its parents give it, so the
    // reader's search for a property stops at the element (a class the
    // toolkit reads itself would come before a parent's value). A shallow one
    // is searched faster along its few levels than along the attributes.
    {
        const auto nodes = allElements(svg);
        std::vector<double> depth(nodes.size(), 0.0);
        double levels = 0.0;

        for (size_t i = 1; i < nodes.size(); ++i)
            levels += depth[i] = depth[static_cast<size_t>(nodes[i].parent)] + 1.0;

        if (!rulesAsWritten && levels > deepDocumentLevels * static_cast<double>(nodes.size()))
            inheritProperties(svg);
    }

    const auto all = allElements(svg);
    const auto n = all.size();

    // the first element of each id in the order of the reader's walk, which
    // starts below the root and passes "defs" elements by
    std::unordered_map<juce::String, size_t> firstOf;

    for (size_t i = 1; i < n; ++i)
        if (auto* e = all[i].element; !e->hasTagName("defs") && e->hasAttribute("id"))
            firstOf.emplace(e->getStringAttribute("id"), i);

    const auto target = [&](const juce::String& id) -> long
    {
        const auto it = firstOf.find(id);
        return it != firstOf.end() ? static_cast<long>(it->second) : -1L;
    };

    // where each element's fill, stroke and clip path comes from: itself or a parent
    const char* properties[] = {"fill", "stroke", "clip-path"};
    std::vector<std::array<int, 3>> source(n);
    bool anyReference = false;

    for (size_t i = 0; i < n; ++i)
    {
        for (size_t k = 0; k < 3; ++k)
        {
            const bool own = all[i].element->hasAttribute(properties[k]);
            source[i][k] = own                  ? static_cast<int>(i)
                           : all[i].parent >= 0 ? source[static_cast<size_t>(all[i].parent)][k]
                                                : -1;
            anyReference =
                anyReference || (own && urlOf(all[i].element->getStringAttribute(properties[k])).isNotEmpty());
        }
    }

    if (!anyReference && !rulesAsWritten)
        return true;

    // A stop's colour and opacity as its own place gives them, which its copy
    // in front keeps as values: the first on its way up that has the
    // property, else the reader's default.
    const auto ownValue = [&](size_t i, const char* name, const juce::String& fallback, bool& known) -> juce::String
    {
        for (auto k = static_cast<long>(i); k >= 0; k = all[static_cast<size_t>(k)].parent)
        {
            const auto* e = all[static_cast<size_t>(k)].element;

            if (e->hasAttribute(name))
                return e->getStringAttribute(name);

            // a class the toolkit reads itself may give it
            known = known && !(rulesAsWritten && e->hasAttribute("class"));
        }

        return fallback;
    };

    std::unordered_map<const juce::XmlElement*, size_t> places;

    for (size_t i = 0; i < n; ++i)
        places.emplace(all[i].element, i);

    // the gradients the fills and strokes name, and the elements whose stops they take
    std::vector<size_t> moved;
    std::unordered_set<size_t> movedSet, unmovable;
    std::unordered_map<size_t, double> copyPlaces;
    double walkToNextCopy = 1.0;

    const auto move = [&](size_t i)
    {
        if (movedSet.count(i) > 0 || unmovable.count(i) > 0)
            return;

        bool known = true;

        for (auto* s : all[i].element->getChildWithTagNameIterator("stop"))
        {
            const auto place = places.at(s);
            ownValue(place, "stop-opacity", "1", known);
            known = known && ownValue(place, "stop-color", {}, known) != "inherit";
        }

        if (!known)
        {
            unmovable.insert(i);
            return;
        }

        // the reader's walk to a copy passes the copies before it and their stops
        copyPlaces[i] = walkToNextCopy;
        walkToNextCopy += 1.0 + static_cast<double>(numStops(all[i].element));
        movedSet.insert(i);
        moved.push_back(i);
    };

    const auto walkTo = [&](long i)
    {
        const auto it = copyPlaces.find(static_cast<size_t>(i));
        return it != copyPlaces.end() ? it->second : static_cast<double>(i);
    };

    double steps = 0.0;

    for (size_t i = 0; i < n; ++i)
    {
        const auto& e = *all[i].element;

        for (size_t k = 0; k < 3; ++k)
        {
            const auto from = source[i][k];

            if (from < 0 || (k < 2 && !isShape(e)) || (k == 2 && !isDrawn(e)))
                continue;

            const auto id = urlOf(all[static_cast<size_t>(from)].element->getStringAttribute(properties[k]));

            if (id.isEmpty())
                continue;

            const auto t = target(id);
            const auto* found = t >= 0 ? all[static_cast<size_t>(t)].element : nullptr;
            const bool used =
                found != nullptr && (k < 2 ? isGradient(*found) : found->hasTagNameIgnoringNamespace("clipPath"));

            if (!used)
            {
                // the reader draws a reference it cannot use as one that is no reference
                all[static_cast<size_t>(from)].element->setAttribute(properties[k], "x");
                continue;
            }

            if (k == 2)
            {
                steps += static_cast<double>(t);
                continue;
            }

            move(static_cast<size_t>(t));
            const auto linked = found->getStringAttribute("xlink:href");
            const auto l = linked.startsWithChar('#') ? target(linked.substring(1)) : -1L;

            if (l >= 0)
                move(static_cast<size_t>(l));

            const auto own = static_cast<double>(numStops(found));
            const auto inherited = static_cast<double>(l >= 0 ? numStops(all[static_cast<size_t>(l)].element) : 0);
            const auto stops = own + inherited;
            steps += stops * stops + walkTo(t) + (l >= 0 ? walkTo(l) : 0.0);
        }

        // class rules the toolkit reads itself may name any element
        if (rulesAsWritten && e.hasAttribute("class") && isDrawn(e))
            steps += 3.0 * static_cast<double>(n);

        if (steps > maxLookupSteps)
            return false;
    }

    // the copies go in front, in groups of as many as a group may hold
    constexpr size_t perGroup = 1000;
    std::vector<juce::XmlElement*> groups;

    for (size_t m = 0; m < moved.size(); ++m)
    {
        if (m % perGroup == 0)
        {
            groups.push_back(new juce::XmlElement("defs"));
            svg.insertChildElement(groups.back(), static_cast<int>(groups.size()) - 1);
        }

        const auto& original = *all[moved[m]].element;
        auto* copy = groups.back()->createNewChildElement(original.getTagName());

        for (int a = 0; a < original.getNumAttributes(); ++a)
            copy->setAttribute(original.getAttributeName(a), original.getAttributeValue(a));

        for (auto* s : original.getChildWithTagNameIterator("stop"))
        {
            auto* stop = copy->createNewChildElement(s->getTagName());

            for (int a = 0; a < s->getNumAttributes(); ++a)
                stop->setAttribute(s->getAttributeName(a), s->getAttributeValue(a));

            bool known = true;
            const auto place = places.at(s);
            stop->setAttribute("stop-color", ownValue(place, "stop-color", {}, known));
            stop->setAttribute("stop-opacity", ownValue(place, "stop-opacity", "1", known));
        }
    }

    return true;
}

} // namespace runa
