#include "css/TransformParser.h"

#include "core/util/StoredNumber.h"
#include "css/ColourParser.h"
#include "css/ExpressionParser.h"
#include "css/KeywordDataBase.h"

#include "core/util/FloatSanitizers.h"

namespace runa
{
namespace simple_css
{

namespace
{
constexpr int maxNameLength = 19;

// longer lists from a style sheet are cut here
constexpr size_t maxTransforms = 64;

float defaultValue(int type)
{
    return (type >= TransformParser::scale && type <= TransformParser::scaleZ) ||
                   (type >= TransformParser::skew && type <= TransformParser::skewY)
               ? 1.0f
               : 0.0f;
}
} // namespace

TransformParser::TransformData::TransformData(int t) : type(t)
{
    values[0] = values[1] = defaultValue(t);
}

std::vector<TransformParser::TransformData> TransformParser::parse(const juce::String& text,
                                                                   juce::Rectangle<float> area, float fontSize)
{
    static const auto database = KeywordDataBase::getShared();
    const auto& names = database->expressionKeywords.at("transform");

    std::vector<TransformData> list;
    auto p = text.getCharPointer();

    while (!p.isEmpty())
    {
        juce::String name;

        while (!p.isEmpty() && *p != '(')
        {
            const auto c = p.getAndAdvance();

            // the written form puts each function on a line of its own, "none" included
            if (juce::CharacterFunctions::isWhitespace(c))
                name.clear();
            else if (name.length() < maxNameLength)
                name << juce::String::charToString(c);
        }

        if (p.isEmpty() || list.size() >= maxTransforms)
            break;

        ++p;

        const auto index = names.indexOf(name);
        TransformData d(index < 0 ? none : index);
        int numArguments = 0;

        while (!p.isEmpty())
        {
            juce::String argument;

            while (!p.isEmpty() && *p != ',' && *p != ')')
            {
                const auto c = p.getAndAdvance();

                if (argument.length() < maxNameLength)
                    argument << juce::String::charToString(c);
            }

            const ExpressionParser::Context c{
                numArguments == 0, d.type < scale ? area : juce::Rectangle<float>(0.0f, 0.0f, 1.0f, 1.0f), fontSize};

            if (numArguments < 2)
                d.values[numArguments] = ExpressionParser::evaluate(argument.trim(), c);

            numArguments++;

            if (p.isEmpty())
                break;

            if (p.getAndAdvance() == ')')
                break;
        }

        d.numValues = juce::jmin(2, numArguments);
        list.push_back(d);
    }

    return list;
}

juce::AffineTransform TransformParser::TransformData::toTransform(const std::vector<TransformData>& list,
                                                                  juce::Point<float> centre)
{
    juce::AffineTransform t;
    const auto moveToCentre = !list.empty() && !centre.isOrigin();

    if (moveToCentre)
        t = juce::AffineTransform::translation(-centre);

    for (const auto& d : list)
    {
        const auto first = d.values[0];
        const auto second = d.numValues == 2 ? d.values[1] : first;

        if (d.type >= translate && d.type <= translateZ)
            t = t.translated(first, second);
        else if (d.type >= scale && d.type <= scaleZ)
            t = t.scaled(first, second);
        else if (d.type >= rotate && d.type <= rotateZ)
            t = t.rotated(first);
        else if (d.type >= skew && d.type <= skewY)
            t = t.sheared(first, second);
    }

    if (moveToCentre)
        t = t.translated(centre);

    return t;
}

TransformParser::TransformData TransformParser::TransformData::interpolate(const TransformData& end, float a) const
{
    TransformData r(juce::jmax(type, end.type));
    r.numValues = juce::jmax(numValues, end.numValues);
    const auto s = numValues == 1 ? values[0] : values[1];
    r.values[0] = (1.0f - a) * values[0] + a * end.values[0];
    r.values[1] = (1.0f - a) * s + a * end.values[1];
    return r;
}

juce::ColourGradient GradientParser::parse(juce::Rectangle<float> area, const juce::String& arguments)
{
    juce::StringArray pieces;
    pieces.addTokens(arguments, ",", "()");
    pieces.trim();
    pieces.removeEmptyStrings();

    const auto L = area.getX(), T = area.getY(), R = area.getRight(), B = area.getBottom();

    juce::ColourGradient g;
    g.isRadial = false;
    g.point1 = {L, T};
    g.point2 = {L, B};
    g.clearColours();

    int first = 0;

    if (pieces[0].startsWith("to "))
    {
        const auto dir = pieces[0].substring(3);
        const auto top = dir.contains("top"), left = dir.contains("left"), bottom = dir.contains("bottom"),
                   right = dir.contains("right");

        using P = juce::Point<float>;
        P p1, p2;

        if (top && !bottom && !left && !right)
            p1 = {L, B}, p2 = {L, T};
        else if (top && left && !bottom && !right)
            p1 = {R, B}, p2 = {L, T};
        else if (top && right && !bottom && !left)
            p1 = {L, B}, p2 = {R, T};
        else if (bottom && !top && !left && !right)
            p1 = {L, T}, p2 = {L, B};
        else if (bottom && left && !top && !right)
            p1 = {R, T}, p2 = {L, B};
        else if (bottom && right && !top && !left)
            p1 = {L, T}, p2 = {R, B};
        else if (left && !right && !top && !bottom)
            p1 = {R, T}, p2 = {L, T};
        else if (right && !left && !top && !bottom)
            p1 = {L, T}, p2 = {R, T};

        g.point1 = p1;
        g.point2 = p2;
        first = 1;
    }
    else if (pieces[0].endsWith("deg"))
    {
        const auto angle = static_cast<float>(StoredNumber::toInt(pieces[0]));
        const auto m = juce::jmax(area.getWidth(), area.getHeight());
        const auto c = area.getCentre();
        const auto rotation = juce::AffineTransform::rotation(
            angle / 180.0f * juce::MathConstants<float>::pi + juce::MathConstants<float>::pi, c.x, c.y);
        g.point1 = juce::Point<float>(c.x, T + (area.getHeight() - m) * 0.5f).transformedBy(rotation);
        g.point2 = juce::Point<float>(c.x, T + (area.getHeight() + m) * 0.5f).transformedBy(rotation);
        first = 1;
    }

    const auto n = pieces.size() - first;
    juce::Colour last;

    for (int i = 0; i < n && g.getNumColours() < maxStops; i++)
    {
        const auto& piece = pieces[first + i];
        juce::StringArray parts;
        parts.addTokens(piece, " ", "()");
        parts.removeEmptyStrings();

        if (parts.size() <= 1)
        {
            last = ColourParser::getColour(piece);
            auto position = static_cast<float>(i) / static_cast<float>(juce::jmax(n - 1, 1));
            FloatSanitizers::sanitizeFloatNumber(position);
            g.addColour(juce::jlimit(0.0f, 1.0f, position), last);
            continue;
        }

        last = ColourParser::getColour(parts[0]);

        if (g.getNumColours() == 0)
            g.addColour(0.0, last);

        for (int j = 1; j < parts.size() && g.getNumColours() < maxStops; j++)
            g.addColour(juce::jlimit(0.0, 1.0, StoredNumber::toInt(parts[j]) / 100.0), last);
    }

    // the first stop sits at 0 even without any colour ("linear-gradient(to right)"):
    // JUCE reads positions before the first stop out of bounds
    if (g.getNumColours() == 0)
        g.addColour(0.0, last);

    while (g.getNumColours() < 2)
        g.addColour(1.0, last);

    return g;
}

juce::String GradientParser::toString(juce::Rectangle<float> area, const juce::ColourGradient& gradient)
{
    const juce::Point<float> lt(area.getX(), area.getY()), rt(area.getRight(), area.getY()),
        lb(area.getX(), area.getBottom()), rb(area.getRight(), area.getBottom());
    const auto p1 = gradient.point1;
    const auto p2 = gradient.point2;

    juce::String direction;

    if (p2 == lt)
        direction = p1 == lb ? "to top" : p1 == rb ? "to left top" : "to left";
    else if (p2 == rt)
        direction = p1 == lt ? "to right" : p1 == lb ? "to right top" : "to top";
    else if (p2 == lb)
        direction = p1 == lt ? "to bottom" : p1 == rt ? "to left bottom" : p1 == rb ? "to left" : "to bottom";
    else if (p2 == rb)
        direction = p1 == lt ? "to right bottom" : p1 == rt ? "to bottom" : "to right";
    else
        direction = juce::String(juce::roundToInt(std::atan2(p2.x - p1.x, p1.y - p2.y) * 57.295776f)) + "deg";

    juce::String s = "linear-gradient(" + direction;

    for (int i = 0; i < gradient.getNumColours(); i++)
        s << ", #"
          << juce::String::toHexString(
                 static_cast<juce::int64>(gradient.getColourAtPosition(gradient.getColourPosition(i)).getARGB()));

    return s + ")";
}

} // namespace simple_css
} // namespace runa
