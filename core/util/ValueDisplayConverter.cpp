/*
 * Shows a control's value as text, reads text back as a value, and packs the converter into a
 * compact string. The standard conversions are small function objects that carry their enum value,
 * which lets a stored std::function be recognised and saved by name. Packing goes from value tree
 * to zstd frame to base-64 text; unpacking reverses this and checks the sizes before it expands
 * anything. Both display directions try the items first, then the function, then a plain number.
 */
#include "core/util/ValueDisplayConverter.h"

#include "core/compression/ZCompressor.h"
#include "core/util/MemoryBlockText.h"
#include "core/util/TempoSyncer.h"

#include <juce_data_structures/juce_data_structures.h>

#include <zstd.h>

#include <cmath>

namespace runa
{

namespace value_display_converter_detail
{
using SF = ValueDisplayConverter::StandardFunction;

// Indexed by the enum value, so the order must match StandardFunction. The names are also written
// into compact texts, so a renamed entry would no longer be found when an older text is read.
const char* const functionNames[] = {"Frequency", "Time", "TempoSync", "Pan", "NormalizedPercentage"};

// A converter text holds a few fields, but an item list may be long. The
// writer gives nothing rather than a text the reader would refuse, and the
// reader expands no frame that names more than this.
constexpr unsigned long long maxTreeSize = 1ull << 25;

// the base-64 text of a frame of that size that did not compress
constexpr int maxCompactTextLength = (int)(maxTreeSize / 3 * 4 + (1 << 20));

// halves go to the even neighbour
double roundHalfEven(double v)
{
    // With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(v);
}

// the rounded value as an int, limited so that huge or invalid values convert safely
int roundedIndex(double v)
{
    // Written as a negated test so that NaN, which fails every comparison, is caught too. The -1
    // then shows as "Invalid".
    if (!(std::abs(v) < 1.0e9))
        return -1;

    return (int)roundHalfEven(v);
}

juce::String roundedText(double v)
{
    if (!std::isfinite(v))
        return juce::String(v);

    // An int64 ends near 9.2e18, so the cast below is reached only by values that fit.
    if (std::abs(v) >= 1.0e18)
        return juce::String(v, 0);

    return juce::String((juce::int64)roundHalfEven(v));
}

/** The value-to-text half; its type tells which standard conversion a
    std::function holds. */
struct StandardValueToText
{
    // Part of the object's state, so that getStandardValueToText() can read it back out of the
    // std::function.
    SF function;

    juce::String operator()(double v) const
    {
        switch (function)
        {
        // Examples: 25 gives "25.0 Hz", 440 gives "440 Hz" and 2500 gives "2.5 kHz".
        case SF::Frequency:
            if (v < 30.0)
                return juce::String(v, 1) + " Hz";
            if (v < 1000.0)
                return roundedText(v) + " Hz";
            return juce::String(v / 1000.0, 1) + " kHz";
        case SF::Time:
            // The limit is exclusive: 1000 gives "1000ms", 1500 gives "1.5s".
            if (v > 1000.0)
                return juce::String(v * 0.001, 1) + "s";
            return roundedText(v) + "ms";
        case SF::TempoSync:
            // Fills the table before the lookup, so a converter does not depend on start-up order;
            // later calls copy nothing.
            TempoSyncer::initTempoData();
            return TempoSyncer::getTempoName(roundedIndex(v));
        case SF::Pan:
            return roundedText(std::abs(v * 100.0)) + (v > 0.0 ? "R" : "L");
        case SF::NormalizedPercentage:
            return roundedText(v * 100.0) + "%";
        case SF::numStandardFunctions:
            break;
        }

        return juce::String(v);
    }
};

// The text-to-value half: it takes the number at the start of the text and lets the unit letters
// decide the scale.
struct StandardTextToValue
{
    SF function;

    double operator()(const juce::String& t) const
    {
        const auto number = t.getDoubleValue();

        switch (function)
        {
        case SF::Frequency:
            // "2.5 kHz" gives 2500, "440 Hz" stays 440.
            return t.containsChar('k') ? number * 1000.0 : number;
        case SF::Time:
            // An 's' alone means seconds, so "1.5s" gives 1500; the 'm' in "250ms" keeps it at
            // 250.
            return (t.containsChar('s') && !t.containsChar('m')) ? number * 1000.0 : number;
        case SF::TempoSync:
        {
            TempoSyncer::initTempoData();
            // A text that is no division name gives 5, the quarter note.
            return (double)TempoSyncer::getTempoIndex(t);
        }
        case SF::Pan:
        case SF::NormalizedPercentage:
            return number * 0.01;
        case SF::numStandardFunctions:
            break;
        }

        return number;
    }
};

using Compressor = zstd::ZCompressor<zstd::NoDictionaryProvider<void>>;

// This type and the property names below are the stored format; writer and reader share them, and
// changing one makes existing texts unreadable in that part.
const juce::Identifier treeType("ValueConverter");
const juce::Identifier itemsId("items");
const juce::Identifier activeId("active");
const juce::Identifier suffixId("suffix");
const juce::Identifier functionId("function");
} // namespace value_display_converter_detail

juce::String ValueDisplayConverter::getStandardFunctionName(StandardFunction f)
{
    const auto index = (int)f;

    if (juce::isPositiveAndBelow(index, (int)StandardFunction::numStandardFunctions))
        return value_display_converter_detail::functionNames[index];

    return {};
}

ValueDisplayConverter::StandardFunction ValueDisplayConverter::getStandardFunction(const juce::String& name)
{
    for (int i = 0; i < (int)StandardFunction::numStandardFunctions; ++i)
        if (name == value_display_converter_detail::functionNames[i])
            return (StandardFunction)i;

    // Also the result for an empty name, which is what a tree without the "function" property
    // supplies.
    return StandardFunction::numStandardFunctions;
}

ValueDisplayConverter::ValueToTextFunction ValueDisplayConverter::createValueToText(StandardFunction f)
{
    // An empty std::function tests false, which sends the display methods on to their plain number
    // path.
    if (f == StandardFunction::numStandardFunctions)
        return {};

    return value_display_converter_detail::StandardValueToText{f};
}

ValueDisplayConverter::TextToValueFunction ValueDisplayConverter::createTextToValue(StandardFunction f)
{
    if (f == StandardFunction::numStandardFunctions)
        return {};

    return value_display_converter_detail::StandardTextToValue{f};
}

void ValueDisplayConverter::setStandardFunctions(StandardFunction f)
{
    valueToText = createValueToText(f);
    textToValue = createTextToValue(f);
}

ValueDisplayConverter::StandardFunction ValueDisplayConverter::getStandardValueToText() const
{
    // target() matches only the exact stored type, so createValueToText() must store the object
    // directly; inside a lambda it would not be recognised.
    if (auto* standard = valueToText.target<value_display_converter_detail::StandardValueToText>())
        return standard->function;

    return StandardFunction::numStandardFunctions;
}

juce::String ValueDisplayConverter::toCompactString() const
{
    using namespace value_display_converter_detail;

    juce::ValueTree v(treeType);

    if (!itemList.isEmpty())
        v.setProperty(itemsId, itemList.joinIntoString("\n"), nullptr);

    v.setProperty(activeId, active, nullptr);

    if (suffix.isNotEmpty())
        v.setProperty(suffixId, suffix, nullptr);

    const auto f = getStandardValueToText();

    if (f != StandardFunction::numStandardFunctions)
        v.setProperty(functionId, getStandardFunctionName(f), nullptr);

    Compressor compressor(2, 19);
    juce::MemoryBlock mb;

    // zstd reports an unknown or invalid size as a value near the top of the unsigned range, so
    // this one comparison refuses those as well.
    if (compressor.compress(v, mb).failed() || ZSTD_getFrameContentSize(mb.getData(), mb.getSize()) > maxTreeSize)
        return {};

    auto text = MemoryBlockText::encode(mb.getData(), mb.getSize());
    return text.length() <= maxCompactTextLength ? text : juce::String();
}

ValueDisplayConverter ValueDisplayConverter::fromCompactString(const juce::String& text)
{
    using namespace value_display_converter_detail;

    ValueDisplayConverter c;

    // The length limit is 33554432 / 3 * 4 + 1048576 = 45787816 characters, tested before any
    // decoding work.
    if (text.isEmpty() || text.length() > maxCompactTextLength)
        return c;

    // the checked reader: a bad byte count allocates nothing
    juce::MemoryBlock mb;

    if (!MemoryBlockText::decode(text, mb) || mb.isEmpty())
        return c;

    // the frame names its size; a tree larger than any converter is refused
    // before anything is expanded
    const auto contentSize = ZSTD_getFrameContentSize(mb.getData(), mb.getSize());

    if (contentSize == ZSTD_CONTENTSIZE_ERROR || contentSize == ZSTD_CONTENTSIZE_UNKNOWN || contentSize > maxTreeSize)
        return c;

    Compressor compressor(2, 19);
    juce::ValueTree v;

    if (compressor.expand(mb, v).failed() || !v.hasType(treeType))
        return c;

    // the suffix is not read back
    c.active = (bool)v[activeId];

    // Trimming serves only the blank test here; a kept line goes in with its own inner spacing.
    for (const auto& line : juce::StringArray::fromLines(v[itemsId].toString().trim()))
        if (line.trim().isNotEmpty())
            c.itemList.add(line);

    // Without a known name this clears both functions.
    c.setStandardFunctions(getStandardFunction(v[functionId].toString()));
    return c;
}

juce::String ValueDisplayConverter::getTextForValue(double v) const
{
    if (!active)
        return juce::String(v, 0);

    // An item is returned alone, without the suffix; 1.6 rounds to index 2, the third item.
    if (!itemList.isEmpty())
        return itemList[juce::jlimit(0, itemList.size(), juce::roundToInt(v))];

    if (valueToText)
        return valueToText(v);

    // A step of 0.01 gives -log10 = 2, so 1.5 shows as "1.50"; a step of 10 gives -1, limited to
    // 0. A step of zero or less has no usable logarithm and takes 4.
    const auto decimals = stepSize > 0.0 ? juce::jlimit(0, 4, juce::roundToInt(-std::log10(stepSize))) : 4;

    // the text form of a double with no decimals would write them all
    return (decimals > 0 ? juce::String(v, decimals) : juce::String(juce::roundToInt(v))) + suffix;
}

double ValueDisplayConverter::getValueForText(const juce::String& text) const
{
    // Same order as getTextForValue(), so a text is read by the kind of source that wrote it.
    if (active && !itemList.isEmpty())
        return (double)itemList.indexOf(text);

    if (active && textToValue)
        return textToValue(text);

    return text.getDoubleValue();
}

} // namespace runa
