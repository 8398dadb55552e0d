// Untrusted value texts of style sheets: colours, gradients, shadow tokens and
// stored shadow texts, transform lists, interrupted transition starts and
// cubic-bezier points. Every reader and writer gives finite results, and
// what the writers print reads back to the same lists.

#include "css/StyleSheet.h"
#include "css/TimingFunction.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{

using namespace runa::simple_css;

bool finite(float v)
{
    return std::isfinite(v);
}

bool finite(juce::Point<float> p)
{
    return finite(p.x) && finite(p.y);
}

// Runs on parsed values and on blends of two, so interpolation may not grow the stop list past 64
// either.
void checkGradient(const ColourOrGradient& v)
{
    FUZZ_CHECK(v.second.getNumColours() <= 64);

    // With no stops the value is a plain colour, held in its first member, so the gradient's end
    // points are not looked at.
    if (v.second.getNumColours() > 0)
        FUZZ_CHECK(finite(v.second.point1) && finite(v.second.point2));
}

// Lists the outer shadows first and the inner ones after them, whatever their order in the text. A
// text with an inner shadow before an outer one comes out as outer, inner, and keeps that order
// when printed and read again, which the comparison by index relies on.
std::vector<ShadowParameters> readStored(const juce::String& stored, juce::Rectangle<float> area)
{
    const ShadowParser p(stored, area);
    auto all = p.getShadowParameters(false);
    const auto inner = p.getShadowParameters(true);
    all.insert(all.end(), inner.begin(), inner.end());
    return all;
}

// Compares by position and with exact equality, so a reordered list or a rounded number counts as
// different. A NaN radius or spread fails too, since NaN never equals itself.
bool sameShadows(const std::vector<ShadowParameters>& a, const std::vector<ShadowParameters>& b)
{
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); i++)
        if (a[i].colour != b[i].colour || a[i].offset != b[i].offset || a[i].radius != b[i].radius ||
            a[i].spread != b[i].spread || a[i].inner != b[i].inner)
            return false;

    return true;
}

} // namespace

// The stages share only the text, its halves and the area, so each can be changed alone; within a
// stage, later steps read what earlier ones gave.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = fuzztext::toText(data, size);
    const juce::Rectangle<float> area(0.0f, 0.0f, 120.0f, 40.0f);

    // the text against itself, and its two halves against each other
    const auto half = text.length() / 2;
    // Split by characters, not bytes: a text of 5 gives a first half of 2 and a second of 3.
    const auto first = text.substring(0, half);
    const auto second = text.substring(half);

    const auto colour = parseColourValue(area, juce::Colours::red, text);
    checkGradient(colour);
    // The wrapper leads into the gradient syntax even when the input never spells the function
    // name.
    const auto other = parseColourValue(area, {}, "linear-gradient(" + second + ")");
    checkGradient(other);

    for (float t : {0.0f, 0.5f, 1.0f})
        checkGradient(interpolateColourOrGradient(colour, other, t));

    const auto printed = printColourOrGradient(area, colour);
    FUZZ_CHECK(runa::Utf8::isWellFormed(printed));

    // Only a plain colour must read back equal; a printed gradient is checked for its encoding
    // alone.
    if (colour.second.getNumColours() == 0)
        FUZZ_CHECK(parseColourValue(area, {}, printed).first == colour.first);

    // shadows from value tokens, in the stored form, and printed again
    std::vector<juce::String> tokens;

    // Repeated spaces give empty tokens, which are dropped.
    for (const auto& t : juce::StringArray::fromTokens(text, " ", "()"))
        if (t.isNotEmpty())
            tokens.push_back(t);

    const auto stored = ShadowParser(tokens).toString();
    FUZZ_CHECK(runa::Utf8::isWellFormed(stored));
    const auto shadows = readStored(stored, area);
    FUZZ_CHECK(shadows.size() <= ShadowParser::maxShadows);
    // Compares the lists and not the texts, so the printed form may differ from the stored one.
    FUZZ_CHECK(sameShadows(readStored(printShadows(shadows), area), shadows));
    // The raw input skips the token reader here, so malformed stored forms are reached as well.
    const auto direct = readStored(text, area);
    FUZZ_CHECK(direct.size() <= ShadowParser::maxShadows);
    interpolateShadows(shadows, direct, 0.5f);

    // transform lists
    const auto transforms = TransformParser::parse(text, area, 16.0f);
    FUZZ_CHECK(transforms.size() <= 64);
    const auto reread = TransformParser::parse(printTransforms(transforms), area, 16.0f);
    size_t named = 0;

    // Counts the types after matrix in the enum, the ones expected to survive printing. For three
    // transforms of which one is a matrix, the count is 2 and the reread list must hold exactly 2.
    for (const auto& d : transforms)
        named += d.type > TransformParser::matrix ? 1 : 0;

    FUZZ_CHECK(reread.size() <= transforms.size());

    for (const auto& d : reread)
        FUZZ_CHECK(d.type > TransformParser::matrix);

    FUZZ_CHECK(reread.size() == named);

    const auto mixed = interpolateTransforms(transforms, TransformParser::parse(second, area, 16.0f), 0.5f);
    juce::ignoreUnused(TransformParser::TransformData::toTransform(mixed, area.getCentre()));

    // an interrupted start text, as the animator writes it, or broken
    StyleSheet sheet(Selector(SelectorType::Class, "a"));
    StyleSheet::TransitionValue tv;
    tv.active = true;
    // Input with its own "~" is used whole and may have any number of parts. Otherwise the halves
    // make a regular text: "4px8px" becomes "4px~8px~0.5".
    tv.startValue = text.containsChar('~') ? text : first + "~" + second + "~0.5";
    tv.endValue = "10px";
    tv.progress = 0.5;

    const auto px = TypedTransitionEvaluator<float>(
                        sheet, nullptr, "width", tv,
                        [&](const juce::String& t) { return parsePixelValue("width", sheet, area, t); },
                        [](const float& a, const float& b, float alpha) { return (1.0f - alpha) * a + alpha * b; },
                        [](const float& f) { return juce::String(f); })
                        .evaluate();
    FUZZ_CHECK(finite(px));

    // cubic-bezier points
    if (auto curve = getTimingFunction("cubic-bezier(" + text + ")"))
        for (double x : {-0.5, 0.0, 0.25, 0.5, 0.75, 1.0, 1.5})
            FUZZ_CHECK(std::isfinite(curve(x)));

    return 0;
}
