/*
 * Maps type ids to names, letters, sizes and colours and back, decides which types go together,
 * and writes identifiers and number literals for generated code. The functions keep no state
 * beyond constant tables and patterns. Signature parsing finds letter-and-digit tokens and turns
 * each into an id by its letter, while value text goes through the floating-point formatter before
 * it gets its suffix.
 */
#include "weavenet/kolt/Types.h"

#include "core/util/StoredNumber.h"
#include "modules/dsp/VariantBuffer.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <regex>
#include <sstream>
#include <string>

namespace kolt
{
namespace Types
{

juce::String getTypeName(ID id)
{
    switch (id)
    {
    case ID::Void:
        return "void";
    case ID::Event:
        return "RunaEvent";
    case ID::Float:
        return "float";
    case ID::Double:
        return "double";
    case ID::Integer:
        return "int";
    case ID::Block:
        return "block";
    case ID::Pointer:
        return "pointer";
    case ID::Dynamic:
        return "any";
    }

    return "unknown";
}

juce::juce_wchar getTypeChar(ID id)
{
    return getTypeName(id).toLowerCase()[0];
}

juce::String getTypeIdName(ID id)
{
    switch (id)
    {
    case ID::Void:
        return "Types::ID::Void";
    case ID::Integer:
        return "Types::ID::Integer";
    case ID::Float:
        return "Types::ID::Float";
    case ID::Double:
        return "Types::ID::Double";
    case ID::Event:
        return "Types::ID::Event";
    case ID::Block:
        return "Types::ID::Block";
    case ID::Pointer:
        return "Types::ID::Pointer";
    case ID::Dynamic:
        return "Types::ID::Dynamic";
    }

    return "Types::ID::numIds";
}

// An unknown name gives Void, just as "void" does, so callers cannot tell the two apart by the
// result. A bool counts as an integer.
ID getTypeFromTypeName(const juce::String& name)
{
    if (name == "double")
        return ID::Double;
    if (name == "float")
        return ID::Float;
    if (name == "int" || name == "bool")
        return ID::Integer;
    if (name == "RunaEvent")
        return ID::Event;
    if (name == "block")
        return ID::Block;
    if (name == "void")
        return ID::Void;
    if (name == "void*" || name == "pointer")
        return ID::Pointer;
    if (name == "any")
        return ID::Dynamic;

    return ID::Void;
}

ID getTypeFromTypeLetter(const juce::String& letter)
{
    // The first character decides, so a whole token such as "f1" can be passed. Empty text reads
    // as 0 and gives Void.
    switch (letter[0])
    {
    case 'a':
        return ID::Dynamic;
    case 'b':
        return ID::Block;
    case 'd':
        return ID::Double;
    case 'e':
        return ID::Event;
    case 'f':
        return ID::Float;
    case 'i':
        return ID::Integer;
    default:
        return ID::Void;
    }
}

bool isTypeLetter(juce::juce_wchar c)
{
    return c != 0 && juce::String("aeidfb").containsChar(c);
}

ID getTypeFromVar(const juce::var& value)
{
    if (value.isBool() || value.isInt() || value.isInt64())
        return ID::Integer;
    if (value.isDouble())
        return ID::Double;
    // Values without an object give a null pointer here, which the cast passes on, so strings and
    // undefined values end as Void.
    if (dynamic_cast<juce::VariantBuffer*>(value.getObject()) != nullptr)
        return ID::Block;

    return ID::Void;
}

ID getTypeFromStringValue(const juce::String& literalText)
{
    // The order of the tests matters: "nullptr" is caught by its p first. An f counts only after a
    // point or an e was found, so "2.0f" is Float and "1e5" Double, while "0x1f" stays Integer.
    if (literalText.contains("p"))
        return ID::Pointer;

    if (literalText.containsChar('.') || literalText.containsChar('e'))
        return literalText.contains("f") ? ID::Float : ID::Double;

    return ID::Integer;
}

juce::String getCppTypeName(ID id)
{
    return isPrimitive(id) ? getTypeName(id) : juce::String("auto");
}

juce::String getVariableName(ID id, int index)
{
    return juce::String::charToString(getTypeChar(id)) + juce::String(index + 1);
}

bool containsTypeTokens(const juce::String& text)
{
    // Takes exactly one digit from 1 to 9 with word boundaries around the token: "f1" matches,
    // "f0", "f10" and "buf1" do not.
    static const std::regex typeToken("\\b[fbinade][1-9]\\b");
    const auto s = text.toStdString();
    return std::regex_search(s, typeToken);
}

juce::Array<ID> getTypesFromSignature(const juce::String& signature)
{
    static const std::regex typeToken("\\b(([fbinade][\\d]+\\b))");

    const auto s = signature.toStdString();
    juce::StringArray matches;

    for (auto it = std::sregex_iterator(s.begin(), s.end(), typeToken); it != std::sregex_iterator(); ++it)
        matches.add(juce::String(it->str()));

    // The result follows text order, not the order in the signature: "f2, d1, f1" gives Double,
    // Float, Float. Repeated tokens are kept.
    matches.sort(false);

    // Added after the sort, so the event type comes last whatever its letter.
    if (signature.contains("event_"))
        matches.add("e" + juce::String(matches.size()));

    juce::Array<ID> types;

    for (const auto& m : matches)
        types.add(getTypeFromTypeLetter(m));

    return types;
}

int getSizeForType(ID id)
{
    switch (id)
    {
    case ID::Event:
        return 16;
    case ID::Float:
        return 4;
    case ID::Double:
        return 8;
    case ID::Integer:
        return 4;
    // Has to agree with the 16 bytes that kolt::block asserts for its layout.
    case ID::Block:
        return 16;
    case ID::Pointer:
        return 8;
    default:
        return 0;
    }
}

bool isPrimitive(ID id)
{
    switch (id)
    {
    case ID::Void:
    case ID::Event:
    case ID::Float:
    case ID::Double:
    case ID::Integer:
    case ID::Block:
    case ID::Pointer:
        return true;
    default:
        return false;
    }
}

bool isNumeric(ID id)
{
    return id == ID::Float || id == ID::Double || id == ID::Integer;
}

bool isFloatingPoint(ID id)
{
    return id == ID::Float || id == ID::Double;
}

// The wildcard works on the expected side alone: Dynamic accepts a Float, but Float does not
// accept Dynamic.
bool matchesType(ID expected, ID actual)
{
    return expected == ID::Dynamic || expected == actual;
}

// Float and Double match each other, Integer matches neither. As in matchesType, the order of the
// arguments counts.
bool checkTypeMatch(ID a, ID b)
{
    return a == ID::Dynamic || a == b || (isFloatingPoint(a) && isFloatingPoint(b));
}

bool canBeConverted(ID a, ID b)
{
    return a == b || (isNumeric(a) && isNumeric(b));
}

bool isOperationAllowed(ID a, ID b)
{
    // Must come before the equality test, which would otherwise allow two pointers.
    if (a == ID::Pointer || b == ID::Pointer)
        return false;

    // A block on the left takes a float or double on the right, but not the reverse, and not an
    // integer.
    return a == b || (isFloatingPoint(a) && isFloatingPoint(b)) || a == ID::Dynamic ||
           (a == ID::Block && isFloatingPoint(b));
}

// The left type wins when it is primitive: Float with Double gives Float. Dynamic with Double
// gives Double, and a mismatch such as Float with Integer gives Void.
ID getDominantType(ID a, ID b)
{
    if (!checkTypeMatch(a, b))
        return ID::Void;
    if (isPrimitive(a))
        return a;
    if (isPrimitive(b))
        return b;
    if (a == ID::Dynamic)
        return b;

    return a;
}

juce::uint32 getColourForType(ID id)
{
    switch (id)
    {
    case ID::Void:
        return 0xff808080;
    case ID::Event:
        return 0xffc65638;
    case ID::Float:
    case ID::Double:
        return 0xff3a6666;
    case ID::Integer:
        return 0xffbe952c;
    case ID::Block:
        return 0xff7559a4;
    case ID::Pointer:
        return 0xff00ffff;
    case ID::Dynamic:
        return 0xffffffff;
    }

    return 0;
}

juce::String getIndent(int level)
{
    return juce::String::repeatedString("  ", juce::jmax(0, level));
}

juce::String sanitiseIdentifier(const juce::String& text)
{
    static const juce::StringArray reservedWords{"asm",          "else",      "new",
                                                 "this",         "auto",      "enum",
                                                 "operator",     "throw",     "bool",
                                                 "explicit",     "private",   "true",
                                                 "break",        "export",    "protected",
                                                 "try",          "case",      "extern",
                                                 "public",       "typedef",   "catch",
                                                 "false",        "register",  "typeid",
                                                 "char",         "float",     "reinterpret_cast",
                                                 "typename",     "class",     "for",
                                                 "return",       "union",     "const",
                                                 "friend",       "short",     "unsigned",
                                                 "const_cast",   "goto",      "signed",
                                                 "using",        "continue",  "if",
                                                 "sizeof",       "virtual",   "default",
                                                 "inline",       "static",    "void",
                                                 "delete",       "int",       "static_cast",
                                                 "volatile",     "do",        "long",
                                                 "struct",       "wchar_t",   "double",
                                                 "mutable",      "switch",    "while",
                                                 "dynamic_cast", "namespace", "template"};

    auto s = text;

    // Cutting to 254 leaves room for an underscore while staying below 256 characters.
    if (s.length() >= 256)
        s = s.substring(0, 254);

    const auto first = s[0];

    // Empty text reads as 0 here and becomes "_".
    if (!juce::CharacterFunctions::isLetter(first) && first != '_')
        s = "_" + s;

    // Several symbols share a letter, so different texts can end up equal: "a+b" and "a.b" both
    // become "apb".
    s = s.replaceCharacters("*+-/%&|!.", "mpsdmaonp");

    // Checked after the replacement, since that can produce a keyword: "d|" turns into "do" and
    // then "_do".
    if (reservedWords.contains(s))
        s = "_" + s;

    return s;
}

namespace
{
// The exact integer text of a whole number of any magnitude.
juce::String getCppWholeNumberText(double d)
{
    // Below this bound the value fits a 64-bit integer; converting a larger one would be
    // undefined, so it is printed through a stream. The classic locale keeps digit grouping out of
    // the text.
    if (std::abs(d) < 9.0e18)
        return juce::String(static_cast<juce::int64>(d));

    std::ostringstream o;
    o.imbue(std::locale::classic());
    o << std::fixed << std::setprecision(0) << d;
    return juce::String(o.str());
}
} // namespace

juce::String getFloatingPointText(double value)
{
    // Infinity equals its own floor and would otherwise be taken for a whole number.
    if (!std::isfinite(value))
        return juce::String(value);

    if (value == std::floor(value))
        return getCppWholeNumberText(value) + ".";

    const juce::String s(value);
    // Trimming a text with an exponent would change its value, as 1e-20 would become 1e-2.
    return s.containsAnyOf("eE") ? s : s.trimCharactersAtEnd("0");
}

juce::String getCppValueString(const juce::var& value, ID id)
{
    // Every other id, not just Integer, is written as an integer.
    if (id != ID::Float && id != ID::Double)
        return juce::String(runa::StoredNumber::toInt(value));

    const auto d = static_cast<double>(value);
    const auto integerPart = std::trunc(d);

    // above 10 a fraction below 0.001 is dropped
    const bool nearlyWhole = std::abs(d) > 10.0 && std::abs(d - integerPart) < 0.001;
    // 12.0004 gives "12." and 1.0004 keeps its fraction. The fraction is measured from the value
    // cut towards zero, so 11.9999 is not rounded up to 12.
    auto s = getFloatingPointText(nearlyWhole ? integerPart : d);

    // The point is already in the text, so a float 2 becomes "2.f".
    if (id == ID::Float)
        s << "f";

    return s;
}

} // namespace Types
} // namespace kolt
