/*
 * Turns the text values stored in a style sheet into pixels, colours, shadows, transforms, fonts
 * and JUCE layout objects. A typical getter first asks getTransitionValue whether an animation is
 * running for its key; if so, both end texts are parsed and blended, otherwise the stored value
 * for the requested state is read, its variables are filled in and the text is parsed. The print
 * functions write blended values back as text the same parsers can read, and
 * storeIntermediateValue keeps such text on the animator's item so that an interrupted transition
 * can go on from there. The animator's current component and sub-index select which running
 * transitions apply, so they have to be set before a getter is called. The rest merges sheets,
 * matches selectors and applies a sheet to JUCE widgets.
 */
#include "css/StyleSheet.h"

#include "core/util/StoredNumber.h"
#include "css/Animator.h"
#include "css/CSSRootComponent.h"
#include "css/ColourParser.h"
#include "css/ExpressionParser.h"
#include "css/FlexboxComponent.h"
#include "css/TransformParser.h"
#include "frontend/GlobalTypefaces.h"
#include "markdown/SimpleMarkdownDisplay.h"

#include <unordered_map>

namespace runa
{
namespace simple_css
{

namespace
{
// passes over a text whose references never go away end here
constexpr int maxSubstitutionPasses = 64;

// a hostile sheet doubling a text on every pass is cut off here
constexpr int maxExpandedLength = 1 << 16;

// An empty name is looked up as "_" because a juce::Identifier may not be built from an empty
// string. A variable that does not exist reads as empty text, so a reference to it disappears from
// the value.
juce::String variableText(const juce::DynamicObject::Ptr& variables, const juce::String& name)
{
    const auto v = variables->getProperty(juce::Identifier(name.isEmpty() ? juce::String("_") : name));
    return v.isVoid() ? juce::String() : v.toString();
}

// "0px 2px rgba(0, 0, 0, 0.5)" gives three parts
std::vector<juce::String> splitOutsideParentheses(const juce::String& text)
{
    std::vector<juce::String> parts;
    juce::String current;
    int depth = 0;

    // Commas are kept as ordinary characters and a space ends a part only at depth 0, so "rgba(0,
    // 0, 0, 0.5)" stays whole. An unclosed bracket keeps the depth above 0 and the rest of the
    // text becomes one part.
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        // The depth is held at 0 on a stray closing bracket; a negative depth would stop every
        // later space from splitting.
        if (c == '(')
            depth++;
        else if (c == ')')
            depth = juce::jmax(0, depth - 1);

        // Several spaces in a row add no empty parts, since a part is stored only once it has
        // characters.
        if (c == ' ' && depth == 0)
        {
            if (current.isNotEmpty())
                parts.push_back(current);

            current.clear();
            continue;
        }

        current << juce::String::charToString(c);
    }

    if (current.isNotEmpty())
        parts.push_back(current);

    return parts;
}

// Clearing the lowest set bit leaves 0 when it was the only one: 4 & 3 is 0, while 6 & 5 is 4.
// Mask 0 stands for the plain state and does not count as a single bit.
bool hasSingleBit(int mask)
{
    return mask != 0 && (mask & (mask - 1)) == 0;
}

// The amount is not limited here, so a timing function that goes past 1 overshoots the end value:
// from 10 to 20 at 1.1 gives 21.
float lerp(float a, float b, double t)
{
    return static_cast<float>((1.0 - t) * a + b * t);
}

// Together with printFloat this gives lerp the reference parameters that the evaluator is handed
// for a blended type.
float printableLerp(const float& a, const float& b, float t)
{
    return lerp(a, b, t);
}

juce::String printFloat(const float& f)
{
    return juce::String(f);
}

// The caller's parse function decides the unit, so pixel lengths, positions and opacity share this
// one path. The animator comes from the sheet itself and is set whenever tv is active, because
// getTransitionValue returns an inactive value without one.
float evaluateFloatTransition(const StyleSheet& sheet, const PropertyKey& key, const StyleSheet::TransitionValue& tv,
                              std::function<float(const juce::String&)> parse)
{
    return TypedTransitionEvaluator<float>(sheet, sheet.animator, key.name, tv, std::move(parse), printableLerp,
                                           printFloat)
        .evaluate();
}
} // namespace

namespace
{
bool isHexText(const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly("0123456789abcdefABCDEF");
}

// "color-mix(in srgb, red 30%, blue)": the first colour's share blends toward the second
juce::Colour parseColourMix(const juce::String& text)
{
    // For "color-mix(in srgb, red 30%, blue)" the parts are "in srgb", "red 30%" and "blue", so
    // the colours sit at index 1 and 2. Reading past the end of a StringArray gives an empty
    // string, which lets a short list through to the colour parser without an index error.
    const auto inner = text.fromFirstOccurrenceOf("(", false, false).upToLastOccurrenceOf(")", false, false);
    juce::StringArray parts;
    parts.addTokens(inner, ",", "()");
    parts.trim();

    auto colourOf = [](const juce::String& t)
    {
        if (t.startsWith("0x") || isHexText(t))
            return parseColourValue({}, {}, t).first;

        return ColourParser::getColour(t);
    };

    // "rgb(255, 0, 0) 30%" is one colour and its share
    const auto first = splitOutsideParentheses(parts[1]);
    const auto second = splitOutsideParentheses(parts[2]);
    const auto a = colourOf(first.empty() ? juce::String() : first[0]);
    const auto b = colourOf(second.empty() ? juce::String() : second[0]);
    const auto shareText = first.size() > 1 ? first[1] : juce::String();

    // Against an area of 1 by 1 a percentage comes out as a fraction: 30% is 0.3. The blend below
    // runs from the first colour to the second, hence 1 - 0.3 = 0.7 of the way to blue.
    const ExpressionParser::Context c{false, {0.0f, 0.0f, 1.0f, 1.0f}, 16.0f};
    const auto share = shareText.isEmpty() ? 0.0f : juce::jlimit(0.0f, 1.0f, ExpressionParser::evaluate(shareText, c));
    return a.interpolatedWith(b, 1.0f - share);
}

// long lists from a style sheet are cut here
constexpr int maxGradientStops = 64;
} // namespace

// The result holds either a plain colour, with a gradient of no stops, or a gradient with the
// default colour beside it. Callers tell the two apart by the number of stops. The default colour
// is not used for plain text; a caller with no stored value has to return its default before
// coming here.
ColourOrGradient parseColourValue(juce::Rectangle<float> area, juce::Colour defaultColour, const juce::String& text)
{
    if (text.startsWith("color-mix"))
        return {parseColourMix(text), {}};

    if (text.startsWith("linear-gradient"))
    {
        auto g = GradientParser::parse(
            area, text.fromFirstOccurrenceOf("(", false, false).upToLastOccurrenceOf(")", false, false));

        // The last stop but one is removed each time, so the first stops and the end stop stay.
        // With 65 stops, index 63 goes and the old stop 64 still closes the gradient. JUCE does
        // not let the first or last stop be removed, which this index respects.
        while (g.getNumColours() > maxGradientStops)
            g.removeColour(g.getNumColours() - 2);

        return {defaultColour, g};
    }

    // the stored form, and the bare digits a transition writes back
    if (text.startsWith("0x") || isHexText(text))
        return {juce::Colour(static_cast<juce::uint32>(text.getHexValue64())), {}};

    return {ColourParser::getColour(text), {}};
}

// The property name chooses whether percentages refer to the height or the width of the area.
// "padding-top" and "border-top-left-radius" both contain "top" and use the height, while
// "min-height" matches none of the tests and uses the width. Renaming a property can therefore
// change its size.
float parsePixelValue(const juce::String& propertyName, const StyleSheet& sheet, juce::Rectangle<float> area,
                      const juce::String& text)
{
    const auto vertical = propertyName.contains("top") || propertyName.contains("bottom") ||
                          propertyName == "font-size" || propertyName == "height";

    // "auto" has no value: the sheet's full area is never given a size
    if (text == "auto")
        return -1.0f;

    // Only lengths that were really evaluated pass through clampLength; the -1 for "auto" has
    // already left above, and getFlexItem relies on seeing it unchanged.
    ExpressionParser::Context c;
    c.useWidth = !vertical;
    c.fullArea = area;
    c.defaultFontSize = sheet.defaultFontSize;
    return clampLength(ExpressionParser::evaluate(text, c));
}

// Blends two plain colours directly; as soon as one side has stops the result is a linear
// gradient. A plain colour then acts as a gradient of one colour everywhere, so red fading into a
// gradient shows red at each stop for t = 0 and the full gradient for t = 1.
ColourOrGradient interpolateColourOrGradient(const ColourOrGradient& a, const ColourOrGradient& b, float t)
{
    const auto amount = juce::jlimit(0.0f, 1.0f, t);
    const auto na = a.second.getNumColours();
    const auto nb = b.second.getNumColours();

    if (na == 0 && nb == 0)
        return {a.first.interpolatedWith(b.first, amount), {}};

    ColourOrGradient r{juce::Colours::transparentBlack, {}};
    auto& g = r.second;
    g.isRadial = false;

    // A plain colour has no end points of its own, so the line of the gradient is taken over
    // unchanged. Blending from the default points would make it slide during the transition.
    if (na == 0)
    {
        g.point1 = b.second.point1;
        g.point2 = b.second.point2;
    }
    else if (nb == 0)
    {
        g.point1 = a.second.point1;
        g.point2 = a.second.point2;
    }
    else
    {
        g.point1 = a.second.point1 + (b.second.point1 - a.second.point1) * amount;
        g.point2 = a.second.point2 + (b.second.point2 - a.second.point2) * amount;
    }

    // the stops of the member with more of them
    const auto& shape = na < nb ? b.second : a.second;

    // Stops are placed where the longer list has them, and both sides are sampled there. With
    // stops at 0, 0.5 and 1 against stops at 0 and 1, the second gradient gives its own mixed
    // colour at 0.5. On equal counts the positions of the first gradient are used.
    for (int i = 0; i < shape.getNumColours(); i++)
    {
        const auto p = shape.getColourPosition(i);
        const auto ca = na == 0 ? a.first : a.second.getColourAtPosition(p);
        const auto cb = nb == 0 ? b.first : b.second.getColourAtPosition(p);
        g.addColour(p, ca.interpolatedWith(cb, amount));
    }

    return r;
}

namespace
{
// With the default floating-point rounding mode a half goes to the even neighbour: halfway from 0
// to 1 gives 0, halfway from 1 to 2 gives 2. The amount is not limited, so values can go past
// either end.
int blendRoundedToEven(int a, int b, float t)
{
    return static_cast<int>(std::nearbyint(static_cast<float>(b) * t + static_cast<float>(a) * (1.0f - t)));
}
} // namespace

std::vector<ShadowParameters> interpolateShadows(const std::vector<ShadowParameters>& a,
                                                 const std::vector<ShadowParameters>& b, float t)
{
    // lists of different lengths have no in-between: no shadow until the end
    if (a.size() != b.size())
        return {};

    std::vector<ShadowParameters> r;
    r.reserve(a.size());

    for (size_t i = 0; i < a.size(); i++)
    {
        // Colour amounts are limited to 0 to 1 and the radius is kept at 0 or more, because a
        // timing function may overshoot. Offsets and spread follow the overshoot: from 0 to 10 at
        // 1.2 the offset is 12.
        ShadowParameters p;
        p.colour = a[i].colour.interpolatedWith(b[i].colour, juce::jlimit(0.0f, 1.0f, t));
        p.radius = juce::jmax(0, blendRoundedToEven(a[i].radius, b[i].radius, t));
        p.offset = {blendRoundedToEven(a[i].offset.x, b[i].offset.x, t),
                    blendRoundedToEven(a[i].offset.y, b[i].offset.y, t)};
        p.spread = blendRoundedToEven(a[i].spread, b[i].spread, t);
        // A pair that mixes an outer and an inner shadow counts as inner for the whole blend,
        // which decides on which side of getShadow's filter it lands.
        p.inner = a[i].inner || b[i].inner;
        r.push_back(p);
    }

    return r;
}

// Transforms are paired by index and the longer list sets the length. Going from "translate" to
// "translate, scale", the first pair is blended as usual and the scale grows out of a
// TransformData built from its type alone. Reordering either list changes which functions blend
// with each other.
std::vector<TransformParser::TransformData> interpolateTransforms(const std::vector<TransformParser::TransformData>& a,
                                                                  const std::vector<TransformParser::TransformData>& b,
                                                                  float t)
{
    std::vector<TransformParser::TransformData> r;
    const auto n = juce::jmax(a.size(), b.size());

    for (size_t i = 0; i < n; i++)
    {
        // a function on one side only starts or ends at its neutral value
        const auto from = i < a.size() ? a[i] : TransformParser::TransformData(b[i].type);
        const auto to = i < b.size() ? b[i] : TransformParser::TransformData(a[i].type);
        r.push_back(from.interpolate(to, t));
    }

    return r;
}

juce::String printColourOrGradient(juce::Rectangle<float> area, const ColourOrGradient& v)
{
    if (v.second.getNumColours() > 0)
        return GradientParser::toString(area, v.second);

    // The unsigned ARGB value is widened to 64 bits first, so an alpha of 0x80 or more gives no
    // negative number. The digits carry no "0x", and leading zeros may be missing;
    // parseColourValue accepts this through isHexText and reads the same number back.
    return juce::String::toHexString(static_cast<juce::int64>(v.first.getARGB()));
}

// The sizes go in as x, y, radius and spread, the order of a written shadow. The text has to be
// readable by readShadows, because an interrupted transition parses it again as its new start.
juce::String printShadows(const std::vector<ShadowParameters>& list)
{
    ShadowParser p;

    for (const auto& s : list)
    {
        ShadowParser::Data d;
        d.inset = s.inner;
        d.colour = s.colour;
        d.sizes.add(juce::String(s.offset.x));
        d.sizes.add(juce::String(s.offset.y));
        d.sizes.add(juce::String(s.radius));
        d.sizes.add(juce::String(s.spread));
        p.shadows.push_back(d);
    }

    return p.toString();
}

juce::String printTransforms(const std::vector<TransformParser::TransformData>& list)
{
    // The database is fetched once and held for the life of the program, so the reference to the
    // keyword list below stays valid. The list is indexed by the transform type, which means its
    // order must follow the TransformType values.
    static const auto database = KeywordDataBase::getShared();
    const auto& names = database->expressionKeywords.at("transform");
    juce::MemoryOutputStream s;

    for (const auto& d : list)
    {
        // a matrix has no text form here; "none" keeps its place in the list
        if (d.type <= TransformParser::matrix || d.type >= TransformParser::numTransformTypes)
        {
            s << "none\n";
            continue;
        }

        // the exact function name, so an interrupted transition resumes from the same transform
        s << names[d.type] << "(" << juce::String(d.values[0]);

        if (d.numValues > 1)
            s << "," << juce::String(d.values[1]);

        s << ")\n";
    }

    return s.toString();
}

// Writes the text to the first item that matches the sheet, the property, the current component
// and the sub-index, and stops there. From then on getTransitionValue takes this text as the start
// in place of the property's stored start value. Without an animator, or without a matching item,
// nothing happens.
void storeIntermediateValue(const StyleSheet& sheet, Animator* animator, const juce::String& propertyName,
                            const juce::String& text)
{
    if (animator == nullptr)
        return;

    for (auto* item : animator->items)
    {
        if (item->css.get() == &sheet && item->startKey.name == propertyName &&
            item->target == animator->currentComponent && item->subIndex == animator->currentSubIndex)
        {
            item->intermediateValue = text;
            return;
        }
    }
}

// State and element are kept; only the name of the copy is extended, which is how getArea and
// expandArea reach the four sides from one key.
PropertyKey PropertyKey::withSuffix(const juce::String& suffix) const
{
    auto copy = *this;
    appendPropertySuffix(copy.name, suffix);
    return copy;
}

// "margin" with "left" becomes "margin-left", and a name that already ends in "left" is not
// extended twice.
void appendPropertySuffix(juce::String& text, const juce::String& suffix)
{
    if (!text.endsWith(suffix))
        text << "-" << suffix;
}

// The prefix test runs both ways: "border" matches "border-radius", and "border-radius" matches
// "border". It compares characters and not whole words, and an empty string on either side matches
// everything.
bool isPropertyNameMatch(const juce::String& pattern, const juce::String& name)
{
    return pattern == "all" || pattern == name || pattern.startsWith(name) || name.startsWith(pattern);
}

// An active transition prints with a leading space, such as " trans(dur:0.30s, del:0.00s)", so it
// can be joined directly to a value. The timing function itself has no text; its presence is shown
// as a flag.
juce::String TransitionData::toString() const
{
    if (!active)
        return {};

    juce::String s;
    s << " trans(dur:" << juce::String(duration, 2) << "s, del:" << juce::String(delay, 2) << "s";

    if (timing)
        s << ", f: true";

    s << ")";
    return s;
}

// Returns the stored text with its variables filled in. Text without "var(" comes back unchanged,
// even when there is no variable table; text that needs a variable becomes empty without one.
juce::String PropertyValue::getValue(const juce::DynamicObject::Ptr& variables) const
{
    if (value.startsWith("var("))
    {
        if (variables == nullptr)
            return {};

        // The six characters "var(--" and the closing bracket are cut off: "var(--gap)" has 10
        // characters, and positions 6 to 8 give "gap". Variables are therefore stored under names
        // without the dashes.
        return variableText(variables, value.substring(6, value.length() - 1));
    }

    if (!value.contains("var("))
        return value;

    if (variables == nullptr)
        return {};

    auto text = value;

    // Each pass picks the first reference and replaces all its occurrences, so variables whose
    // text names other variables are resolved on later passes. A variable that contains its own
    // reference would go on for ever; the pass limit ends that, and the text then still holds the
    // reference.
    for (int pass = 0; pass < maxSubstitutionPasses && text.contains("var(--"); pass++)
    {
        const auto after = text.fromFirstOccurrenceOf("var(--", false, false);

        // Without a closing bracket no complete reference can be formed, so further passes would
        // change nothing.
        if (!after.containsChar(')'))
            break;

        const auto name = after.upToFirstOccurrenceOf(")", false, false);
        const auto reference = "var(--" + name + ")";
        const auto replacement = variableText(variables, name);

        int occurrences = 0;

        for (int i = text.indexOf(reference); i >= 0; i = text.indexOf(i + reference.length(), reference))
            occurrences++;

        // The length is worked out before the new text is built, so an oversized string is not
        // created first. "calc(var(--a) + var(--a))" has 25 characters; with "10px" for a it
        // becomes 25 + 2 * (4 - 8) = 17. The 64-bit sum keeps many occurrences of a long text from
        // overflowing. Past the limit the whole value is dropped, not cut short.
        const auto expanded = static_cast<juce::int64>(text.length()) +
                              static_cast<juce::int64>(occurrences) * (replacement.length() - reference.length());

        if (expanded > maxExpandedLength)
            return {};

        text = text.replace(reference, replacement);
    }

    return text;
}

// Picks the value for a combination of state bits. The search runs from the back, so with masks in
// ascending order the highest matching one wins: state 5 with entries for 0, 1 and 4 gives the
// entry for 4. When nothing matches, the plain entry with mask 0 is used, and without that an
// empty value.
PropertyValue Property::getValue(int state) const
{
    auto plain = [this]() -> PropertyValue
    {
        for (const auto& v : values)
            if (v.first == 0)
                return v.second;

        return {};
    };

    if (state == 0)
        return plain();

    for (auto it = values.rbegin(); it != values.rend(); ++it)
    {
        const auto mask = it->first;

        // One bit is enough for a single-bit mask, but a mask of several bits must equal the whole
        // state. Mask 3 is skipped in state 1, and in state 3 it is met before masks 1 and 2.
        if ((mask & state) != 0 && (hasSingleBit(mask) || mask == state))
            return it->second;
    }

    return plain();
}

// A property whose one value is "default" prints as empty text, except for "all". Further states
// go on lines of their own, indented by the length of the name so that the brackets line up.
juce::String Property::toString() const
{
    if (name != "all" && values.size() == 1 && values[0].second.toString() == "default")
        return {};

    juce::String head = "  " + name;
    const auto indent = juce::String::repeatedString(" ", head.length());
    juce::MemoryOutputStream s;

    for (size_t i = 0; i < values.size(); i++)
        s << (i == 0 ? head : indent) << "[" << getPseudoClassText(values[i].first)
          << "]: " << values[i].second.toString() << "\n";

    return s.toUTF8();
}

StyleSheet::StyleSheet(const ComplexSelector::Ptr& selector) : keywords(KeywordDataBase::getShared())
{
    selectors.add(selector);
}

// The element selects one of three property lists, and other numbers find nothing. The pointer
// leads into the sheet's own list, so it must not be kept across a call that adds properties.
const Property* StyleSheet::findProperty(const PropertyKey& key) const
{
    if (key.element < 0 || key.element > 2)
        return nullptr;

    for (const auto& p : properties[static_cast<size_t>(key.element)])
        if (p.name == key.name)
            return &p;

    return nullptr;
}

PropertyValue StyleSheet::getPropertyValue(const PropertyKey& key) const
{
    if (auto p = findProperty(key))
        return p->getValue(key.state);

    return {};
}

// Fills in the variables but looks at no transition; getters that can be animated have to ask
// getTransitionValue first.
juce::String StyleSheet::getPropertyValueString(const PropertyKey& key) const
{
    return getPropertyValue(key).getValue(variables);
}

// The number is the keyword's position in the list kept for this property name. Callers cast it to
// JUCE enums or use it as a table index, so the order of the keyword lists is part of the
// contract. Unset text and unknown keywords both give the default.
int StyleSheet::getAsEnum(const PropertyKey& key, int defaultValue) const
{
    const auto text = getPropertyValueString(key);

    if (!isValueSet(text))
        return defaultValue;

    const auto index = keywords->getKeywordIndex(key.name, text);
    return index < 0 ? defaultValue : index;
}

// Finds the running transition for this sheet, property and pseudo-element on the component being
// drawn. The state in the key is not compared, since the item carries its own start and end keys.
// An inactive result tells the caller to read the stored value instead.
StyleSheet::TransitionValue StyleSheet::getTransitionValue(const PropertyKey& key) const
{
    TransitionValue tv;

    if (animator == nullptr)
        return tv;

    for (auto* item : animator->items)
    {
        if (item->target != animator->currentComponent || item->subIndex != animator->currentSubIndex)
            continue;

        if (item->css.get() != this || item->startKey.name != key.name || item->startKey.element != key.element)
            continue;

        // Once a blended text has been stored the transition starts from it and not from the start
        // state, which avoids a jump after an interruption.
        const auto start =
            item->intermediateValue.isNotEmpty() ? item->intermediateValue : getPropertyValueString(item->startKey);
        const auto end = getPropertyValueString(item->endKey);

        // Equal texts need no blend, so the item is passed over and a later one may still match.
        if (start == end)
            continue;

        tv.active = true;
        tv.startValue = start;
        tv.endValue = end;
        // Without a timing function the raw progress is used, which is a linear course.
        tv.progress = item->transitionData.timing ? item->transitionData.timing(item->progress) : item->progress;
        return tv;
    }

    return tv;
}

float StyleSheet::resolvePixelValue(const juce::String& text, juce::Rectangle<float> area, const PropertyKey& key) const
{
    return parsePixelValue(key.name, *this, area, text);
}

// A running transition comes first, then the stored value, then the default. The default thus
// covers an unset property; "auto" is a stored value and gives -1 whatever default was passed.
float StyleSheet::getPixelValue(juce::Rectangle<float> area, const PropertyKey& key, float defaultValue) const
{
    const auto tv = getTransitionValue(key);

    if (tv.active)
        return evaluateFloatTransition(*this, key, tv,
                                       [&](const juce::String& t) { return resolvePixelValue(t, area, key); });

    const auto v = getPropertyValue(key);

    if (!v.isActive())
        return defaultValue;

    return resolvePixelValue(v.getValue(variables), area, key);
}

juce::Rectangle<float> StyleSheet::getArea(juce::Rectangle<float> area, const PropertyKey& prefix) const
{
    // The untouched copy is the base for percentages on all four sides. Measuring against the
    // shrinking rectangle would make the right side depend on the left one.
    const auto a = area;
    auto r = area;

    // Each cut is limited to what is left, so the size does not drop below zero: a width of 100
    // with 70 on the left leaves 30, and 50 on the right then takes just those 30. A negative
    // value passes the limit and widens the area.
    auto d = juce::jmin(r.getWidth(), getPixelValue(a, prefix.withSuffix("left")));
    r.setX(r.getX() + d);
    r.setWidth(r.getWidth() - d);

    d = juce::jmin(r.getHeight(), getPixelValue(a, prefix.withSuffix("top")));
    r.setY(r.getY() + d);
    r.setHeight(r.getHeight() - d);

    r.setHeight(r.getHeight() - juce::jmin(r.getHeight(), getPixelValue(a, prefix.withSuffix("bottom"))));
    r.setWidth(r.getWidth() - juce::jmin(r.getWidth(), getPixelValue(a, prefix.withSuffix("right"))));

    if (prefix.name == "margin" && getPropertyValueString(prefix.withSuffix("left")) == "auto")
        r.setSize(a.getWidth(), a.getHeight());

    return r;
}

// The counterpart of getArea: 10 pixels on each side turn 100 by 20 at the origin into 120 by 40
// at -10, -10. Percentages refer to the inner area passed in.
juce::Rectangle<float> StyleSheet::expandArea(juce::Rectangle<float> area, const PropertyKey& prefix) const
{
    const auto l = getPixelValue(area, prefix.withSuffix("left"));
    const auto r = getPixelValue(area, prefix.withSuffix("right"));
    const auto t = getPixelValue(area, prefix.withSuffix("top"));
    const auto b = getPixelValue(area, prefix.withSuffix("bottom"));

    const auto left = area.getX() - l;
    const auto right = area.getRight() + r;
    const auto top = area.getY() - t;
    const auto bottom = area.getBottom() + b;

    // Negative sides can make the edges cross. A width of 10 with -8 on both sides puts the left
    // edge at 8 and the right one at 2; the result then starts at 2 with width 0 instead of having
    // a negative size.
    return {juce::jmin(left, right), juce::jmin(top, bottom), juce::jmax(right - left, 0.0f),
            juce::jmax(bottom - top, 0.0f)};
}

// Measures the space a text needs: the bare text first, then the sheet's own size limits, then
// padding, then margin. Font and text are read for state 0, so the size does not change on hover.
// The returned rectangle starts at 0, 0 and only its size carries meaning.
juce::Rectangle<float> StyleSheet::getTextBounds(const juce::String& text) const
{
    const auto font = getFont(0, {});
    const auto shown = getText(text, 0);
    juce::Rectangle<float> r(0.0f, 0.0f, font.getStringWidthFloat(shown), font.getHeight());

    r = getPseudoArea(r, {"", 0});
    r = expandArea(r, {"padding", 0});
    r = expandArea(r, {"margin", 0});

    auto width = r.getWidth();
    const auto before = getPseudoElementArea(r, 0, static_cast<int>(PseudoElementType::Before));

    if (!before.isEmpty())
    {
        PropertyKey position("position", 0);
        position.element = static_cast<int>(PseudoElementType::Before);
        const auto type = getPositionType(position);

        // A box whose position type is 2 or 3 takes no room beside the text; other boxes before
        // the text add their width to the row.
        if (type != 2 && type != 3)
            width = juce::jmax(r.getWidth() + before.getWidth(), 0.0f);
    }

    return {0.0f, 0.0f, width, r.getHeight()};
}

juce::Path StyleSheet::getBorderPath(juce::Rectangle<float> area, const PropertyKey& key) const
{
    auto corner = [&](const char* name) { return getPixelValue(area, {name, key.state}, 0.0f); };

    const auto tl = corner("border-top-left-radius");
    const auto tr = corner("border-top-right-radius");
    const auto bl = corner("border-bottom-left-radius");
    const auto br = corner("border-bottom-right-radius");

    juce::Path p;

    if (tl == 0.0f && tr == 0.0f && bl == 0.0f && br == 0.0f)
        p.addRectangle(area);
    else if (tl != tr || tl != bl || tl != br)
    {
        // The JUCE call takes one size for all corners, so unequal radii share the largest and
        // each corner is merely switched on or off. Radii of 8, 0, 4 and 0 give two corners of 8
        // pixels and two square ones.
        const auto size = juce::jmax(0.0f, tl, tr, juce::jmax(bl, br));
        p.addRoundedRectangle(area.getX(), area.getY(), area.getWidth(), area.getHeight(), size, size, tl > 0.0f,
                              tr > 0.0f, bl > 0.0f, br > 0.0f);
    }
    else
        p.addRoundedRectangle(area, tl);

    return p;
}

// Sides are numbered top, left, bottom, right. Each one is a strip along the full length of
// totalArea, so totalArea must be set before this is called. The strips overlap at the corners,
// which draw resolves by cutting them at an angle. Side 4, for an unknown name, is ignored, and a
// strip is no thicker than the area.
void StyleSheet::BorderData::setSideWidth(int side, float t)
{
    if (side < 0 || side > 3)
        return;

    const auto a = totalArea;
    auto& r = sides[side].area;

    switch (side)
    {
    case 0:
        r = {a.getX(), a.getY(), a.getWidth(), juce::jmin(a.getHeight(), t)};
        break;
    case 1:
        r = {a.getX(), a.getY(), juce::jmin(a.getWidth(), t), a.getHeight()};
        break;
    case 2:
        r = {a.getX(), a.getBottom() - juce::jmin(a.getHeight(), t), a.getWidth(), juce::jmin(a.getHeight(), t)};
        break;
    default:
        r = {a.getRight() - juce::jmin(a.getWidth(), t), a.getY(), juce::jmin(a.getWidth(), t), a.getHeight()};
        break;
    }
}

void StyleSheet::BorderData::draw(juce::Graphics& g) const
{
    for (int i = 0; i < 4; i++)
    {
        const auto& side = sides[i];

        if (side.colour.isTransparent() || side.area.isEmpty())
            continue;

        // Each side becomes a trapezium whose short edge is inset by the side's own thickness. A
        // top strip of 100 by 4 at the origin has the corners 0,0, 100,0, 96,4 and 4,4, so sides
        // of equal width meet along the diagonal without painting over each other.
        const auto r = side.area;
        const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
        juce::Path p;

        switch (i)
        {
        case 0:
            p.startNewSubPath(x, y);
            p.lineTo(x + w, y);
            p.lineTo(x + w - h, y + h);
            p.lineTo(x + h, y + h);
            break;
        case 1:
            p.startNewSubPath(x, y);
            p.lineTo(x + w, y + w);
            p.lineTo(x + w, y + h - w);
            p.lineTo(x, y + h);
            break;
        case 2:
            p.startNewSubPath(x, y + h);
            p.lineTo(x + h, y);
            p.lineTo(x + w - h, y);
            p.lineTo(x + w, y + h);
            break;
        default:
            p.startNewSubPath(x + w, y);
            p.lineTo(x + w, y + h);
            p.lineTo(x, y + h - w);
            p.lineTo(x, y + w);
            break;
        }

        p.closeSubPath();
        g.setColour(side.colour);
        g.fillPath(p);
    }
}

StyleSheet::BorderData StyleSheet::getBorder(juce::Rectangle<float> area, const PropertyKey& key) const
{
    BorderData b;

    const auto& list = properties[static_cast<size_t>(juce::jlimit(0, 2, key.element))];
    // Without a property for a single side the result stays empty and draw paints nothing. A
    // corner radius such as "border-top-left-radius" passes this test too, because it starts with
    // "border-top".
    const auto hasSide = std::any_of(list.begin(), list.end(),
                                     [](const Property& p)
                                     {
                                         return p.name.startsWith("border-top") || p.name.startsWith("border-left") ||
                                                p.name.startsWith("border-bottom") || p.name.startsWith("border-right");
                                     });

    if (!hasSide)
        return b;

    // The key is copied so that state and element carry over to the two shared properties.
    auto k = key;
    k.name = "border-width";
    b.totalArea = area;
    b.width = getPixelValue(area, k, 0.0f);
    k.name = "border-color";
    b.colour = getColourOrGradient(area, k).first;

    for (int i = 0; i < 4; i++)
    {
        b.sides[i].colour = b.colour;
        b.setSideWidth(i, b.width);
    }

    // The position in this table is the side number that setSideWidth and getBorderSide use; the
    // three must agree.
    static const char* const names[] = {"top", "left", "bottom", "right"};
    static const int widthOrder[] = {0, 1, 3, 2};
    const PseudoState state{key.state, static_cast<PseudoElementType>(juce::jlimit(0, 2, key.element))};

    for (auto side : widthOrder)
        applyBorderWidth(state, area, b, juce::String("border-") + names[side] + "-width");

    for (auto side : widthOrder)
        applyBorderColour(state, area, {}, b, juce::String("border-") + names[side] + "-color");

    return b;
}

namespace
{
// "border-left-width" is side 1; 4 for a name without a known side
int getBorderSide(const juce::String& propertyName)
{
    const auto rest = propertyName.fromFirstOccurrenceOf("border-", false, false);

    if (rest.startsWith("top"))
        return 0;

    if (rest.startsWith("left"))
        return 1;

    if (rest.startsWith("bottom"))
        return 2;

    if (rest.startsWith("right"))
        return 3;

    return 4;
}
} // namespace

void StyleSheet::applyBorderWidth(PseudoState state, juce::Rectangle<float> area, BorderData& b,
                                  const juce::String& propertyName) const
{
    const PropertyKey k(propertyName, state);

    // nothing stored and nothing running leaves the side as it is
    if (!getPropertyValue(k).isActive() && !getTransitionValue(k).active)
        return;

    // The shared width is the default here, so the side's own value replaces it if there is one.
    // The small tolerance keeps float noise from marking the border as changed.
    const auto v = getPixelValue(area, k, b.width);
    b.setSideWidth(getBorderSide(propertyName), v);
    b.changed = b.changed || std::abs(v - b.width) > 0.001f;
}

void StyleSheet::applyBorderColour(PseudoState state, juce::Rectangle<float> area, juce::Colour defaultColour,
                                   BorderData& b, const juce::String& propertyName) const
{
    const auto side = getBorderSide(propertyName);
    const auto c = getColourOrGradient(area, PropertyKey(propertyName, state), defaultColour).first;

    // A name without a known side gives 4, which would index past the four sides.
    if (side > 3)
        return;

    b.changed = b.changed || c != b.sides[side].colour;
    b.sides[side].colour = c;
}

int StyleSheet::getPositionType(const PropertyKey& key) const
{
    auto k = key;
    k.name = "position";
    return juce::jmax(0, getAsEnum(k, 0));
}

// Places a box inside its parent by size first and offsets second. The offsets from the right and
// bottom need the final size. In a parent 200 wide, a width of 50% and a right offset of 10 give
// 200 - 10 - 100 = 90 for x.
juce::Rectangle<float> StyleSheet::getPseudoArea(juce::Rectangle<float> parent, const PropertyKey& key) const
{
    auto read = [&](const char* name)
    {
        auto k = key;
        k.name = name;
        return getPropertyValueString(k);
    };

    const ExpressionParser::Context widthContext{true, parent, defaultFontSize};
    const ExpressionParser::Context heightContext{false, parent, defaultFontSize};

    auto r = parent;
    auto w = parent.getWidth();

    if (const auto t = read("width"); isValueSet(t))
        w = ExpressionParser::evaluate(t, widthContext);

    if (const auto t = read("max-width"); isValueSet(t))
        w = juce::jmin(w, ExpressionParser::evaluate(t, widthContext));

    // The minimum is applied after the maximum and so wins when the two conflict: a maximum of 50
    // and a minimum of 80 give 80. The parent's width still caps the result in the next step.
    if (const auto t = read("min-width"); isValueSet(t))
        w = juce::jmax(w, ExpressionParser::evaluate(t, widthContext));

    r.setWidth(juce::jmin(r.getWidth(), w));

    // Without offsets a box after the text sits at the right edge, while others stay at the left.
    // This has to follow the width step and come before the offsets, which may move the box again.
    if (key.element == static_cast<int>(PseudoElementType::After))
        r.setX(parent.getRight() - r.getWidth());

    auto h = r.getHeight();

    if (const auto t = read("height"); isValueSet(t))
        h = ExpressionParser::evaluate(t, heightContext);

    // the limits of the height take percentages of the width
    if (const auto t = read("max-height"); isValueSet(t))
        h = juce::jmin(h, ExpressionParser::evaluate(t, widthContext));

    if (const auto t = read("min-height"); isValueSet(t))
        h = juce::jmax(h, ExpressionParser::evaluate(t, widthContext));

    r.setHeight(juce::jmin(r.getHeight(), h));

    // Offsets are applied in the order top, left, bottom, right, and each one replaces the
    // position. With both sides set, bottom overrides top and right overrides left. The flag
    // separates an offset of 0, which moves the box to the edge, from an unset one, which leaves
    // it.
    auto offset = [&](const char* name, bool useWidth)
    {
        auto k = key;
        k.name = name;
        return getPositionValue(parent, k, useWidth);
    };

    if (const auto [v, set] = offset("top", false); set)
        r.setY(parent.getY() + v);

    if (const auto [v, set] = offset("left", true); set)
        r.setX(parent.getX() + v);

    if (const auto [v, set] = offset("bottom", false); set)
        r.setY(parent.getBottom() - v - r.getHeight());

    if (const auto [v, set] = offset("right", true); set)
        r.setX(parent.getRight() - v - r.getWidth());

    return r;
}

// A pseudo-element has a box only if its list has a "content" property. Whether it is shown is
// read from the plain state, while its size and place follow the state passed in.
juce::Rectangle<float> StyleSheet::getPseudoElementArea(juce::Rectangle<float> parent, int state, int element) const
{
    if (element < 0 || element > 2)
        return {};

    PropertyKey display("display", 0);
    display.element = element;

    if (getPropertyValueString(display) == "none")
        return {};

    for (const auto& p : properties[static_cast<size_t>(element)])
    {
        if (p.name == "display")
            return {};

        if (p.name == "content")
        {
            PropertyKey k("", state);
            k.element = element;
            return getPseudoArea(parent, k);
        }
    }

    return {};
}

// Takes the room of the boxes before and after the text away from the area. The second box is
// measured in what the first left: from 100 pixels a left box of 20 leaves 20 to 100, and a right
// box of 10 then leaves 20 to 90. A box that touches neither edge cuts nothing, and neither does
// one with position type 2.
juce::Rectangle<float> StyleSheet::truncateBeforeAndAfter(juce::Rectangle<float> area, int state) const
{
    for (int element = 1; element <= 2; element++)
    {
        const auto b = getPseudoElementArea(area, state, element);
        PropertyKey position("position", state);
        position.element = element;

        if (b.getWidth() <= 0.0f || b.getHeight() <= 0.0f || getPositionType(position) == 2)
            continue;

        const auto cut = juce::jmin(area.getWidth(), b.getWidth());

        if (b.getX() == area.getX())
            area.removeFromLeft(cut);
        else if (b.getRight() == area.getRight())
            area.removeFromRight(cut);
    }

    return area;
}

// Resolves family, size and style first, then looks for an actual typeface in two steps, and
// applies stretch and spacing last so that they hold whichever font was chosen.
juce::Font StyleSheet::getFont(int state, juce::Rectangle<float> area, int element) const
{
    PropertyKey k("font-family", state);
    k.element = element;
    auto family = getPropertyValueString(k);

    if (family.isEmpty() || family == "sans-serif")
        family = juce::Font::getDefaultSansSerifFontName();

    if (family == "monospace")
        family = juce::Font::getDefaultMonospacedFontName();

    k.name = "font-size";
    const auto size = getPixelValue(area, k, defaultFontSize);

    k.name = "font-weight";
    const auto weight = getAsEnum(k, 1);
    k.name = "font-style";
    const auto style = getAsEnum(k, 0);

    // Weight and style are keyword positions, not CSS numbers: positions above 3 count as bold,
    // and each style other than position 0 is italic. The default weight, position 1, is not bold.
    const auto flags = (weight > 3 ? juce::Font::bold : 0) | (style != 0 ? juce::Font::italic : 0);
    juce::Font f(family, size, flags);

    // the embedded Lato and the code font behind "Consolas", once the plug-in has loaded them
    const auto sansSerif = family == juce::Font::getDefaultSansSerifFontName();
    const auto bold = (flags & juce::Font::bold) != 0;

    if (sansSerif || family == "Consolas")
    {
        const auto typeface =
            sansSerif
                ? (bold ? GlobalTypefaces::globalBoldTypeface() : GlobalTypefaces::globalRegularTypeface())
                : (bold ? GlobalTypefaces::globalCodeBoldTypeface() : GlobalTypefaces::globalCodeRegularTypeface());

        // Until the typeface exists the font made from the family name stays in use, so text can
        // be measured early, though its width may change later.
        if (typeface != nullptr)
            f = juce::Font(typeface).withHeight(size).withStyle(flags);
    }

    // A font registered under the same family name replaces the embedded one, because this loop
    // runs afterwards. The first match is taken.
    for (const auto& cf : customFonts)
    {
        if (cf.first == family)
        {
            f = cf.second.withHeight(size);
            f.setStyleFlags(flags);
            break;
        }
    }

    k.name = "font-stretch";

    // The 1 by 1 area turns a percentage into a scale, so 150% becomes 1.5.
    if (const auto stretch = getPropertyValueString(k); isValueSet(stretch))
        f.setHorizontalScale(ExpressionParser::evaluate(stretch, {false, {0.0f, 0.0f, 1.0f, 1.0f}, 1.0f}));

    k.name = "letter-spacing";

    // JUCE expects the extra kerning as a share of the font height, so 2 pixels at size 16 become
    // 0.125. The size test also guards the division.
    if (const auto spacing = getPropertyValueString(k); isValueSet(spacing) && spacing != "normal" && size > 0.0f)
        f.setExtraKerningFactor(ExpressionParser::evaluate(spacing, {false, {0.0f, 0.0f, size, size}, size}) / size);

    return f;
}

// A set "content" replaces the given text before the case change, so "text-transform" applies to
// both. Other transform keywords leave the text as it is.
juce::String StyleSheet::getText(const juce::String& text, int state, int element) const
{
    PropertyKey k("content", state);
    k.element = element;

    auto result = text;

    if (const auto content = getPropertyValueString(k); isValueSet(content))
        result = content;

    k.name = "text-transform";
    const auto transform = getPropertyValueString(k);

    if (transform == "uppercase")
        return result.toUpperCase();

    if (transform == "lowercase")
        return result.toLowerCase();

    return result;
}

// Unset or unknown keywords keep the caller's default for that axis. The horizontal and vertical
// flags use different bits, so joining them needs no masking, provided each default holds flags of
// its own axis.
juce::Justification StyleSheet::getJustification(int state, int defaultHorizontal, int defaultVertical,
                                                 int element) const
{
    PropertyKey k("text-align", state);
    k.element = element;

    auto h = defaultHorizontal;
    const auto align = getPropertyValueString(k);

    if (align == "start" || align == "left")
        h = juce::Justification::left;
    else if (align == "end" || align == "right")
        h = juce::Justification::right;
    else if (align == "center")
        h = juce::Justification::horizontallyCentred;

    k.name = "vertical-align";
    auto v = defaultVertical;
    const auto valign = getPropertyValueString(k);

    if (valign == "top" || valign == "text-top")
        v = juce::Justification::top;
    else if (valign == "bottom" || valign == "text-bottom")
        v = juce::Justification::bottom;
    else if (valign == "middle")
        v = juce::Justification::verticallyCentred;

    return juce::Justification(h | v);
}

std::pair<juce::Colour, juce::ColourGradient>
StyleSheet::getColourOrGradient(juce::Rectangle<float> area, PropertyKey key, juce::Colour defaultColour) const
{
    // "background" is read as "background-color", while "color" and "border-color" stay as they
    // are. The key is a copy, so the caller's name is not altered.
    if (!key.name.endsWith("color"))
        key.name << "-color";

    // An ARGB value of 0 means that the caller has no default, and the table filled by
    // setDefaultColour is asked. The lookup uses the full name, including "-color".
    if (defaultColour.getARGB() == 0)
        if (auto it = defaultColours.find(key.name); it != defaultColours.end())
            defaultColour = it->second;

    auto box = area;

    auto sizeKey = key;
    sizeKey.name = "background-size";

    // The box sets where a gradient starts and ends. Width and height are both evaluated from the
    // original box before it is resized, so one does not influence the other. While the size
    // itself is animated, the full area is kept.
    if (!getTransitionValue(sizeKey).active)
    {
        if (const auto size = getPropertyValueString(sizeKey); isValueSet(size))
        {
            const auto h = ExpressionParser::evaluate(size, {false, box, defaultFontSize});
            const auto w = ExpressionParser::evaluate(size, {true, box, defaultFontSize});
            box.setSize(w, h);
        }
    }

    auto posKey = key;
    posKey.name = "background-position";

    // One text moves both axes, with percentages taken from the width for x and the height for y.
    // The box already has its new size here, so percentages refer to that.
    if (const auto pos = getPropertyValueString(posKey); isValueSet(pos))
        box.setPosition(box.getX() + ExpressionParser::evaluate(pos, {true, box, defaultFontSize}),
                        box.getY() + ExpressionParser::evaluate(pos, {false, box, defaultFontSize}));

    // The same box is used for parsing and for printing, so a gradient written out during a
    // transition is read back in the area it was printed for.
    const auto tv = getTransitionValue(key);

    if (tv.active)
        return TypedTransitionEvaluator<ColourOrGradient>(
                   *this, animator, key.name, tv,
                   [&](const juce::String& t) { return parseColourValue(box, defaultColour, t); },
                   interpolateColourOrGradient,
                   [box](const ColourOrGradient& v) { return printColourOrGradient(box, v); })
            .evaluate();

    const auto v = getPropertyValue(key);

    if (!v.isActive())
        return {defaultColour, {}};

    return parseColourValue(box, defaultColour, v.getValue(variables));
}

// Numbers and percentages both work, since the 1 by 1 area makes 50% read as 0.5. An unset
// property is fully opaque, and the result is not limited to 0 to 1 here.
float StyleSheet::getOpacity(int state) const
{
    const PropertyKey k("opacity", state);
    const ExpressionParser::Context c{false, {0.0f, 0.0f, 1.0f, 1.0f}, 16.0f};
    const auto tv = getTransitionValue(k);

    if (tv.active)
        return evaluateFloatTransition(*this, k, tv,
                                       [&c](const juce::String& t) { return ExpressionParser::evaluate(t, c); });

    const auto v = getPropertyValue(k);

    if (!v.isActive())
        return 1.0f;

    return ExpressionParser::evaluate(v.getValue(variables), c);
}

std::vector<ShadowParameters> StyleSheet::getShadow(juce::Rectangle<float> area, const PropertyKey& key,
                                                    bool inset) const
{
    const auto tv = getTransitionValue(key);

    // The filter runs after the blend. Filtering first could leave lists of different lengths or
    // pair other shadows with each other, as interpolateShadows matches them by index.
    auto filtered = [inset](std::vector<ShadowParameters> all)
    {
        all.erase(std::remove_if(all.begin(), all.end(), [inset](const auto& p) { return p.inner != inset; }),
                  all.end());
        return all;
    };

    if (tv.active)
        return filtered(TypedTransitionEvaluator<std::vector<ShadowParameters>>(
                            *this, animator, key.name, tv,
                            [this, area](const juce::String& t) { return readShadows(t, area); }, interpolateShadows,
                            printShadows)
                            .evaluate());

    // The raw value is passed on without filling in variables, because readShadows has to see
    // where each reference stands. Texts of a transition arrive with their variables already
    // replaced and take the path for written shadows.
    return filtered(readShadows(getPropertyValue(key).value, area));
}

// Accepts three forms: tokens set apart by "|", the stored form starting with "t:", and a shadow
// as written. All are brought to the stored form and parsed once. The list holds the outer shadows
// first and then the inner ones, which fixes the index that transitions pair by.
std::vector<ShadowParameters> StyleSheet::readShadows(const juce::String& text, juce::Rectangle<float> area) const
{
    if (!isValueSet(text))
        return {};

    auto all = [area](const juce::String& stored)
    {
        ShadowParser p(stored, area);
        auto list = p.getShadowParameters(false);
        const auto inner = p.getShadowParameters(true);
        list.insert(list.end(), inner.begin(), inner.end());
        return list;
    };

    if (text.startsWithChar('|'))
    {
        std::vector<juce::String> tokens;

        // The leading separator yields an empty first token, which is skipped.
        for (const auto& t : juce::StringArray::fromTokens(text, "|", ""))
        {
            if (t.isEmpty())
                continue;

            if (!t.startsWith("var(--") || variables == nullptr)
            {
                tokens.push_back(t);
                continue;
            }

            // One variable can stand for several parts: with "2px 4px rgba(0, 0, 0, 0.5)" it adds
            // three tokens, and the colour is kept whole. Without variables the reference itself
            // stays in the list as a token.
            const auto resolved = variableText(variables, t.substring(6, t.length() - 1));

            for (const auto& part : splitOutsideParentheses(resolved))
                tokens.push_back(part);
        }

        return all(ShadowParser(tokens).toString());
    }

    auto resolved = text.contains("var(") ? PropertyValue(0, text).getValue(variables) : text;

    // a variable holds the shadow as written, not in the stored form
    if (!resolved.startsWith("t:") && resolved != "none")
        resolved = ShadowParser(splitOutsideParentheses(resolved)).toString();

    return all(resolved);
}

// The functions turn and scale around the centre of the area, not its corner, so the result is
// valid for this area alone. An unset property gives the identity.
juce::AffineTransform StyleSheet::getTransform(juce::Rectangle<float> area, const PropertyKey& key) const
{
    auto k = key;
    k.name = "transform";

    const auto tv = getTransitionValue(k);

    if (tv.active)
    {
        const auto mixed = TypedTransitionEvaluator<std::vector<TransformParser::TransformData>>(
                               *this, animator, k.name, tv,
                               [area](const juce::String& t) { return TransformParser::parse(t, area, 16.0f); },
                               interpolateTransforms, printTransforms)
                               .evaluate();

        return TransformParser::TransformData::toTransform(mixed, area.getCentre());
    }

    const auto value = getPropertyValue(k);

    if (!value.isActive())
        return {};

    return TransformParser::TransformData::toTransform(TransformParser::parse(value.getValue(variables), area, 16.0f),
                                                       area.getCentre());
}

juce::MouseCursor StyleSheet::getMouseCursor() const
{
    const PropertyKey k("cursor", 0);

    if (!getPropertyValue(k).isActive())
        return {};

    // The table follows the order of the "cursor" keywords, and the index is limited to its seven
    // entries. An unset property returns a default cursor before the table is reached.
    static const juce::MouseCursor::StandardCursorType types[] = {
        juce::MouseCursor::NormalCursor,      juce::MouseCursor::PointingHandCursor, juce::MouseCursor::WaitCursor,
        juce::MouseCursor::CrosshairCursor,   juce::MouseCursor::IBeamCursor,        juce::MouseCursor::CopyingCursor,
        juce::MouseCursor::DraggingHandCursor};

    const auto index = getAsEnum(k, 0);
    return juce::MouseCursor(types[juce::jlimit(0, 6, index)]);
}

juce::String StyleSheet::getURL(const PropertyKey& key) const
{
    const auto text = getPropertyValueString(key);

    if (!text.startsWith("url"))
        return {};

    // The text up to the last closing bracket is used, so brackets inside the address survive.
    // Spaces are trimmed before the quotes are removed; the other way round, quotes behind a space
    // would remain.
    return text.fromFirstOccurrenceOf("url(", false, false).upToLastOccurrenceOf(")", false, false).trim().unquoted();
}

int StyleSheet::getObjectFit() const
{
    // Indexed by the keyword position of "object-fit", so both lists must keep the same order.
    // Unset or unknown values use the first entry, which stretches.
    static const int flags[] = {juce::RectanglePlacement::stretchToFit, juce::RectanglePlacement::onlyIncreaseInSize,
                                juce::RectanglePlacement::fillDestination, juce::RectanglePlacement::doNotResize,
                                juce::RectanglePlacement::onlyReduceInSize};

    return flags[juce::jlimit(0, 4, getAsEnum({"object-fit", 0}, 0))];
}

// The flag tells a stored or animated offset from a missing one, which the number 0 could not. The
// caller names the axis for percentages, as the property name is not consulted here.
std::pair<float, bool> StyleSheet::getPositionValue(juce::Rectangle<float> area, const PropertyKey& key,
                                                    bool useWidth) const
{
    const ExpressionParser::Context c{useWidth, area, defaultFontSize};
    auto evaluate = [c](const juce::String& t) { return clampLength(ExpressionParser::evaluate(t, c)); };

    if (const auto tv = getTransitionValue(key); tv.active)
        return {evaluateFloatTransition(*this, key, tv, evaluate), true};

    const auto v = getPropertyValue(key);

    if (!v.isActive())
        return {0.0f, false};

    return {evaluate(v.getValue(variables)), true};
}

juce::FlexBox StyleSheet::getFlexBox() const
{
    juce::FlexBox box;

    if (getPropertyValueString({"display", 0}) != "flex")
        return box;

    // The indices are cast straight to JUCE enums, so the keyword order has to match the enum
    // order. Index 3 for the two alignments is the centre. An index outside the given count falls
    // back to the default before the cast.
    auto index = [&](const char* name, int defaultValue, int numValues)
    {
        const auto i = getAsEnum({name, 0}, defaultValue);
        return (i < 0 || i >= numValues) ? defaultValue : i;
    };

    box.flexDirection = static_cast<juce::FlexBox::Direction>(index("flex-direction", 0, 4));
    box.flexWrap = static_cast<juce::FlexBox::Wrap>(index("flex-wrap", 0, 3));
    box.justifyContent = static_cast<juce::FlexBox::JustifyContent>(index("justify-content", 0, 5));
    box.alignItems = static_cast<juce::FlexBox::AlignItems>(index("align-items", 3, 4));
    box.alignContent = static_cast<juce::FlexBox::AlignContent>(index("align-content", 3, 4));
    return box;
}

juce::FlexItem StyleSheet::getFlexItem(juce::Component* c, juce::Rectangle<float> area) const
{
    juce::FlexItem item;

    if (c != nullptr)
        item.associatedComponent = c;

    // -1 marks a size as not assigned, in JUCE and in the tests below. "auto" also comes back as
    // -1, so both an unset and an automatic size are filled in from the content.
    auto size = [&](const char* name) { return getPixelValue(area, {name, 0}, -1.0f); };

    item.width = size("width");
    item.height = size("height");
    item.minWidth = size("min-width");
    item.maxWidth = size("max-width");
    item.minHeight = size("min-height");
    item.maxHeight = size("max-height");

    if (auto* b = dynamic_cast<juce::Button*>(c))
    {
        const auto t = getTextBounds(b->getButtonText());

        if (item.width == -1.0f)
            item.width = t.getWidth();

        if (item.height == -1.0f)
            item.height = t.getHeight();
    }

    if (auto* md = dynamic_cast<SimpleMarkdownDisplay*>(c); md != nullptr && item.height == -1.0f)
        item.height = clampLength(md->getRenderer().getHeightForWidth(item.width));

    if (auto* td = dynamic_cast<FlexboxComponent::SimpleTextDisplay*>(c))
    {
        const auto t = getTextBounds(td->getText());

        if (item.height == -1.0f)
            item.height = t.getHeight();

        if (item.width == -1.0f)
            item.width = t.getWidth() + 4.0f;
    }

    if (auto* fc = dynamic_cast<FlexboxComponent*>(c))
    {
        if (fc->isInvisibleWrapperMode())
        {
            // The wrapper passes its child's layout on and drops all sizes worked out so far. The
            // component is put back to the wrapper itself, because it is the wrapper that the
            // parent has to place.
            auto wrapped = fc->getSingleChildFlexItem(area);
            wrapped.associatedComponent = c;
            return wrapped;
        }

        // The text is compared again since -1 alone does not tell "auto" from unset. The width
        // comes first because the automatic height depends on it, less the padding at both sides.
        if (getPropertyValueString({"width", 0}) == "auto")
            item.width = clampLength(fc->getAutoWidthForHeight(item.height));

        if (getPropertyValueString({"height", 0}) == "auto")
            item.height = clampLength(fc->getAutoHeightForWidth(item.width - getPixelValue(area, {"padding-left", 0}) -
                                                                getPixelValue(area, {"padding-right", 0})));
    }

    if (const auto order = getPropertyValueString({"order", 0}); isValueSet(order))
        item.order = StoredNumber::toInt(order);

    item.alignSelf = static_cast<juce::FlexItem::AlignSelf>(juce::jlimit(0, 4, getAsEnum({"align-self", 0}, 0)));

    const ExpressionParser::Context unit{false, {0.0f, 0.0f, 1.0f, 1.0f}, 16.0f};

    auto factor = [&](const char* name, float& target)
    {
        // An unset factor leaves the JUCE default in place.
        if (const auto t = getPropertyValueString({name, 0}); isValueSet(t))
            target = clampLength(ExpressionParser::evaluate(t, unit));
    };

    factor("flex-grow", item.flexGrow);
    factor("flex-shrink", item.flexShrink);
    factor("flex-basis", item.flexBasis);
    return item;
}

// The component's present colour is the default, so an unset property sets the same colour again.
// Of a gradient only the plain colour beside it can be used here.
void setColourFromProperty(const StyleSheet& sheet, int state, juce::Component& c, int colourId,
                           const juce::String& propertyName)
{
    const auto current = c.findColour(colourId);
    c.setColour(colourId, sheet.getColourOrGradient({}, {propertyName, state}, current).first);
}

void styleTextEditor(CSSRootComponent* root, const StyleSheet& sheet, juce::TextEditor& editor, int state)
{
    setColourFromProperty(sheet, state, editor, juce::CaretComponent::caretColourId, "caret-color");

    // the text starts inside margin and padding
    const auto outer = editor.getLocalBounds().toFloat();
    // Padding is taken inside the margin, so its percentages refer to the area that the margin
    // left. The border then holds the sum of both on each side.
    const auto inner = sheet.getArea(sheet.getArea(outer, {"margin", state}), {"padding", state});
    auto side = [](float v) { return static_cast<int>(std::nearbyint(v)); };
    editor.setBorder(juce::BorderSize<int>(side(inner.getY() - outer.getY()), side(inner.getX() - outer.getX()),
                                           side(outer.getBottom() - inner.getBottom()),
                                           side(outer.getRight() - inner.getRight())));

    editor.setJustification(
        sheet.getJustification(state, juce::Justification::left, juce::Justification::verticallyCentred));

    // the font does not follow hover or focus: the text would jump
    const auto font = sheet.getFont(0, outer);
    // The indents are set to zero so that the border above is the one thing that places the text.
    editor.setIndents(0, 0);
    editor.applyFontToAllText(font);

    // the background is the sheet's, painted by the look-and-feel
    editor.setColour(juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);

    setColourFromProperty(sheet, state, editor, juce::TextEditor::textColourId, "color");
    // Setting the colour id affects text typed from now on; the text already in the editor has to
    // be recoloured separately, and after the id has its new value.
    editor.applyColourToAllText(editor.findColour(juce::TextEditor::textColourId));

    if (root != nullptr)
    {
        if (auto selection = root->css.getForSelector(Selector(SelectorType::Class, "::selection"), &editor))
        {
            setColourFromProperty(*selection, 0, editor, juce::TextEditor::highlightedTextColourId, "color");
            setColourFromProperty(*selection, 0, editor, juce::TextEditor::highlightColourId, "background");
        }
    }
}

void styleListBox(CSSRootComponent* root, const StyleSheet& sheet, juce::ListBox& list, int)
{
    list.setRowHeight(juce::jmax(1, static_cast<int>(sheet.getTextBounds("M").getHeight())));

    if (root == nullptr)
        return;

    if (auto scrollbar = root->css.getForSelector(Selector(ElementType::Scrollbar), &list))
    {
        auto* viewport = list.getViewport();
        const auto current = static_cast<float>(viewport->getScrollBarThickness());
        // The present thickness is the default, so a scrollbar rule without a width changes
        // nothing.
        const auto width = static_cast<int>(scrollbar->getPixelValue({}, {"width", 0}, current));
        viewport->setScrollBarThickness(juce::jlimit(0, 1000, width));
    }
}

// Applies what JUCE widgets keep in their own settings and would not pick up from painting.
// Components of other types are left alone. A table's header has no say over its own height, so
// the table that holds it is looked up and set.
void StyleSheet::setupComponent(CSSRootComponent* root, juce::Component* c, int state) const
{
    if (auto* editor = dynamic_cast<juce::TextEditor*>(c))
        styleTextEditor(root, *this, *editor, state);
    else if (auto* header = dynamic_cast<juce::TableHeaderComponent*>(c))
    {
        if (auto* table = header->findParentComponentOfClass<juce::TableListBox>())
        {
            // -1 for an unset height lets the text height win in the maximum, so the header is at
            // least tall enough for one line.
            const auto h1 =
                isValueSet(getPropertyValueString({"height", 0})) ? getPixelValue({}, {"height", 0}) : -1.0f;
            const auto h2 = getTextBounds("M").getHeight();
            table->setHeaderHeight(juce::roundToInt(juce::jmax(h1, h2)));
        }
    }
    else if (auto* list = dynamic_cast<juce::ListBox*>(c))
        styleListBox(root, *this, *list, state);
}

void StyleSheet::setDefaultColour(const juce::String& propertyName, juce::Colour c)
{
    // The name must be the full one, such as "background-color", because that is how
    // getColourOrGradient looks it up.
    defaultColours[propertyName] = c;
}

// The name goes in without dashes, "gap" for var(--gap). The table is created on first use, so a
// sheet without variables has a null table and its readers test for that.
void StyleSheet::setPropertyVariable(const juce::Identifier& name, const juce::String& value)
{
    if (variables == nullptr)
        variables = new juce::DynamicObject();

    variables->setProperty(name, value);
}

// Merges another sheet into this one. Without overwrite, missing properties and states are still
// filled in, but existing values stay. A list of names limits the copy, and an empty list lets all
// through; variables are merged in either case.
void StyleSheet::copyPropertiesFrom(const Ptr& other, bool overwrite, const juce::StringArray& names)
{
    // Copying a sheet into itself would append to the lists while they are being read.
    if (other == nullptr || other.get() == this)
        return;

    if (other->variables != nullptr)
    {
        if (variables != nullptr)
        {
            for (const auto& nv : other->variables->getProperties())
                variables->setProperty(nv.name, nv.value);
        }
        else
            variables = other->variables->clone();
    }

    const auto byMask = [](const auto& a, const auto& b) { return a.first < b.first; };

    for (size_t list = 0; list < 3; list++)
    {
        auto& own = properties[list];

        // the own properties by name, and those whose values grew: the
        // values of every sheet's property are kept in ascending order of
        // their masks, so the others stay sorted
        std::unordered_map<juce::String, size_t> places;
        std::vector<size_t> grown;
        places.reserve(own.size());

        // For a repeated name the first place is kept, which matches findProperty.
        for (size_t i = 0; i < own.size(); ++i)
            places.emplace(own[i].name, i);

        for (const auto& p : other->properties[list])
        {
            // "all" sets each value this list holds so far, in all its states, to the first value
            // of "all". It ignores the overwrite flag, the name filter and importance. Properties
            // that come later in the other sheet are not affected, so their order matters.
            if (p.name == "all")
            {
                if (p.values.empty())
                    continue;

                for (auto& target : own)
                    for (auto& v : target.values)
                        v.second = p.values.front().second;

                continue;
            }

            if (!names.isEmpty() && !names.contains(p.name))
                continue;

            // A new name is entered with the index that the following push_back will fill, so the
            // map stays in step with the list.
            const auto [place, isNew] = places.emplace(p.name, own.size());

            if (isNew)
            {
                own.push_back(p);
                continue;
            }

            auto& values = own[place->second].values;
            const auto before = values.size();
            const bool sorted = std::is_sorted(values.begin(), values.end(), byMask);

            // entries added for an earlier value of p can meet a later one
            // only when p repeats a mask
            const bool repeats =
                std::adjacent_find(p.values.begin(), p.values.end(),
                                   [](const auto& a, const auto& b) { return a.first >= b.first; }) != p.values.end();

            for (const auto& entry : p.values)
            {
                const auto mask = entry.first;
                const auto& value = entry.second; // a lambda may not take a structured binding
                bool found = false;

                // Works with an index because adding entries may move the values in memory. Equal
                // importance lets the incoming value win; a plain value does not replace an
                // important one. The state counts as found either way, so it is not added a second
                // time.
                auto take = [&](size_t i)
                {
                    found = true;

                    if (overwrite && value.important >= values[i].second.important)
                        values[i].second = value;
                };

                // The binary search covers just the entries present at the start, because added
                // ones sit unsorted behind them. If the values were not sorted to begin with, all
                // the old entries are scanned.
                size_t first = 0, last = before;

                if (sorted)
                {
                    const auto end = values.begin() + static_cast<std::ptrdiff_t>(before);
                    const auto key = std::make_pair(mask, PropertyValue());
                    first = static_cast<size_t>(std::lower_bound(values.begin(), end, key, byMask) - values.begin());
                    last = static_cast<size_t>(std::upper_bound(values.begin(), end, key, byMask) - values.begin());
                }

                for (auto i = first; i < last; ++i)
                    if (values[i].first == mask)
                        take(i);

                for (auto i = repeats ? before : values.size(); i < values.size(); ++i)
                    if (values[i].first == mask)
                        take(i);

                if (!found)
                    values.emplace_back(mask, value);
            }

            // Masks 0 and 4 merged with 0 and 1 give 0, 4, 1 at this point. Property::getValue
            // searches from the back and relies on ascending order, so the list is marked for
            // sorting.
            if (values.size() > before || !sorted)
                grown.push_back(place->second);
        }

        // Sorting once at the end avoids a sort for each added state. Entries with the same mask
        // keep their order, which decides which of them a search finds.
        for (const auto i : grown)
            std::stable_sort(own[i].values.begin(), own[i].values.end(), byMask);
    }
}

void StyleSheet::copyPropertiesFrom(const Ptr& other)
{
    if (other != nullptr)
        copyPropertiesFrom(other, true, keywords->inheritedProperties);
}

void StyleSheet::setDefaultTransition(int element, const TransitionData& t)
{
    if (element >= 0 && element < 3)
        defaultTransitions[static_cast<size_t>(element)] = t;
}

// Visits one list, or all three for All, until the callback returns true, and reports whether that
// happened. A number outside the range visits nothing. The callback may change a property but must
// not add to or remove from the list being walked.
bool StyleSheet::forEachProperty(int element, const std::function<bool(PseudoElementType, Property&)>& f)
{
    const int first = element == static_cast<int>(PseudoElementType::All) ? 0 : element;
    const int last = element == static_cast<int>(PseudoElementType::All) ? 2 : element;

    for (int i = juce::jmax(0, first); i <= juce::jmin(2, last); i++)
        for (auto& p : properties[static_cast<size_t>(i)])
            if (f(static_cast<PseudoElementType>(i), p))
                return true;

    return false;
}

TransitionData StyleSheet::getTransitionOrDefault(int element, const TransitionData& t) const
{
    // A transition given with the value itself goes first; the element's default is used when that
    // one is not active.
    if (t.active || element < 0 || element > 2)
        return t;

    return defaultTransitions[static_cast<size_t>(element)];
}

// Gives a name only for a sheet with a single selector that consists of one at-rule and has no
// parent; everything else gives empty text.
juce::String StyleSheet::getAtRuleName() const
{
    if (selectors.size() != 1)
        return {};

    const auto& cs = *selectors.getReference(0);

    if (cs.parentSelectors.empty() && cs.thisSelectors.size() == 1 &&
        cs.thisSelectors[0].selector.type == SelectorType::AtRule)
        return cs.thisSelectors[0].selector.name;

    return {};
}

bool StyleSheet::isAll() const
{
    for (const auto& cs : selectors)
        if (cs->isUniversal())
            return true;

    return false;
}

// True when one of the sheet's selectors has all its parts in the list. The list may hold more:
// ".a" matches a list of ".a" and ".b", but ".a.b" does not match ".a" alone. A universal entry on
// either side matches each part.
bool StyleSheet::matchesRawList(const juce::Array<Selector>& list) const
{
    auto found = [&list](const Selector& part)
    {
        if (part.type == SelectorType::All)
            return true;

        for (const auto& s : list)
            if (s.type == SelectorType::All || (s.type == part.type && s.name == part.name))
                return true;

        return false;
    };

    for (const auto& cs : selectors)
    {
        if (!cs->parentSelectors.empty())
        {
            const auto& pp = cs->parentSelectors;

            // A selector that depends on a parent cannot be checked against a flat list, so it is
            // skipped unless the parent is the universal selector.
            if (pp.size() != 1 || pp[0].selector.type != SelectorType::All)
                continue;
        }

        bool all = !cs->thisSelectors.empty();

        for (const auto& part : cs->thisSelectors)
            all = all && found(part.selector);

        if (all)
            return true;
    }

    return false;
}

// The order of the selectors does not matter, so "a, b" matches "b, a".
bool StyleSheet::matchesComplexSelectorList(const juce::Array<ComplexSelector::Ptr>& list) const
{
    if (list.size() != selectors.size())
        return false;

    for (const auto& own : selectors)
    {
        bool found = false;

        for (const auto& other : list)
            found = found || *own == *other;

        if (!found)
            return false;
    }

    return true;
}

// Pools type, id and classes of all the sheet's selectors and compares them with those of the
// list; parent selectors are left out. Types conflict only if both sides name one, whereas the id
// must be equal, including when one side has none. Classes must be the same set in any order. On a
// match the number stored with the list's first entry is returned, or 0 for an empty list.
std::pair<bool, int> StyleSheet::matchesElementIdAndClasses(const juce::Array<RawSelector>& list) const
{
    struct Parts
    {
        void add(const Selector& s)
        {
            if (s.type == SelectorType::Type)
                type = s.name;
            else if (s.type == SelectorType::ID)
                id = s.name;
            else if (s.type == SelectorType::Class)
                classes.addIfNotAlreadyThere(s.name);
        }

        juce::String type, id;
        juce::StringArray classes;
    };

    Parts own, other;

    for (const auto& cs : selectors)
        for (const auto& item : cs->thisSelectors)
            own.add(item.selector);

    for (const auto& raw : list)
        other.add(raw.first);

    if (own.type.isNotEmpty() && other.type.isNotEmpty() && own.type != other.type)
        return {false, 0};

    if (own.id != other.id || own.classes.size() != other.classes.size())
        return {false, 0};

    for (const auto& c : own.classes)
        if (!other.classes.contains(c))
            return {false, 0};

    return {true, list.isEmpty() ? 0 : list.getFirst().second};
}

juce::String StyleSheet::toString() const
{
    juce::StringArray names;

    for (const auto& cs : selectors)
        names.add(cs->toString());

    // the selectors lead once; a pseudo-element's block repeats them with its name
    const auto selectorText = names.joinIntoString(", ");

    // gathered in one buffer: a juce::String copies itself on each append
    juce::MemoryOutputStream s;
    s << selectorText;

    // The list index is the pseudo-element number: 0 is the element itself and prints without a
    // suffix. A list without properties prints no block.
    for (size_t i = 0; i < 3; i++)
    {
        if (properties[i].empty())
            continue;

        if (i > 0)
            s << selectorText << "::" << getPseudoElementName(static_cast<int>(i));

        s << " {\n";

        for (const auto& p : properties[i])
            s << p.toString();

        s << "}\n";
    }

    return s.toUTF8();
}

} // namespace simple_css
} // namespace runa
