/*
 * Pins down the free functions around the type IDs: their names, letters, sizes and colours, how
 * types are read from text and script values, which types go together, and how identifiers and
 * number literals are written for C++. The functions are called directly and keep no state between
 * the tests. Most checks are tables of input and expected output, so new cases can be added as
 * rows.
 */
#include "weavenet/kolt/Types.h"

#include "modules/dsp/VariantBuffer.h"

#include <gtest/gtest.h>

namespace kolt
{
namespace
{

using Types::ID;

TEST(KoltTypes, TypeTable)
{
    // One type with its expected answers; the size is in bytes. The last row of the table uses 42,
    // which is no valid ID, to fix the answers for unknown types.
    struct Row
    {
        ID id;
        const char* name;
        char letter;
        int size;
        juce::uint32 colour;
        const char* enumName;
    };

    const Row rows[] = {
        {ID::Void, "void", 'v', 0, 0xff808080, "Types::ID::Void"},
        {ID::Event, "RunaEvent", 'r', 16, 0xffc65638, "Types::ID::Event"},
        {ID::Float, "float", 'f', 4, 0xff3a6666, "Types::ID::Float"},
        {ID::Double, "double", 'd', 8, 0xff3a6666, "Types::ID::Double"},
        {ID::Integer, "int", 'i', 4, 0xffbe952c, "Types::ID::Integer"},
        {ID::Block, "block", 'b', 16, 0xff7559a4, "Types::ID::Block"},
        {ID::Pointer, "pointer", 'p', 8, 0xff00ffff, "Types::ID::Pointer"},
        {ID::Dynamic, "any", 'a', 0, 0xffffffff, "Types::ID::Dynamic"},
        {static_cast<ID>(42), "unknown", 'u', 0, 0, "Types::ID::numIds"},
    };

    for (const auto& r : rows)
    {
        EXPECT_EQ(Types::getTypeName(r.id), r.name);
        EXPECT_EQ(Types::getTypeChar(r.id), static_cast<juce::juce_wchar>(r.letter)) << r.name;
        EXPECT_EQ(Types::getSizeForType(r.id), r.size) << r.name;
        EXPECT_EQ(Types::getColourForType(r.id), r.colour) << r.name;
        EXPECT_EQ(Types::getTypeIdName(r.id), r.enumName);
    }

    EXPECT_EQ(Types::getCppTypeName(ID::Integer), "int");
    EXPECT_EQ(Types::getCppTypeName(ID::Dynamic), "auto");
    // A variable name is the type letter followed by the index counted from one, so index 2 gives
    // b3.
    EXPECT_EQ(Types::getVariableName(ID::Block, 2), "b3");
    EXPECT_EQ(Types::getVariableName(ID::Float, 0), "f1");
    EXPECT_EQ(Types::getIndent(3), "      ");
}

TEST(KoltTypes, TypesFromText)
{
    // Names are matched with their case, so "Float" is not a type and falls back to Void. "bool"
    // has no ID of its own and counts as Integer.
    const std::pair<const char*, ID> names[] = {
        {"double", ID::Double},   {"float", ID::Float}, {"int", ID::Integer}, {"bool", ID::Integer},
        {"RunaEvent", ID::Event}, {"block", ID::Block}, {"void", ID::Void},   {"void*", ID::Pointer},
        {"pointer", ID::Pointer}, {"any", ID::Dynamic}, {"Float", ID::Void},  {"", ID::Void},
    };

    for (const auto& n : names)
        EXPECT_EQ(Types::getTypeFromTypeName(n.first), n.second) << n.first;

    // The first letter decides and what follows is ignored, as in "b2". Events are read from 'e'
    // here, although getTypeChar writes them as 'r'.
    const std::pair<const char*, ID> letters[] = {{"a", ID::Dynamic}, {"b2", ID::Block}, {"d", ID::Double},
                                                  {"e", ID::Event},   {"f", ID::Float},  {"i", ID::Integer},
                                                  {"n", ID::Void},    {"", ID::Void}};

    for (const auto& l : letters)
        EXPECT_EQ(Types::getTypeFromTypeLetter(l.first), l.second) << l.first;

    EXPECT_TRUE(Types::isTypeLetter('e'));
    EXPECT_FALSE(Types::isTypeLetter('n'));
    EXPECT_FALSE(Types::isTypeLetter(0));

    // A decimal point or an exponent makes a Double, a trailing f a Float and a trailing p a
    // Pointer.
    const std::pair<const char*, ID> literals[] = {
        {"12", ID::Integer}, {"1.5", ID::Double}, {"1.5f", ID::Float}, {"1e3", ID::Double}, {"0x10p", ID::Pointer}};

    for (const auto& l : literals)
        EXPECT_EQ(Types::getTypeFromStringValue(l.first), l.second) << l.first;

    EXPECT_EQ(Types::getTypeFromVar(true), ID::Integer);
    EXPECT_EQ(Types::getTypeFromVar(3), ID::Integer);
    EXPECT_EQ(Types::getTypeFromVar(juce::int64(3)), ID::Integer);
    EXPECT_EQ(Types::getTypeFromVar(0.5), ID::Double);
    // The var takes over the new object through its reference count, so nothing needs deleting. A
    // buffer is a Block, while other objects, like text, give Void.
    EXPECT_EQ(Types::getTypeFromVar(juce::var(new juce::VariantBuffer(4))), ID::Block);
    EXPECT_EQ(Types::getTypeFromVar("text"), ID::Void);
    EXPECT_EQ(Types::getTypeFromVar(juce::var(new juce::DynamicObject())), ID::Void);
}

TEST(KoltTypes, SignatureTokens)
{
    EXPECT_TRUE(Types::containsTypeTokens("void process(f1, d2)"));
    // None of the three is a token: f0 has the number 0, x is no type letter, and ff1 has a second
    // letter in front.
    EXPECT_FALSE(Types::containsTypeTokens("f0 x10 ff1"));

    // The result runs from the last token to the first, so b1 leads and i2 comes third. Event
    // stands at the end, although the text has just three numbered tokens.
    const auto types = Types::getTypesFromSignature("process_event_(i2, f1, b1)");
    ASSERT_EQ(types.size(), 4);
    EXPECT_EQ(types[0], ID::Block);
    EXPECT_EQ(types[1], ID::Float);
    EXPECT_EQ(types[2], ID::Integer);
    EXPECT_EQ(types[3], ID::Event);

    // n counts as a token here and gives Void, even though isTypeLetter refuses it. The order is
    // reversed again.
    const auto withN = Types::getTypesFromSignature("n1 a2");
    ASSERT_EQ(withN.size(), 2);
    EXPECT_EQ(withN[0], ID::Dynamic);
    EXPECT_EQ(withN[1], ID::Void);
}

TEST(KoltTypes, Compatibility)
{
    EXPECT_TRUE(Types::matchesType(ID::Dynamic, ID::Block));
    EXPECT_FALSE(Types::matchesType(ID::Float, ID::Double));

    // Looser than matchesType: Float and Double pass as a pair here but not there. A Dynamic
    // partner, however, is refused for Integer.
    EXPECT_TRUE(Types::checkTypeMatch(ID::Double, ID::Float));
    EXPECT_FALSE(Types::checkTypeMatch(ID::Integer, ID::Dynamic));

    EXPECT_TRUE(Types::canBeConverted(ID::Integer, ID::Float));
    EXPECT_FALSE(Types::canBeConverted(ID::Block, ID::Float));

    // The order of the operands matters: a block on the left takes a float on the right, but not
    // the other way round.
    EXPECT_TRUE(Types::isOperationAllowed(ID::Block, ID::Float));
    EXPECT_FALSE(Types::isOperationAllowed(ID::Float, ID::Block));
    EXPECT_FALSE(Types::isOperationAllowed(ID::Pointer, ID::Pointer));
    EXPECT_TRUE(Types::isOperationAllowed(ID::Dynamic, ID::Integer));

    // Dynamic gives way to the type it is paired with. Void means that the pair has no common
    // type, as with Integer and Float.
    EXPECT_EQ(Types::getDominantType(ID::Float, ID::Double), ID::Float);
    EXPECT_EQ(Types::getDominantType(ID::Dynamic, ID::Integer), ID::Integer);
    EXPECT_EQ(Types::getDominantType(ID::Integer, ID::Float), ID::Void);
    EXPECT_EQ(Types::getDominantType(ID::Dynamic, ID::Dynamic), ID::Dynamic);

    EXPECT_TRUE(Types::isPrimitive(ID::Pointer));
    EXPECT_FALSE(Types::isPrimitive(ID::Dynamic));
    EXPECT_FALSE(Types::isNumeric(ID::Block));
    EXPECT_FALSE(Types::isFloatingPoint(ID::Integer));
}

TEST(KoltTypes, SanitisedIdentifiers)
{
    // Operators turn into letters, and a digit in front or a C++ keyword gets an underscore.
    // Keywords count as whole words, so "integer" stays as it is. Both '.' and '+' become p, so
    // different names can end up the same.
    const std::pair<juce::String, juce::String> cases[] = {
        {"2x", "_2x"},
        {"a.b", "apb"},
        {"class", "_class"},
        {"-", "_s"},
        {"a*b+c-d/e%f&g|h!", "ambpcsddemfagohn"},
        {"_ok", "_ok"},
        {"Gain", "Gain"},
        {"", "_"},
        {"int", "_int"},
        {"integer", "integer"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(Types::sanitiseIdentifier(c.first), c.second) << c.first;

    EXPECT_EQ(Types::sanitiseIdentifier(juce::String::repeatedString("x", 255)).length(), 255);
    // One character over the limit leaves 254, not 255.
    EXPECT_EQ(Types::sanitiseIdentifier(juce::String::repeatedString("x", 256)).length(), 254);
}

TEST(KoltTypes, CppValueStrings)
{
    // Trailing zeros go but the point stays, so the text remains a floating-point literal; Float
    // adds an f.
    EXPECT_EQ(Types::getCppValueString(2.0, ID::Float), "2.f");
    EXPECT_EQ(Types::getCppValueString(0.25, ID::Double), "0.25");
    EXPECT_EQ(Types::getCppValueString(0.25, ID::Float), "0.25f");
    EXPECT_EQ(Types::getCppValueString(100.0, ID::Double), "100.");
    // Few decimals are kept, and how many depends on the number: 12.0004 loses its fraction while
    // 5.0004 keeps it. Integer cuts 3.7 down to 3.
    EXPECT_EQ(Types::getCppValueString(12.0004, ID::Double), "12.");
    EXPECT_EQ(Types::getCppValueString(5.0004, ID::Double), "5.0004");
    EXPECT_EQ(Types::getCppValueString(3.7, ID::Integer), "3");

    // Exponents keep their zeros and large whole numbers keep every digit.
    EXPECT_EQ(Types::getCppValueString(1.0e-10, ID::Double), "1e-10");
    EXPECT_EQ(Types::getCppValueString(2.5e-20, ID::Float), "2.5e-20f");
    EXPECT_EQ(Types::getCppValueString(1.0e20, ID::Double), "100000000000000000000.");
    // Doubles of this size are 2048 apart, so the .0005 is lost before the call, while the 4096 is
    // two whole steps and has to appear in the text.
    EXPECT_EQ(Types::getCppValueString(-1.0e19 - 4096.0005, ID::Double), "-10000000000000004096.");
}

} // namespace
} // namespace kolt
