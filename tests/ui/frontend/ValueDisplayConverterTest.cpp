/*
 * Pins down how a converter between numbers and display text is saved as a compact string: a value
 * tree of type ValueConverter, compressed with zstd and written as text by juce::MemoryBlock. The
 * helpers decode() and encode() do the two halves without the converter, so its writer and reader
 * can be tested apart as well as in a round trip. Other tests cover the standard functions in both
 * directions, bad or oversized input, and the converters that combo boxes and toggle buttons hand
 * out.
 */
#include "core/util/ValueDisplayConverter.h"
#include "core/compression/ZCompressor.h"
#include "ui/frontend/RuComboBox.h"
#include "ui/frontend/RuToggleButton.h"

#include <gtest/gtest.h>

#include <limits>

namespace runa
{
namespace
{

using SF = ValueDisplayConverter::StandardFunction;

/** The tree of a compact string, read back by hand. */
juce::ValueTree decode(const juce::String& compact)
{
    // JUCE's own format, with the byte count and a dot ahead of the data, so a general base64
    // decoder would not read it.
    juce::MemoryBlock mb;
    EXPECT_TRUE(mb.fromBase64Encoding(compact)) << compact;

    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor(2, 19);
    juce::ValueTree v;
    // GoogleTest's ASSERT macros need a void function, so a failure here is recorded and the
    // caller goes on with an invalid tree.
    EXPECT_TRUE(compressor.expand(mb, v).wasOk());
    return v;
}

// A value tree keeps its properties in the order they were first set, so the joined names also
// show the order in which the writer sets them.
juce::StringArray propertyNames(const juce::ValueTree& v)
{
    juce::StringArray names;

    for (int i = 0; i < v.getNumProperties(); ++i)
        names.add(v.getPropertyName(i).toString());

    return names;
}

TEST(ValueDisplayConverter, DefaultsAreInactiveWithoutFunctionsItemsOrSuffix)
{
    ValueDisplayConverter c;

    EXPECT_FALSE(c.active);
    EXPECT_FALSE(c.valueToText);
    EXPECT_FALSE(c.textToValue);
    EXPECT_TRUE(c.itemList.isEmpty());
    EXPECT_DOUBLE_EQ(c.stepSize, 0.01);
    EXPECT_TRUE(c.suffix.isEmpty());
}

TEST(ValueDisplayConverter, CompactTreeHoldsOnlyWhatIsSetInItsOrder)
{
    struct Case
    {
        const char* name;
        bool active;
        juce::StringArray items;
        juce::String suffix;
        int function; // -1 none, -2 a function that is not standard
        const char* expectedProperties;
    };

    // The active flag is written even when false, the other properties only when set. A function
    // supplied by the caller has no standard name to store, so the custom case leaves no trace of
    // it in the tree.
    const Case cases[] = {
        {"only active", true, {}, {}, -1, "active"},
        {"inactive", false, {}, {}, -1, "active"},
        {"everything", true, {"A", "B"}, " Hz", (int)SF::Frequency, "items,active,suffix,function"},
        {"suffix only", false, {}, "dB", -1, "active,suffix"},
        {"custom function", true, {}, {}, -2, "active"},
        {"percent", true, {}, {}, (int)SF::NormalizedPercentage, "active,function"},
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE(tc.name);

        ValueDisplayConverter c;
        c.active = tc.active;
        c.itemList = tc.items;
        c.suffix = tc.suffix;

        // With -1 neither branch runs and the converter stays without functions.
        if (tc.function == -2)
            c.valueToText = [](double v) { return juce::String(v); };
        else if (tc.function >= 0)
            c.setStandardFunctions((SF)tc.function);

        const auto compact = c.toCompactString();
        ASSERT_TRUE(compact.isNotEmpty());

        const auto v = decode(compact);
        EXPECT_TRUE(v.hasType("ValueConverter"));
        EXPECT_EQ(propertyNames(v).joinIntoString(","), tc.expectedProperties);
        EXPECT_EQ((bool)v["active"], tc.active);

        if (!tc.items.isEmpty())
        {
            // The list is stored as one string with a line break between the items.
            EXPECT_EQ(v["items"].toString(), tc.items.joinIntoString("\n"));
        }

        if (tc.suffix.isNotEmpty())
        {
            EXPECT_EQ(v["suffix"].toString(), tc.suffix);
        }

        if (tc.function >= 0)
        {
            EXPECT_EQ(v["function"].toString(), ValueDisplayConverter::getStandardFunctionName((SF)tc.function));
        }
    }
}

TEST(ValueDisplayConverter, EveryStandardFunctionIsNamedInTheCompactForm)
{
    // In the order of the enum, as the loop uses the same number for both. A new standard function
    // needs its name here at the same place, or the loop reads past the end.
    const char* names[] = {"Frequency", "Time", "TempoSync", "Pan", "NormalizedPercentage"};

    for (int i = 0; i < (int)SF::numStandardFunctions; ++i)
    {
        ValueDisplayConverter c;
        c.active = true;
        c.setStandardFunctions((SF)i);

        EXPECT_EQ(c.getStandardValueToText(), (SF)i);
        EXPECT_EQ(decode(c.toCompactString())["function"].toString(), names[i]);
        EXPECT_EQ(ValueDisplayConverter::getStandardFunction(names[i]), (SF)i);
    }

    // The enum's count doubles as the answer for an unknown name, so callers must compare with it
    // before using the result.
    EXPECT_EQ(ValueDisplayConverter::getStandardFunction("Decibel"), SF::numStandardFunctions);
}

TEST(ValueDisplayConverter, StandardConversionsBothWays)
{
    struct ToText
    {
        SF f;
        double value;
        const char* text;
    };

    // The number format depends on the size: 20 Hz keeps a decimal, 440.4 loses it and 2500 moves
    // to kHz, while 1000 ms is still shown in ms. TempoSync treats the value as an index, so 0.4
    // lands on entry 0, and 19 is already outside the table. Pan is scaled by 100, and its centre
    // counts as left.
    const ToText toText[] = {
        {SF::Frequency, 20.0, "20.0 Hz"},
        {SF::Frequency, 440.4, "440 Hz"},
        {SF::Frequency, 2500.0, "2.5 kHz"},
        {SF::Time, 500.0, "500ms"},
        {SF::Time, 1000.0, "1000ms"},
        {SF::Time, 1500.0, "1.5s"},
        {SF::TempoSync, 5.0, "1/4"},
        {SF::TempoSync, 0.4, "1/1"},
        {SF::TempoSync, 19.0, "Invalid"},
        {SF::Pan, -0.5, "50L"},
        {SF::Pan, 0.25, "25R"},
        {SF::Pan, 0.0, "0L"},
        {SF::NormalizedPercentage, 0.5, "50%"},
        {SF::NormalizedPercentage, 0.125, "12%"},
    };

    for (const auto& tc : toText)
        EXPECT_EQ(ValueDisplayConverter::createValueToText(tc.f)(tc.value), tc.text)
            << ValueDisplayConverter::getStandardFunctionName(tc.f) << " " << tc.value;

    struct ToValue
    {
        SF f;
        const char* text;
        double value;
    };

    // Units are folded back into Hz and milliseconds: 2 kHz gives 2 * 1000, and 1.5s gives 1500.
    // Unknown tempo text gives 5, the index of 1/4, so the result does not tell a failed lookup
    // from a real 1/4.
    const ToValue toValue[] = {
        {SF::Frequency, "2 kHz", 2000.0},
        {SF::Frequency, "440 Hz", 440.0},
        {SF::Time, "1.5s", 1500.0},
        {SF::Time, "20ms", 20.0},
        {SF::TempoSync, "1/8T", 9.0},
        {SF::TempoSync, "nonsense", 5.0},
        {SF::Pan, "50R", 0.5},
        {SF::NormalizedPercentage, "50", 0.5},
    };

    for (const auto& tc : toValue)
        EXPECT_DOUBLE_EQ(ValueDisplayConverter::createTextToValue(tc.f)(tc.text), tc.value)
            << ValueDisplayConverter::getStandardFunctionName(tc.f) << " " << tc.text;
}

TEST(ValueDisplayConverter, CompactStringReadsBackAndBadTextGivesAnInactiveConverter)
{
    ValueDisplayConverter c;
    c.active = true;
    c.itemList = {"Off", "On"};
    c.suffix = "%";
    c.setStandardFunctions(SF::Pan);

    // The string holds just the name of the standard function; the reader sets up both directions
    // from it.
    const auto back = ValueDisplayConverter::fromCompactString(c.toCompactString());
    EXPECT_TRUE(back.active);
    EXPECT_EQ(back.itemList, c.itemList);
    EXPECT_TRUE(back.suffix.isEmpty()) << "the suffix is not read back";
    EXPECT_EQ(back.getStandardValueToText(), SF::Pan);
    ASSERT_TRUE(back.textToValue);
    EXPECT_DOUBLE_EQ(back.textToValue("30L"), 0.3);

    // Unreadable text is no error for the caller: the result is a converter in its inactive
    // default state.
    for (const auto* bad : {"", "not base 64 at all", "12.ABCDEFG", "4.AAAA"})
    {
        const auto broken = ValueDisplayConverter::fromCompactString(bad);
        EXPECT_FALSE(broken.active) << bad;
        EXPECT_FALSE(broken.valueToText) << bad;
        EXPECT_TRUE(broken.itemList.isEmpty()) << bad;
    }
}

/** A compact string of any tree, as toCompactString() writes one. */
juce::String encode(const juce::ValueTree& v)
{
    // Lets the tests give the reader trees the writer would not produce, such as one of another
    // type.
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor(2, 19);
    juce::MemoryBlock mb;
    EXPECT_TRUE(compressor.compress(v, mb).wasOk());
    return mb.toBase64Encoding();
}

TEST(ValueDisplayConverter, ItemsAreTheNonBlankLinesOfTheTrimmedText)
{
    struct Case
    {
        const char* name;
        const char* items;
        juce::StringArray expected;
    };

    // The text is trimmed as a whole before it is split, so "  A \n B  " loses its outer blanks
    // but keeps the one after A and the one before B. Lines of nothing but blanks are dropped, and
    // each of the three line endings separates items.
    const Case cases[] = {
        {"plain", "A\nB", {"A", "B"}},
        {"blank and empty lines", "A\n\n   \nB\n", {"A", "B"}},
        {"outer space trimmed, inner kept", "  A \n B  ", {"A ", " B"}},
        {"carriage returns", "A\r\nB\rC", {"A", "B", "C"}},
        {"only blanks", " \n\t\n", {}},
    };

    for (const auto& tc : cases)
    {
        juce::ValueTree v("ValueConverter");
        v.setProperty("items", juce::String(tc.items), nullptr);
        v.setProperty("active", true, nullptr);

        EXPECT_EQ(ValueDisplayConverter::fromCompactString(encode(v)).itemList, tc.expected) << tc.name;
    }
}

TEST(ValueDisplayConverter, TreesOfAnotherTypeOrOfNoConverterSizeAreRefused)
{
    // The properties are valid ones, so the type alone must cause the refusal.
    juce::ValueTree other("SomethingElse");
    other.setProperty("active", true, nullptr);
    other.setProperty("items", "A\nB", nullptr);
    EXPECT_FALSE(ValueDisplayConverter::fromCompactString(encode(other)).active);

    // a few kilobytes of text that would expand past what any converter holds
    juce::ValueTree huge("ValueConverter");
    huge.setProperty("active", true, nullptr);
    // Two characters repeated 16,777,217 times make 33,554,434 characters, yet such regular text
    // shrinks to almost nothing. The reader therefore has to limit the expanded size and cannot go
    // by the length of the string.
    huge.setProperty("items", juce::String::repeatedString("A\n", (1 << 24) + 1), nullptr);
    const auto small = encode(huge);
    // Shows that the refusal below does not come from the length of the text.
    ASSERT_LT(small.length(), 4096);

    const auto refused = ValueDisplayConverter::fromCompactString(small);
    EXPECT_FALSE(refused.active);
    EXPECT_TRUE(refused.itemList.isEmpty());

    // byte counts that are negative, huge or do not fit the text ask for nothing
    for (const auto* badCount : {"-5.AAAA", "2000000000.AAAA", "99999999999999999999.AAAA", "4.AAAAAAAAAAAA", " .AAAA"})
        EXPECT_FALSE(ValueDisplayConverter::fromCompactString(badCount).active) << badCount;

    // overlong text is not decoded at all
    EXPECT_FALSE(ValueDisplayConverter::fromCompactString(juce::String::repeatedString("A", 50 << 20)).active);
}

TEST(ValueDisplayConverter, LargeItemListsReadBackAsTheyWereWritten)
{
    // text that barely compresses, so the compact form is as long as the items
    juce::Random r(7);
    std::string bytes(600000, ' ');

    // Codes 33 to 122 are printable ASCII without blanks or line breaks, so neither trimming nor
    // splitting into lines changes the noise. The fixed seed gives the same text on each run.
    for (auto& b : bytes)
        b = (char)('!' + r.nextInt(90));

    const juce::String noise(bytes);

    struct Case
    {
        const char* name;
        juce::StringArray items;
        juce::String suffix;
    };

    juce::StringArray manyItems;

    for (int i = 0; i < 260000; ++i)
        manyItems.add("Item " + juce::String(i));

    // In the last case seven copies of the noise, 4.2 million characters, are cut into many items
    // at each quote and backslash.
    const Case cases[] = {
        {"2 MB of short items", manyItems, {}},
        {"one item of 600 KB that does not compress", {noise}, {}},
        {"an item and a suffix of 600 KB each", {noise}, noise},
        {"4 MB of items that do not compress",
         juce::StringArray::fromTokens(juce::String::repeatedString(noise, 7), "\"\\", ""), {}},
    };

    for (const auto& tc : cases)
    {
        ValueDisplayConverter c;
        c.active = true;
        c.itemList = tc.items;
        // The reader drops blank items, and cutting the noise can leave empty ones, so the list is
        // brought into that form before it is written and compared.
        c.itemList.trim();
        c.itemList.removeEmptyStrings();
        c.suffix = tc.suffix;

        const auto compact = c.toCompactString();
        ASSERT_TRUE(compact.isNotEmpty()) << tc.name;

        const auto back = ValueDisplayConverter::fromCompactString(compact);
        EXPECT_TRUE(back.active) << tc.name;
        EXPECT_EQ(back.itemList.size(), c.itemList.size()) << tc.name;
        // Compared as a single bool, so a failure does not print megabytes of items; the sizes
        // above give the first hint.
        EXPECT_TRUE(back.itemList == c.itemList) << tc.name;
    }

    // past what the reader takes nothing is written, rather than a text that reads back empty
    ValueDisplayConverter tooLarge;
    tooLarge.active = true;
    // 33,554,433 characters are more than the writer accepts. An empty result is its only signal,
    // so a caller that stores the string has to check for it.
    tooLarge.itemList.add(juce::String::repeatedString("A", (1 << 25) + 1));
    EXPECT_TRUE(tooLarge.toCompactString().isEmpty());
}

TEST(ValueDisplayConverter, StandardConversionsTakeAnyValue)
{
    for (int i = 0; i < (int)SF::numStandardFunctions; ++i)
    {
        const auto toText = ValueDisplayConverter::createValueToText((SF)i);

        // Casting NaN, infinity or 1e300 to an integer is undefined in C++, so a function that
        // needs a whole number must check the range first. Here any text will do as long as there
        // is some.
        for (const double v : {1.0e300, -1.0e300, 1.0e12, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity()})
            EXPECT_TRUE(toText(v).isNotEmpty()) << i << " " << v;
    }

    // The index is checked at both ends: far above the table and below zero give the same answer.
    EXPECT_EQ(ValueDisplayConverter::createValueToText(SF::TempoSync)(1.0e12), "Invalid");
    EXPECT_EQ(ValueDisplayConverter::createValueToText(SF::TempoSync)(-1.0), "Invalid");
}

TEST(ValueDisplayConverter, ModuleBoundControlsHandOutTheirItems)
{
    RuComboBox box("box");
    box.addItem("A", 1);
    box.addItem("B", 2);

    // "Nothing" comes first, so the position in the list equals the combo box id: A has id 1 and
    // sits at index 1.
    const auto fromBox = box.getValueConverter();
    EXPECT_TRUE(fromBox.active);
    EXPECT_EQ(fromBox.itemList, juce::StringArray({"Nothing", "A", "B"}));
    EXPECT_DOUBLE_EQ(fromBox.stepSize, 0.01);
    EXPECT_TRUE(fromBox.suffix.isEmpty());
    EXPECT_FALSE(fromBox.valueToText);
    EXPECT_EQ(decode(fromBox.toCompactString())["items"].toString(), "Nothing\nA\nB");

    // The converter is kept after the temporary box is gone. Even a box without entries hands out
    // the one for no selection.
    const auto fromEmptyBox = RuComboBox("empty").getValueConverter();
    EXPECT_EQ(fromEmptyBox.itemList, juce::StringArray({"Nothing"}));

    RuToggleButton button("button");
    // The order matches the button's value: index 0 is Off and index 1 is On.
    const auto fromButton = button.getValueConverter();
    EXPECT_TRUE(fromButton.active);
    EXPECT_EQ(fromButton.itemList, juce::StringArray({"Off", "On"}));
    EXPECT_FALSE(fromButton.valueToText);
}

} // namespace
} // namespace runa
