/*
 * Turns the colour text of a sheet into a juce::Colour and writes a colour back as hexadecimal
 * text. The beginning of the text picks the way: "#" leads to the hex digits, "rgb" or "hsl" to
 * the comma-separated arguments, and everything else to the table of names. Nothing here reports
 * an error from getColour: a word that is no known name comes out as transparent black. The only
 * state is a map of the names, built at the first lookup and only read afterwards.
 */
#include "css/ColourParser.h"

#include "core/util/FloatSanitizers.h"
#include "core/util/StoredNumber.h"

#include <cmath>
#include <string>
#include <unordered_map>

namespace runa
{
namespace simple_css
{

namespace
{
// One row of the name table. Names are written in lower case, and a new one must be too, because
// the lookup compares exact text.
struct NamedColour
{
    const char* name;
    // Alpha is in the top byte, then red, green and blue; a row without the leading ff would not
    // be opaque.
    juce::uint32 argb;
};

// the basic names first, then the full list
const NamedColour namedColours[] = {{"black", 0xff000000u},
                                    {"silver", 0xffc0c0c0u},
                                    {"gray", 0xff808080u},
                                    {"white", 0xffffffffu},
                                    {"maroon", 0xff800000u},
                                    {"red", 0xffff0000u},
                                    {"purple", 0xff800080u},
                                    {"fuchsia", 0xffff00ffu},
                                    {"green", 0xff008000u},
                                    {"lime", 0xff00ff00u},
                                    {"olive", 0xff808000u},
                                    {"yellow", 0xffffff00u},
                                    {"navy", 0xff000080u},
                                    {"blue", 0xff0000ffu},
                                    {"teal", 0xff008080u},
                                    {"aqua", 0xff00ffffu},
                                    {"aliceblue", 0xfff0f8ffu},
                                    {"antiquewhite", 0xfffaebd7u},
                                    {"aqua", 0xff00ffffu},
                                    {"aquamarine", 0xff7fffd4u},
                                    {"azure", 0xfff0ffffu},
                                    {"beige", 0xfff5f5dcu},
                                    {"bisque", 0xffffe4c4u},
                                    {"black", 0xff000000u},
                                    {"blanchedalmond", 0xffffebcdu},
                                    {"blue", 0xff0000ffu},
                                    {"blueviolet", 0xff8a2be2u},
                                    {"brown", 0xffa52a2au},
                                    {"burlywood", 0xffdeb887u},
                                    {"cadetblue", 0xff5f9ea0u},
                                    {"chartreuse", 0xff7fff00u},
                                    {"chocolate", 0xffd2691eu},
                                    {"coral", 0xffff7f50u},
                                    {"cornflowerblue", 0xff6495edu},
                                    {"cornsilk", 0xfffff8dcu},
                                    {"crimson", 0xffdc143cu},
                                    {"cyan", 0xff00ffffu},
                                    {"darkblue", 0xff00008bu},
                                    {"darkcyan", 0xff008b8bu},
                                    {"darkgoldenrod", 0xffb8860bu},
                                    {"darkgray", 0xffa9a9a9u},
                                    {"darkgreen", 0xff006400u},
                                    {"darkgrey", 0xffa9a9a9u},
                                    {"darkkhaki", 0xffbdb76bu},
                                    {"darkmagenta", 0xff8b008bu},
                                    {"darkolivegreen", 0xff556b2fu},
                                    {"darkorange", 0xffff8c00u},
                                    {"darkorchid", 0xff9932ccu},
                                    {"darkred", 0xff8b0000u},
                                    {"darksalmon", 0xffe9967au},
                                    {"darkseagreen", 0xff8fbc8fu},
                                    {"darkslateblue", 0xff483d8bu},
                                    {"darkslategray", 0xff2f4f4fu},
                                    {"darkslategrey", 0xff2f4f4fu},
                                    {"darkturquoise", 0xff00ced1u},
                                    {"darkviolet", 0xff9400d3u},
                                    {"deeppink", 0xffff1493u},
                                    {"deepskyblue", 0xff00bfffu},
                                    {"dimgray", 0xff696969u},
                                    {"dimgrey", 0xff696969u},
                                    {"dodgerblue", 0xff1e90ffu},
                                    {"firebrick", 0xffb22222u},
                                    {"floralwhite", 0xfffffaf0u},
                                    {"forestgreen", 0xff228b22u},
                                    {"fuchsia", 0xffff00ffu},
                                    {"gainsboro", 0xffdcdcdcu},
                                    {"ghostwhite", 0xfff8f8ffu},
                                    {"gold", 0xffffd700u},
                                    {"goldenrod", 0xffdaa520u},
                                    {"gray", 0xff808080u},
                                    {"green", 0xff008000u},
                                    {"greenyellow", 0xffadff2fu},
                                    {"grey", 0xff808080u},
                                    {"honeydew", 0xfff0fff0u},
                                    {"hotpink", 0xffff69b4u},
                                    {"indianred", 0xffcd5c5cu},
                                    {"indigo", 0xff4b0082u},
                                    {"ivory", 0xfffffff0u},
                                    {"khaki", 0xfff0e68cu},
                                    {"lavender", 0xffe6e6fau},
                                    {"lavenderblush", 0xfffff0f5u},
                                    {"lawngreen", 0xff7cfc00u},
                                    {"lemonchiffon", 0xfffffacdu},
                                    {"lightblue", 0xffadd8e6u},
                                    {"lightcoral", 0xfff08080u},
                                    {"lightcyan", 0xffe0ffffu},
                                    {"lightgoldenrodyellow", 0xfffafad2u},
                                    {"lightgray", 0xffd3d3d3u},
                                    {"lightgreen", 0xff90ee90u},
                                    {"lightgrey", 0xffd3d3d3u},
                                    {"lightpink", 0xffffb6c1u},
                                    {"lightsalmon", 0xffffa07au},
                                    {"lightseagreen", 0xff20b2aau},
                                    {"lightskyblue", 0xff87cefau},
                                    {"lightslategray", 0xff778899u},
                                    {"lightslategrey", 0xff778899u},
                                    {"lightsteelblue", 0xffb0c4deu},
                                    {"lightyellow", 0xffffffe0u},
                                    {"lime", 0xff00ff00u},
                                    {"limegreen", 0xff32cd32u},
                                    {"linen", 0xfffaf0e6u},
                                    {"magenta", 0xffff00ffu},
                                    {"maroon", 0xff800000u},
                                    {"mediumaquamarine", 0xff66cdaau},
                                    {"mediumblue", 0xff0000cdu},
                                    {"mediumorchid", 0xffba55d3u},
                                    {"mediumpurple", 0xff9370dbu},
                                    {"mediumseagreen", 0xff3cb371u},
                                    {"mediumslateblue", 0xff7b68eeu},
                                    {"mediumspringgreen", 0xff00fa9au},
                                    {"mediumturquoise", 0xff48d1ccu},
                                    {"mediumvioletred", 0xffc71585u},
                                    {"midnightblue", 0xff191970u},
                                    {"mintcream", 0xfff5fffau},
                                    {"mistyrose", 0xffffe4e1u},
                                    {"moccasin", 0xffffe4b5u},
                                    {"navajowhite", 0xffffdeadu},
                                    {"navy", 0xff000080u},
                                    {"oldlace", 0xfffdf5e6u},
                                    {"olive", 0xff808000u},
                                    {"olivedrab", 0xff6b8e23u},
                                    {"orange", 0xffffa500u},
                                    {"orangered", 0xffff4500u},
                                    {"orchid", 0xffda70d6u},
                                    {"palegoldenrod", 0xffeee8aau},
                                    {"palegreen", 0xff98fb98u},
                                    {"paleturquoise", 0xffafeeeeu},
                                    {"palevioletred", 0xffdb7093u},
                                    {"papayawhip", 0xffffefd5u},
                                    {"peachpuff", 0xffffdab9u},
                                    {"peru", 0xffcd853fu},
                                    {"pink", 0xffffc0cbu},
                                    {"plum", 0xffdda0ddu},
                                    {"powderblue", 0xffb0e0e6u},
                                    {"purple", 0xff800080u},
                                    {"rebeccapurple", 0xff663399u},
                                    {"red", 0xffff0000u},
                                    {"rosybrown", 0xffbc8f8fu},
                                    {"royalblue", 0xff4169e1u},
                                    {"saddlebrown", 0xff8b4513u},
                                    {"salmon", 0xfffa8072u},
                                    {"sandybrown", 0xfff4a460u},
                                    {"seagreen", 0xff2e8b57u},
                                    {"seashell", 0xfffff5eeu},
                                    {"sienna", 0xffa0522du},
                                    {"silver", 0xffc0c0c0u},
                                    {"skyblue", 0xff87ceebu},
                                    {"slateblue", 0xff6a5acdu},
                                    {"slategray", 0xff708090u},
                                    {"slategrey", 0xff708090u},
                                    {"snow", 0xfffffafau},
                                    {"springgreen", 0xff00ff7fu},
                                    {"steelblue", 0xff4682b4u},
                                    {"transparent", 0x00000000u},
                                    {"tan", 0xffd2b48cu},
                                    {"teal", 0xff008080u},
                                    {"thistle", 0xffd8bfd8u},
                                    {"tomato", 0xffff6347u},
                                    {"turquoise", 0xff40e0d0u},
                                    {"violet", 0xffee82eeu},
                                    {"wheat", 0xfff5deb3u},
                                    {"white", 0xffffffffu},
                                    {"whitesmoke", 0xfff5f5f5u},
                                    {"yellow", 0xffffff00u},
                                    {"yellowgreen", 0xff9acd32u}};

// Reads hex text of any length into 32 bits, so only the last eight characters count. In
// "0xFF112233" the "0" and the "x" are pushed out at the top, which leaves ff112233; this is why
// the caller can pass the prefix along. Empty text gives 0.
juce::uint32 readHex(juce::String::CharPointerType p)
{
    juce::uint32 v = 0;

    while (!p.isEmpty())
    {
        const auto d = juce::CharacterFunctions::getHexDigitValue(p.getAndAdvance());
        // A character that is no hex digit counts as f instead of stopping the read: "#12g" is
        // doubled to "1122gg" and gives ff1122ff. The value is unsigned, so shifting bits out at
        // the top is well defined.
        v = (v << 4) | (d < 0 ? 0xfu : static_cast<juce::uint32>(d));
    }

    return v;
}

// Limits before narrowing, since the cast alone would wrap: 300 becomes 255 here, where a bare
// cast would give 44, and -5 becomes 0.
juce::uint8 clampByte(int v)
{
    return static_cast<juce::uint8>(juce::jlimit(0, 255, v));
}
} // namespace

// The flag tells a miss from a hit, which the colour alone cannot: "transparent" is a known name,
// yet its value equals the default colour returned for an unknown word. The match is exact, so
// "Red" is not found.
std::pair<bool, juce::Colour> ColourParser::getNamedColour(const juce::String& name)
{
    // every value word of a sheet is asked here: one lookup, not a walk of the names
    static const auto byName = []
    {
        // Keys are std::string so that the text is compared; const char* keys would be compared by
        // address. As the initialiser of a static, this runs once, even if several threads make
        // the first call together.
        std::unordered_map<std::string, juce::uint32> m;

        // Names that appear twice in the table, such as "aqua", are no problem: emplace keeps the
        // first row, and the repeated rows hold the same value.
        for (const auto& c : namedColours)
            m.emplace(c.name, c.argb);

        return m;
    }();

    const auto found = byName.find(name.toStdString());

    if (found == byName.end())
        return {false, juce::Colour()};

    return {true, juce::Colour(found->second)};
}

// Expects the bare colour text, as leading blanks would hide the "#" or the function name and send
// it to the name lookup. Callers that must know whether a word is a colour name need
// getNamedColour, since the result here does not tell.
juce::Colour ColourParser::getColour(const juce::String& text)
{
    if (text.startsWithChar('#'))
    {
        juce::String digits;

        // The length includes the "#", so 4 means the short form with one digit for each channel.
        if (text.length() == 4)
        {
            // Every digit is doubled, starting after the "#": "#1af" becomes "11aaff".
            for (int i = 1; i < 4; i++)
                digits << juce::String::charToString(text[i]) << juce::String::charToString(text[i]);
        }
        else
            digits = text.substring(1, 1000);

        // The FF in front becomes the alpha of a six-digit colour: "11aaff" turns into
        // "0xFF11aaff" and is read as ff11aaff, fully opaque.
        const juce::String hex = "0xFF" + digits;
        return juce::Colour(readHex(hex.getCharPointer()));
    }

    // Testing only the first three letters takes in "rgba" and "hsla" as well; whether there is an
    // alpha is decided further down by the number of arguments.
    if (text.startsWith("rgb") || text.startsWith("hsl"))
    {
        // Keeps what lies between the first "(" and the first ")" after it: "rgba(255, 0, 0, 0.5)"
        // leaves "255, 0, 0, 0.5". If the closing bracket is absent, the rest of the text is
        // taken.
        const auto inner = text.fromFirstOccurrenceOf("(", false, false).upToFirstOccurrenceOf(")", false, false);
        juce::StringArray pieces;
        pieces.addTokens(inner, ",", "\"'");
        // The split leaves the blank after each comma in the next piece; it is removed before the
        // numbers are read.
        pieces.trim();

        // Gives empty text for an argument that is not there, so a call with too few of them still
        // goes through the same steps.
        auto piece = [&pieces](int i) { return i < pieces.size() ? pieces[i] : juce::String(); };

        const auto a = clampByte(StoredNumber::toInt(piece(0)));
        const auto b = clampByte(StoredNumber::toInt(piece(1)));
        const auto c = clampByte(StoredNumber::toInt(piece(2)));
        // Opaque unless a fourth argument says otherwise.
        auto alpha = static_cast<juce::uint8>(255);

        // Alpha is written as a fraction and stored as a byte: 0.25 gives 63.75 and is rounded to
        // 64, while 0.5 gives 127.5 and becomes 128, because nearbyint by default takes a tie to
        // the even neighbour. Rounding comes before the conversion to int, which would otherwise
        // cut 63.75 down to 63.
        if (pieces.size() >= 4)
            alpha = static_cast<juce::uint8>(FloatSanitizers::toClampedInt(
                std::nearbyint(static_cast<double>(pieces[3].getFloatValue()) * 255.0), 0, 255, 255));

        if (text.startsWith("hsl"))
            return juce::Colour::fromHSL(a / 255.0f, b / 255.0f, c / 255.0f, alpha / 255.0f);

        // Alpha has to stay a juce::uint8 here: Colour also has a constructor with a float alpha,
        // which expects 0 to 1 instead of 0 to 255.
        return juce::Colour(a, b, c, alpha);
    }

    // The flag is dropped, so an unknown word ends as the default, transparent colour.
    return getNamedColour(text).second;
}

// Writes alpha first and always eight digits: opaque red becomes "0xFFFF0000", and red with an
// alpha byte of 128 becomes "0x80FF0000". getColour does not read this form back, as it starts
// with neither "#" nor a function name, so whoever holds such text has to convert it in another
// way.
juce::String ColourParser::toStoredForm(juce::Colour c)
{
    return "0x" + c.toDisplayString(true);
}

} // namespace simple_css
} // namespace runa
