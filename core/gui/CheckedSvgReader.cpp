#include "core/gui/CheckedSvgReader.h"

#include "core/gui/CheckedImageReader.h"
#include "core/gui/SvgClassRules.h"
#include "core/gui/SvgReferences.h"
#include "core/util/XmlNestingCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace runa
{

namespace checked_svg_reader_cpp
{

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool startsNumber(const std::string& s, size_t i)
{
    const auto at = [&](size_t k) { return k < s.size() ? s[k] : '\0'; };
    const auto c = at(i);

    if (isAsciiDigit(c))
        return true;

    if (c == '.')
        return isAsciiDigit(at(i + 1));

    if (c == '+' || c == '-')
        return isAsciiDigit(at(i + 1)) || (at(i + 1) == '.' && isAsciiDigit(at(i + 2)));

    return false;
}

/** Calls f (magnitude, isPercent) for each number of an attribute value, scaled by a unit that follows it. Names
    and colours ("#1e9999") are skipped, except in path data, whose letters are commands. */
template <typename F>
void forEachNumber(const std::string& s, bool isPathData, F&& f)
{
    size_t i = 0;

    while (i < s.size())
    {
        const auto c = s[i];

        if (!isPathData && (isAsciiLetter(c) || c == '_' || c == '#'))
        {
            for (++i; i < s.size() && (isAsciiLetter(s[i]) || isAsciiDigit(s[i]) || s[i] == '_' || s[i] == '-'); ++i)
            {
            }

            continue;
        }

        if (!startsNumber(s, i))
        {
            ++i;
            continue;
        }

        char* end = nullptr;
        auto value = std::fabs(std::strtod(s.c_str() + i, &end));
        auto next = static_cast<size_t>(end - s.c_str());

        if (next <= i)
            next = i + 1;

        const auto unit = s.substr(next, 2);
        bool percent = false;

        if (unit == "in")
            value *= 96.0;
        else if (unit == "cm")
            value *= 96.0 / 2.54;
        else if (unit == "mm")
            value *= 96.0 / 25.4;
        else if (unit == "pc")
            value *= 15.0;
        else if (!unit.empty() && unit[0] == '%')
            percent = true;

        f(std::isfinite(value) ? value : HUGE_VAL, percent);
        i = next;
    }
}

std::string asciiOf(const juce::String& s)
{
    return s.toStdString();
}

/** The numbers of a transform list as the toolkit reads them: six per function, missing ones zero. */
juce::AffineTransform parseTransform(juce::String t)
{
    juce::AffineTransform result;

    while (t.isNotEmpty())
    {
        juce::StringArray tokens;
        tokens.addTokens(t.fromFirstOccurrenceOf("(", false, false).upToFirstOccurrenceOf(")", false, false), ", ", "");
        tokens.removeEmptyStrings(true);

        float n[6];

        for (int i = 0; i < 6; ++i)
        {
            const auto v = tokens[i].getFloatValue();
            n[i] = std::isfinite(v) ? v : 0.0f;
        }

        juce::AffineTransform step;
        const auto tangent = [](float degrees) { return std::tan(juce::degreesToRadians(degrees)); };

        if (t.startsWithIgnoreCase("matrix"))
            step = juce::AffineTransform(n[0], n[2], n[4], n[1], n[3], n[5]);
        else if (t.startsWithIgnoreCase("translate"))
            step = juce::AffineTransform::translation(n[0], n[1]);
        else if (t.startsWithIgnoreCase("scale"))
            step = juce::AffineTransform::scale(n[0], n[tokens.size() > 1 ? 1 : 0]);
        else if (t.startsWithIgnoreCase("rotate"))
            step = juce::AffineTransform::rotation(juce::degreesToRadians(n[0]), n[1], n[2]);
        else if (t.startsWithIgnoreCase("skewX"))
            step = juce::AffineTransform::shear(tangent(n[0]), 0.0f);
        else if (t.startsWithIgnoreCase("skewY"))
            step = juce::AffineTransform::shear(0.0f, tangent(n[0]));

        result = step.followedBy(result);
        t = t.fromFirstOccurrenceOf(")", false, false).trimStart();
    }

    return result;
}

juce::String linkedId(const juce::XmlElement& e)
{
    const auto link = e.getStringAttribute("xlink:href");
    return link.startsWithChar('#') ? link.substring(1) : juce::String();
}

/** The elements of the document in document order (a parent before its children). */
std::vector<const juce::XmlElement*> allElements(const juce::XmlElement& root)
{
    std::vector<const juce::XmlElement*> all;
    std::vector<const juce::XmlElement*> pending{&root};

    while (!pending.empty())
    {
        const auto* e = pending.back();
        pending.pop_back();
        all.push_back(e);

        // children pushed last first, so they come out in document order: the
        // toolkit's id lookup takes the first element in that order
        const auto before = pending.size();

        for (auto* c : e->getChildIterator())
            if (c->isTextElement() == false)
                pending.push_back(c);

        std::reverse(pending.begin() + (std::ptrdiff_t)before, pending.end());
    }

    return all;
}

/** A link the toolkit follows: its shapes take "use" without a namespace, its texts and pictures any case. */
bool isUse(const juce::XmlElement& e)
{
    return e.getTagNameWithoutNamespace() == "use" || e.getTagName().equalsIgnoreCase("use");
}

/** The elements a link can name, as the toolkit looks ids up: below the document element, the first in document
    order, "defs" passed over. */
std::map<juce::String, const juce::XmlElement*> linkTargets(const std::vector<const juce::XmlElement*>& all)
{
    std::map<juce::String, const juce::XmlElement*> ids;

    for (const auto* e : all)
    {
        const auto id = e->getStringAttribute("id");

        if (e != all.front() && id.isNotEmpty() && ids.find(id) == ids.end() && !e->hasTagName("defs"))
            ids[id] = e;
    }

    return ids;
}

/** The longest chain of "use" links (0 without links), or -1 for a cycle, a chain longer than maxChain or more
    than maxUses links. The toolkit follows them by recursion and searches the whole document for each. */
int longestLinkChain(const std::vector<const juce::XmlElement*>& all,
                     const std::map<juce::String, const juce::XmlElement*>& ids, int maxUses, int maxChain)
{
    std::vector<const juce::XmlElement*> uses;

    for (const auto* e : all)
    {
        if (isUse(*e))
        {
            uses.push_back(e);

            if ((int)uses.size() > maxUses)
                return -1;
        }
    }

    int longest = 0;

    for (const auto* u : uses)
    {
        const auto* e = u;
        int steps = 0;

        for (; e != nullptr && isUse(*e); ++steps)
        {
            if (steps > maxChain)
                return -1;

            const auto it = ids.find(linkedId(*e));
            e = it != ids.end() ? it->second : nullptr;
        }

        longest = std::max(longest, steps);
    }

    return longest;
}

/** The element at the end of a link chain whose ends are known (no cycle), or null. */
const juce::XmlElement* finalLinkTarget(const juce::XmlElement& use,
                                        const std::map<juce::String, const juce::XmlElement*>& ids)
{
    const auto* e = &use;

    while (e != nullptr && isUse(*e))
    {
        const auto it = ids.find(linkedId(*e));
        e = it != ids.end() ? it->second : nullptr;
    }

    return e;
}

/** The numbers of an attribute that are lengths or coordinates (names, links and transforms left out). */
template <typename F>
void forEachCoordinate(const juce::XmlElement& e, int attribute, F&& f)
{
    const auto name = e.getAttributeName(attribute);

    if (name == "id" || name == "class" || name.endsWith("href") || name == "transform")
        return;

    forEachNumber(asciiOf(e.getAttributeValue(attribute)), name == "d" || name == "points", f);
}

/** How far a transform can move a point: the growth of its linear part and its shift. */
void addTransform(const juce::AffineTransform& t, double& gain, double& shift)
{
    const auto growth = std::max(std::fabs((double)t.mat00) + std::fabs((double)t.mat01),
                                 std::fabs((double)t.mat10) + std::fabs((double)t.mat11));
    gain *= std::max(1.0, growth);
    shift += std::fabs((double)t.mat02) + std::fabs((double)t.mat12);
}

double firstNumber(const juce::String& text, double percentOf, double fallback)
{
    double found = -1.0;
    bool percent = false;

    forEachNumber(asciiOf(text), false,
                  [&](double v, bool p)
                  {
                      if (found < 0.0)
                          found = v, percent = p;
                  });

    return found < 0.0 ? fallback : percent ? found * 0.01 * percentOf : found;
}

/** The largest coordinate of an element's attributes, a percentage taken of the reference. */
double largestCoordinate(const juce::XmlElement& e, double reference)
{
    double largest = 0.0;

    for (int i = 0; i < e.getNumAttributes(); ++i)
        forEachCoordinate(
            e, i, [&](double v, bool percent) { largest = std::max(largest, percent ? v * 0.01 * reference : v); });

    return largest;
}

/** Where the number at s ends as the toolkit's SVG reader reads numbers (s itself when none starts there); with
    units, the letters after it belong to it. */
juce::String::CharPointerType endOfNumber(juce::String::CharPointerType s, bool withUnits)
{
    const auto isStartOfNumber = [](juce::juce_wchar c)
    { return juce::CharacterFunctions::isDigit(c) || c == '-' || c == '+'; };

    if (isStartOfNumber(*s))
        ++s;

    while (s.isDigit())
        ++s;

    if (*s == '.')
        for (++s; s.isDigit(); ++s)
        {
        }

    if ((*s == 'e' || *s == 'E') && isStartOfNumber(s[1]))
        for (s += 2; s.isDigit(); ++s)
        {
        }

    while (withUnits && s.isLetter())
        ++s;

    return s;
}

/** A list of coordinates with units as the toolkit's reader reads a dash array or a polygon's points (a '%' ends
    it), in its float arithmetic. */
std::vector<float> readCoordinateList(const juce::String& text)
{
    std::vector<float> values;
    auto s = text.getCharPointer();

    for (;;)
    {
        while (s.isWhitespace() || *s == ',')
            ++s;

        const auto start = s;
        s = endOfNumber(s, true);

        if (s == start)
            return values;

        const juce::String number(start, s);
        auto n = number.getFloatValue();
        n = std::isfinite(n) ? n : 0.0f;

        if (number.length() > 2)
        {
            const auto unit = number.getLastCharacters(2);

            if (unit == "in")
                n *= 96.0f;
            else if (unit == "mm")
                n *= 96.0f / 25.4f;
            else if (unit == "cm")
                n *= 96.0f / 2.54f;
            else if (unit == "pc")
                n *= 15.0f;
        }

        values.push_back(n);
    }
}

/** Dashes per unit of path length of a dash array as the toolkit's reader makes it: a dash that is not positive
    becomes 0.001 long, taken from its partner; 0 for none. */
double dashDensity(const juce::String& list)
{
    if (list.equalsIgnoreCase("null") || list.equalsIgnoreCase("none"))
        return 0.0;

    auto dashes = readCoordinateList(list);
    double cycle = 0.0;

    for (size_t i = 0; i < dashes.size(); ++i)
    {
        if (dashes[i] <= 0.0f)
        {
            if (dashes.size() == 1)
                return 0.0;

            dashes[i] = 0.001f;
            const auto paired = i ^ 1;

            if (paired < dashes.size() && dashes[paired] > 0.001f)
                dashes[paired] -= 0.001f;
        }
    }

    for (auto d : dashes)
        cycle += d;

    return dashes.empty() || !std::isfinite(cycle) ? 0.0 : (double)dashes.size() / cycle;
}

/** The densest of the dash arrays a style list may give: the value from
    the first ':' after each mention of "stroke-dasharray" to the next ';' or
    '}'. Each value is read once however many mentions lead to it, and only
    as far as a dash array can run (no ':' lies in one), so the list costs
    its length. */
double densestStyleDashes(const juce::String& list)
{
    std::u32string t;

    for (auto p = list.getCharPointer(); !p.isEmpty();)
        t.push_back(static_cast<char32_t>(p.getAndAdvance()));

    const std::u32string name = U"stroke-dasharray";
    const auto n = t.size();
    std::vector<size_t> nextColon(n + 1, n), nextEnd(n + 1, n);

    for (auto i = n; i-- > 0;)
    {
        nextColon[i] = t[i] == ':' ? i : nextColon[i + 1];
        nextEnd[i] = t[i] == ';' || t[i] == '}' ? i : nextEnd[i + 1];
    }

    const auto inDashArray = [](char32_t c)
    {
        return juce::CharacterFunctions::isLetterOrDigit(static_cast<juce::juce_wchar>(c)) ||
               juce::CharacterFunctions::isWhitespace(static_cast<juce::juce_wchar>(c)) || c == ',' || c == '.' ||
               c == '+' || c == '-';
    };

    double densest = 0.0;
    size_t lastColon = n;

    for (auto at = t.find(name); at != std::u32string::npos; at = t.find(name, at + 1))
    {
        const auto colon = nextColon[at];

        if (colon == n)
            break;

        if (colon == lastColon)
            continue;

        lastColon = colon;
        auto stop = colon + 1;

        while (stop < nextEnd[colon] && inDashArray(t[stop]))
            ++stop;

        const auto part = t.substr(colon + 1, stop - colon - 1);
        const juce::String value(juce::CharPointer_UTF32(reinterpret_cast<const juce::juce_wchar*>(part.c_str())));
        densest = std::max(densest, dashDensity(value.trim()));
    }

    return densest;
}

/** The densest of the dash arrays an element's own attributes or the style rules may give it. */
double ownDashDensity(const juce::XmlElement& e, double styleRuleDensity)
{
    auto density = std::max(dashDensity(e.getStringAttribute("stroke-dasharray")),
                            densestStyleDashes(e.getStringAttribute("style")));

    return e.hasAttribute("class") ? std::max(density, styleRuleDensity) : density;
}

/** The length of a path's lines and control polygons, which no curve of it exceeds. */
double outlineLength(const juce::Path& path)
{
    double length = 0.0;
    juce::Point<double> start, last;

    const auto to = [&](float x, float y)
    {
        const juce::Point<double> p(x, y);
        length += last.getDistanceFrom(p);
        last = p;
    };

    for (juce::Path::Iterator it(path); it.next();)
    {
        switch (it.elementType)
        {
        case juce::Path::Iterator::startNewSubPath:
            start = last = {it.x1, it.y1};
            break;
        case juce::Path::Iterator::lineTo:
            to(it.x1, it.y1);
            break;
        case juce::Path::Iterator::quadraticTo:
            to(it.x1, it.y1);
            to(it.x2, it.y2);
            break;
        case juce::Path::Iterator::cubicTo:
            to(it.x1, it.y1);
            to(it.x2, it.y2);
            to(it.x3, it.y3);
            break;
        case juce::Path::Iterator::closePath:
            to((float)start.x, (float)start.y);
            break;
        }
    }

    return length;
}

/** How long the outline of a shape element can be before its transforms; 0 for other elements. */
double shapeLength(const juce::XmlElement& e, double reference)
{
    const auto tag = e.getTagNameWithoutNamespace();

    if (tag == "path")
        return outlineLength(juce::Drawable::parseSVGPath(e.getStringAttribute("d")));

    if (tag == "polyline" || tag == "polygon")
    {
        const auto p = readCoordinateList(e.getStringAttribute("points"));
        juce::Path path;

        for (size_t i = 0; i + 1 < p.size(); i += 2)
            if (i == 0)
                path.startNewSubPath(p[0], p[1]);
            else
                path.lineTo(p[i], p[i + 1]);

        path.closeSubPath();
        return outlineLength(path);
    }

    // a rectangle's, circle's or ellipse's outline, or a line, is shorter than
    // eight times its largest coordinate
    if (tag == "rect" || tag == "circle" || tag == "ellipse" || tag == "line")
        return 8.0 * largestCoordinate(e, reference);

    return 0.0;
}

bool isClipPath(const juce::XmlElement& e)
{
    return e.hasTagName("clipPath") || e.getTagNameWithoutNamespace().equalsIgnoreCase("clipPath");
}

/** Whether a clip path may be looked up for the element itself (not its ancestors). */
bool mayNameAClip(const juce::XmlElement& e, bool styleRulesClip)
{
    return e.getStringAttribute("clip-path").isNotEmpty() ||
           e.getStringAttribute("style").containsIgnoreCase("clip-path") || (styleRulesClip && e.hasAttribute("class"));
}

/** The toolkit's reader decodes a picture element's embedded PNG or JPEG with its own decoders, scales it to the
    element's size, and reads a file of any other link's name. Only an embedded PNG or JPEG the checked reader takes,
    at a size within its limit, passes. */
bool isSafePicture(const juce::XmlElement& e)
{
    const auto link = e.getStringAttribute("xlink:href");

    if (link.isEmpty())
        return true;

    if (!link.startsWith("data:"))
        return false;

    const auto comma = link.indexOf(",");
    juce::MemoryOutputStream bytes;

    if (comma < 0 || !juce::Base64::convertFromBase64(bytes, link.substring(comma + 1).removeCharacters("\t\n\r ")))
        return true;

    const auto* b = static_cast<const std::uint8_t*>(bytes.getData());
    const auto isPng = bytes.getDataSize() >= 4 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G';
    const auto isJpeg = bytes.getDataSize() >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff;
    const auto img = isPng || isJpeg ? CheckedImageReader::load(bytes.getData(), bytes.getDataSize()) : juce::Image();

    if (!img.isValid())
        return false;

    const auto w = e.getStringAttribute("width", juce::String(img.getWidth())).getFloatValue();
    const auto h = e.getStringAttribute("height", juce::String(img.getHeight())).getFloatValue();
    constexpr auto limit = (float)CheckedImageReader::maxSide;
    return w >= 1.0f && h >= 1.0f && w <= limit && h <= limit;
}

/** The vertical distance between the ends of every line the outlines of
    the drawable's shapes (fill and stroke) are cut into, added up, in the
    coordinates the transform leads to: the software renderer works on each
    pixel row each line crosses. */
double verticalOutlineLength(const juce::Drawable& d, const juce::AffineTransform& toRoot)
{
    const auto transform = d.getTransform().followedBy(toRoot);
    double length = 0.0;

    if (const auto* shape = dynamic_cast<const juce::DrawablePath*>(&d))
    {
        for (const auto* path : {&shape->getPath(), &shape->getStrokePath()})
        {
            juce::PathFlatteningIterator it(*path, transform);

            while (it.next())
                length += std::abs((double)it.y2 - (double)it.y1);
        }
    }

    for (const auto* child : d.getChildren())
        if (const auto* drawable = dynamic_cast<const juce::Drawable*>(child))
            length += verticalOutlineLength(*drawable, transform);

    return length;
}

/** How many times the drawable's outlines run from its top to its bottom,
    measured with the drawable scaled to a fixed size, so that curves flatten
    into as many lines whatever its coordinates. */
double outlineCrossings(const juce::Drawable& d, float extent)
{
    constexpr float side = 512.0f;
    return verticalOutlineLength(d, juce::AffineTransform::scale(side / extent)) / side;
}

} // namespace checked_svg_reader_cpp

bool CheckedSvgReader::isSafePathData(const juce::String& pathData)
{
    // the toolkit's path reader, its steps through the text only
    using Pointer = juce::String::CharPointerType;

    const auto skipSeparators = [](Pointer& t)
    {
        while (t.isWhitespace() || *t == ',')
            ++t;
    };

    const auto number = [&](Pointer& text)
    {
        auto s = text;
        skipSeparators(s);
        const auto start = s;
        s = checked_svg_reader_cpp::endOfNumber(s, false);

        if (s == start)
        {
            text = s;
            return false;
        }

        skipSeparators(s);
        text = s;
        return true;
    };

    const auto coordinatesOrSkip = [&](Pointer& t)
    {
        if (number(t) && number(t))
            return true;

        if (!t.isEmpty())
            ++t;

        return false;
    };

    const auto flag = [&](Pointer& t)
    {
        skipSeparators(t);

        if (*t != '0' && *t != '1')
            return false;

        ++t;
        skipSeparators(t);
        return true;
    };

    auto d = pathData.getCharPointer().findEndOfWhitespace();
    juce::juce_wchar command = 0;

    while (!d.isEmpty())
    {
        if (juce::CharPointer_ASCII("MmLlHhVvCcSsQqTtAaZz").indexOf(*d) >= 0)
            command = d.getAndAdvance();

        switch (command)
        {
        case 'M':
        case 'm':
        case 'L':
        case 'l':
            if (coordinatesOrSkip(d) && (command == 'M' || command == 'm'))
                command = 'l';
            break;
        case 'H':
        case 'h':
        case 'V':
        case 'v':
            // a missing number is skipped by one character, also at the end
            if (!number(d))
            {
                if (d.isEmpty())
                    return false;

                ++d;
            }
            break;
        case 'C':
        case 'c':
            if (coordinatesOrSkip(d) && coordinatesOrSkip(d))
                coordinatesOrSkip(d);
            break;
        case 'S':
        case 's':
        case 'Q':
        case 'q':
            if (coordinatesOrSkip(d))
                coordinatesOrSkip(d);
            break;
        case 'T':
        case 't':
            coordinatesOrSkip(d);
            break;
        case 'A':
        case 'a':
            if (coordinatesOrSkip(d) && number(d) && flag(d) && flag(d))
                coordinatesOrSkip(d);
            break;
        case 'Z':
        case 'z':
            d.incrementToEndOfWhitespace();
            command = 'M';
            break;
        default:
            return true;
        }
    }

    return true;
}

bool CheckedSvgReader::isSafe(const juce::XmlElement& svg)
{
    using namespace checked_svg_reader_cpp;

    const auto all = allElements(svg);

    if ((int)all.size() > maxElements)
        return false;

    for (const auto* e : all)
    {
        int children = 0;

        for (auto* c : e->getChildIterator())
            if (!c->isTextElement() && ++children > maxChildren)
                return false;
    }

    const auto ids = linkTargets(all);
    const auto chain = longestLinkChain(all, ids, maxLinks, maxLinkChain);

    if (chain < 0)
        return false;

    // the toolkit reads the text of every "style" element as style rules for
    // the elements of a class; their numbers count as coordinates of any element
    juce::String styleRules;

    for (const auto* e : all)
        if (e->getTagNameWithoutNamespace().equalsIgnoreCase("style"))
            styleRules << e->getAllSubText() << "\n";

    // a percentage is one of a view box, whose numbers are among the others
    double largestPlain = 0.0;

    forEachNumber(asciiOf(styleRules), false,
                  [&](double v, bool percent)
                  {
                      if (!percent)
                          largestPlain = std::max(largestPlain, v);
                  });

    const bool styleRulesClip = styleRules.containsIgnoreCase("clip-path");
    bool clips = styleRulesClip;

    for (const auto* e : all)
    {
        if (e->hasTagName("image") && !isSafePicture(*e))
            return false;

        clips = clips || mayNameAClip(*e, false);

        for (int i = 0; i < e->getNumAttributes(); ++i)
        {
            if (e->getAttributeName(i) == "d" && !isSafePathData(e->getAttributeValue(i)))
                return false;

            forEachCoordinate(*e, i,
                              [&](double v, bool percent)
                              {
                                  if (!percent)
                                      largestPlain = std::max(largestPlain, v);
                              });
        }
    }

    const auto reference = std::max(512.0, largestPlain);
    double styleRuleLargest = 0.0, styleRuleDensity = 0.0;

    forEachNumber(asciiOf(styleRules), false,
                  [&](double v, bool percent)
                  { styleRuleLargest = std::max(styleRuleLargest, percent ? v * 0.01 * reference : v); });

    styleRuleDensity = densestStyleDashes(styleRules);

    // Each element's coordinates reach its document's as |x| * gain + shift.
    // A dash array (its own or one it inherits) gives its outline dashes per
    // unit of length; a clip path's content is drawn for each element that
    // may name a clip (itself or by inheritance), at that element's place.
    struct Step
    {
        const juce::XmlElement* e;
        double gain, shift, dashes;
        bool mayBeClipped;
        int clipLevel; // 1 for a clip path's children, 2 below them, 0 outside
    };

    struct DashedOutline
    {
        double dashes; // before the scaling of clip content
        bool inClip;
    };

    std::vector<Step> pending{{&svg, 1.0, 0.0, 0.0, false, 0}};
    std::vector<DashedOutline> dashed;
    double reach = 0.0, largestGain = 1.0;
    double numClipped = 0.0, numInClips = 0.0;

    while (!pending.empty())
    {
        auto [e, gain, shift, dashes, mayBeClipped, clipLevel] = pending.back();
        pending.pop_back();

        if (e->hasAttribute("transform"))
            addTransform(parseTransform(e->getStringAttribute("transform")), gain, shift);

        if (e->getTagNameWithoutNamespace() == "svg" && e->hasAttribute("viewBox"))
        {
            std::vector<double> box;
            forEachNumber(asciiOf(e->getStringAttribute("viewBox")), true, [&](double v, bool) { box.push_back(v); });

            if (box.size() >= 4 && box[2] > 0.0 && box[3] > 0.0)
            {
                auto w = firstNumber(e->getStringAttribute("width"), reference, 512.0);
                auto h = firstNumber(e->getStringAttribute("height"), reference, 512.0);
                const auto scale =
                    std::max(1.0, std::max((w > 0.0 ? w : 100.0) / box[2], (h > 0.0 ? h : 100.0) / box[3]));
                shift += gain * scale * (box[0] + box[1]);
                gain *= scale;
            }
        }

        const auto largest = std::max(largestCoordinate(*e, reference), styleRuleLargest);
        reach = std::max(reach, gain * largest + shift);
        largestGain = std::max(largestGain, gain);

        if (!std::isfinite(reach) || reach > maxCoordinate)
            return false;

        dashes = std::max(dashes, ownDashDensity(*e, styleRuleDensity));
        mayBeClipped = mayBeClipped || mayNameAClip(*e, styleRulesClip);

        // below a clip path's children the toolkit looks clips up again, by recursion
        if (clips && clipLevel >= 2 && mayBeClipped)
            return false;

        numClipped += mayBeClipped ? 1.0 : 0.0;
        numInClips += clipLevel > 0 ? 1.0 : 0.0;

        if (dashes > 0.0)
        {
            // a link draws the outline of the shape at its end in its own place
            const auto* shape = isUse(*e) ? finalLinkTarget(*e, ids) : e;
            const auto length = shape != nullptr ? shapeLength(*shape, reference) : 0.0;

            if (length > 0.0)
                dashed.push_back({dashes * std::sqrt(2.0) * gain * length, clipLevel > 0});
        }

        const auto childClipLevel = clipLevel > 0 ? clipLevel + 1 : isClipPath(*e) ? 1 : 0;

        for (auto* c : e->getChildIterator())
            if (!c->isTextElement())
                pending.push_back({c, gain, shift, dashes, mayBeClipped, childClipLevel});
    }

    if (clips && numClipped * numInClips > maxClipCopies)
        return false;

    // a linked element, and a clip path's content, is drawn again inside the
    // transforms around each link or clipped element on its way
    const auto levels = chain + (clips ? 1.0 : 0.0);
    const auto linked = std::pow(largestGain, levels) * reach * (1.0 + levels);

    if (!std::isfinite(linked) || linked > maxCoordinate)
        return false;

    double numDashes = 0.0;

    for (const auto& d : dashed)
        numDashes += d.inClip ? d.dashes * largestGain * std::max(1.0, numClipped) : d.dashes;

    return std::isfinite(numDashes) && numDashes <= maxDashes;
}

std::unique_ptr<juce::Drawable> CheckedSvgReader::createDrawable(const juce::XmlElement& document)
{
    // class rules become the attributes they give, which the toolkit reads in no time
    std::unique_ptr<juce::XmlElement> resolved;
    const auto outcome = SvgClassRules::resolve(document, resolved);

    if (outcome == SvgClassRules::Outcome::refused)
        return {};

    // references to gradients are found at the document's front
    if (resolved == nullptr)
        resolved = std::make_unique<juce::XmlElement>(document);

    if (!SvgReferences::prepare(*resolved, outcome == SvgClassRules::Outcome::asWritten))
        return {};

    const auto& svg = *resolved;

    if (!isSafe(svg))
        return {};

    auto d = juce::Drawable::createFromSVG(svg);

    if (d != nullptr)
    {
        const auto bounds = d->getDrawableBounds();
        const auto extent = std::max(bounds.getWidth(), bounds.getHeight());

        if (!std::isfinite(extent) || (!bounds.isEmpty() && extent < minExtent))
            return {};

        if (!bounds.isEmpty() && checked_svg_reader_cpp::outlineCrossings(*d, extent) > maxOutlineCrossings)
            return {};
    }

    return d;
}

std::unique_ptr<juce::Drawable> CheckedSvgReader::createDrawable(const juce::String& text)
{
    if (text.isEmpty() || XmlNestingCheck::isUnsafeToParse(text, maxNestingDepth))
        return {};

    if (auto xml = juce::parseXML(text))
        return createDrawable(*xml);

    return {};
}

} // namespace runa
