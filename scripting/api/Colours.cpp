/*
 * Gives scripts a set of named colour constants and ten functions that calculate with colours held
 * as ARGB integers. A call enters a static Wrapper function with plain script values; a colour
 * argument becomes a juce::Colour through colourOf, JUCE does the arithmetic, and out turns the
 * result into a script value again. Numeric arguments are mostly limited first, by unitFloat for
 * shares of a whole and by factor for multipliers. The constructor registers the constants and
 * functions, and the table's length serves as the constant count given to the base class. The
 * functions keep no state between calls.
 */
#include "scripting/api/Colours.h"

#include "scripting/graphics/ScriptConversions.h"
#include "scripting/interpreter/IntegerClass.h"

#include <juce_graphics/juce_graphics.h>

namespace runa
{

namespace colours_api_cpp
{

// The shared way in for colour arguments, so the functions that take a colour accept the same
// forms of value, namely those ScriptConversions::colourFromVar reads.
inline juce::Colour colourOf(const juce::var& v)
{
    return juce::Colour(ScriptConversions::colourFromVar(v));
}

// One row of the constant table. The name is a bare pointer that the row does not own, so it has
// to point at text that outlives the table, as a string literal does.
struct NamedColour
{
    const char* name;
    juce::Colour colour;
};

// The constructor walks this table from top to bottom, so its order is the order in which the
// constants are added, and its length is the count the base class receives; a new row needs no
// change elsewhere. Two names may share a colour, as aqua and cyan do with 0xff00ffff, but each
// name may appear once, since it is the key a script uses.
const NamedColour namedColours[] = {{"transparentBlack", juce::Colours::transparentBlack},
                                    {"transparentWhite", juce::Colours::transparentWhite},
                                    {"aliceblue", juce::Colours::aliceblue},
                                    {"antiquewhite", juce::Colours::antiquewhite},
                                    {"aqua", juce::Colours::aqua},
                                    {"aquamarine", juce::Colours::aquamarine},
                                    {"azure", juce::Colours::azure},
                                    {"beige", juce::Colours::beige},
                                    {"bisque", juce::Colours::bisque},
                                    {"black", juce::Colours::black},
                                    {"blanchedalmond", juce::Colours::blanchedalmond},
                                    {"blue", juce::Colours::blue},
                                    {"blueviolet", juce::Colours::blueviolet},
                                    {"brown", juce::Colours::brown},
                                    {"burlywood", juce::Colours::burlywood},
                                    {"cadetblue", juce::Colours::cadetblue},
                                    {"chartreuse", juce::Colours::chartreuse},
                                    {"chocolate", juce::Colours::chocolate},
                                    {"coral", juce::Colours::coral},
                                    {"cornflowerblue", juce::Colours::cornflowerblue},
                                    {"cornsilk", juce::Colours::cornsilk},
                                    {"crimson", juce::Colours::crimson},
                                    {"cyan", juce::Colours::cyan},
                                    {"darkblue", juce::Colours::darkblue},
                                    {"darkcyan", juce::Colours::darkcyan},
                                    {"darkgoldenrod", juce::Colours::darkgoldenrod},
                                    {"darkgrey", juce::Colours::darkgrey},
                                    {"darkgreen", juce::Colours::darkgreen},
                                    {"darkkhaki", juce::Colours::darkkhaki},
                                    {"darkmagenta", juce::Colours::darkmagenta},
                                    {"darkolivegreen", juce::Colours::darkolivegreen},
                                    {"darkorange", juce::Colours::darkorange},
                                    {"darkorchid", juce::Colours::darkorchid},
                                    {"darkred", juce::Colours::darkred},
                                    {"darksalmon", juce::Colours::darksalmon},
                                    {"darkseagreen", juce::Colours::darkseagreen},
                                    {"darkslateblue", juce::Colours::darkslateblue},
                                    {"darkslategrey", juce::Colours::darkslategrey},
                                    {"darkturquoise", juce::Colours::darkturquoise},
                                    {"darkviolet", juce::Colours::darkviolet},
                                    {"deeppink", juce::Colours::deeppink},
                                    {"deepskyblue", juce::Colours::deepskyblue},
                                    {"dimgrey", juce::Colours::dimgrey},
                                    {"dodgerblue", juce::Colours::dodgerblue},
                                    {"firebrick", juce::Colours::firebrick},
                                    {"floralwhite", juce::Colours::floralwhite},
                                    {"forestgreen", juce::Colours::forestgreen},
                                    {"fuchsia", juce::Colours::fuchsia},
                                    {"gainsboro", juce::Colours::gainsboro},
                                    {"gold", juce::Colours::gold},
                                    {"goldenrod", juce::Colours::goldenrod},
                                    {"grey", juce::Colours::grey},
                                    {"green", juce::Colours::green},
                                    {"greenyellow", juce::Colours::greenyellow},
                                    {"honeydew", juce::Colours::honeydew},
                                    {"hotpink", juce::Colours::hotpink},
                                    {"indianred", juce::Colours::indianred},
                                    {"indigo", juce::Colours::indigo},
                                    {"ivory", juce::Colours::ivory},
                                    {"khaki", juce::Colours::khaki},
                                    {"lavender", juce::Colours::lavender},
                                    {"lavenderblush", juce::Colours::lavenderblush},
                                    {"lemonchiffon", juce::Colours::lemonchiffon},
                                    {"lightblue", juce::Colours::lightblue},
                                    {"lightcoral", juce::Colours::lightcoral},
                                    {"lightcyan", juce::Colours::lightcyan},
                                    {"lightgoldenrodyellow", juce::Colours::lightgoldenrodyellow},
                                    {"lightgreen", juce::Colours::lightgreen},
                                    {"lightgrey", juce::Colours::lightgrey},
                                    {"lightpink", juce::Colours::lightpink},
                                    {"lightsalmon", juce::Colours::lightsalmon},
                                    {"lightseagreen", juce::Colours::lightseagreen},
                                    {"lightskyblue", juce::Colours::lightskyblue},
                                    {"lightslategrey", juce::Colours::lightslategrey},
                                    {"lightsteelblue", juce::Colours::lightsteelblue},
                                    {"lightyellow", juce::Colours::lightyellow},
                                    {"lime", juce::Colours::lime},
                                    {"limegreen", juce::Colours::limegreen},
                                    {"linen", juce::Colours::linen},
                                    {"magenta", juce::Colours::magenta},
                                    {"maroon", juce::Colours::maroon},
                                    {"mediumaquamarine", juce::Colours::mediumaquamarine},
                                    {"mediumblue", juce::Colours::mediumblue},
                                    {"mediumorchid", juce::Colours::mediumorchid},
                                    {"mediumpurple", juce::Colours::mediumpurple},
                                    {"mediumseagreen", juce::Colours::mediumseagreen},
                                    {"mediumslateblue", juce::Colours::mediumslateblue},
                                    {"mediumspringgreen", juce::Colours::mediumspringgreen},
                                    {"mediumturquoise", juce::Colours::mediumturquoise},
                                    {"mediumvioletred", juce::Colours::mediumvioletred},
                                    {"midnightblue", juce::Colours::midnightblue},
                                    {"mintcream", juce::Colours::mintcream},
                                    {"mistyrose", juce::Colours::mistyrose},
                                    {"navajowhite", juce::Colours::navajowhite},
                                    {"navy", juce::Colours::navy},
                                    {"oldlace", juce::Colours::oldlace},
                                    {"olive", juce::Colours::olive},
                                    {"olivedrab", juce::Colours::olivedrab},
                                    {"orange", juce::Colours::orange},
                                    {"orangered", juce::Colours::orangered},
                                    {"orchid", juce::Colours::orchid},
                                    {"palegoldenrod", juce::Colours::palegoldenrod},
                                    {"palegreen", juce::Colours::palegreen},
                                    {"paleturquoise", juce::Colours::paleturquoise},
                                    {"palevioletred", juce::Colours::palevioletred},
                                    {"papayawhip", juce::Colours::papayawhip},
                                    {"peachpuff", juce::Colours::peachpuff},
                                    {"peru", juce::Colours::peru},
                                    {"pink", juce::Colours::pink},
                                    {"plum", juce::Colours::plum},
                                    {"powderblue", juce::Colours::powderblue},
                                    {"purple", juce::Colours::purple},
                                    {"red", juce::Colours::red},
                                    {"rosybrown", juce::Colours::rosybrown},
                                    {"royalblue", juce::Colours::royalblue},
                                    {"saddlebrown", juce::Colours::saddlebrown},
                                    {"salmon", juce::Colours::salmon},
                                    {"sandybrown", juce::Colours::sandybrown},
                                    {"seagreen", juce::Colours::seagreen},
                                    {"seashell", juce::Colours::seashell},
                                    {"sienna", juce::Colours::sienna},
                                    {"silver", juce::Colours::silver},
                                    {"skyblue", juce::Colours::skyblue},
                                    {"slateblue", juce::Colours::slateblue},
                                    {"slategrey", juce::Colours::slategrey},
                                    {"snow", juce::Colours::snow},
                                    {"springgreen", juce::Colours::springgreen},
                                    {"steelblue", juce::Colours::steelblue},
                                    {"tan", juce::Colours::tan},
                                    {"teal", juce::Colours::teal},
                                    {"thistle", juce::Colours::thistle},
                                    {"tomato", juce::Colours::tomato},
                                    {"turquoise", juce::Colours::turquoise},
                                    {"violet", juce::Colours::violet},
                                    {"wheat", juce::Colours::wheat},
                                    {"white", juce::Colours::white},
                                    {"whitesmoke", juce::Colours::whitesmoke},
                                    {"yellow", juce::Colours::yellow},
                                    {"yellowgreen", juce::Colours::yellowgreen}};

using SC = ScriptConversions;

// The shared way out: results take the form ScriptConversions gives a colour, so a script can feed
// one function's result into the next.
juce::var out(juce::Colour c)
{
    return SC::colourToVar(c);
}

// Holds a script number within 0 to 1: 1.7 becomes 1 and -0.2 becomes 0. A void value converts to
// 0, so a missing amount acts as zero.
float unitFloat(const juce::var& v)
{
    return juce::jlimit(0.0f, 1.0f, static_cast<float>(static_cast<double>(v)));
}

// Limits a multiplier from below and leaves the top open: -1 becomes 0, while 2.5 stays 2.5 so
// that scripts can strengthen a colour. JUCE's withMultipliedAlpha asserts on a negative
// multiplier, which this keeps from it; the upper end is capped by JUCE when it applies the
// factor.
float factor(const juce::var& v)
{
    return juce::jmax(0.0f, static_cast<float>(static_cast<double>(v)));
}

// The functions the constructor registers. The first parameter is the object the script called,
// unnamed because none of them needs it. The arguments arrive as copies of the script's values, so
// assigning to one would not change the script's variable.
struct Wrapper
{
    // Replaces the alpha outright, unlike withMultipliedAlpha. The share is limited before it is
    // scaled, so the product stays within 0 to 255 and the cast to a byte can't wrap round. An
    // alpha of 0.5 gives 127.5, which juce::roundToInt takes to 128.
    static juce::var withAlpha(ApiClass*, juce::var c, juce::var a)
    {
        return out(colourOf(c).withAlpha(static_cast<juce::uint8>(juce::roundToInt(unitFloat(a) * 255.0f))));
    }

    // Splits a colour into four floats from 0 to 1. The order is red, green, blue, alpha, while
    // the integer form carries alpha in its top byte: 0x80ff0000 gives [1, 0, 0, 0.502], the last
    // being 128 / 255.
    static juce::var toVec4(ApiClass*, juce::var c)
    {
        const auto col = colourOf(c);
        return juce::Array<juce::var>{col.getFloatRed(), col.getFloatGreen(), col.getFloatBlue(), col.getFloatAlpha()};
    }

    // The reverse of toVec4, with the same order of elements. Anything but an array of exactly
    // four elements gives the integer 0, which read as ARGB is transparent black, so a caller
    // can't tell bad input from that colour.
    static juce::var fromVec4(ApiClass*, juce::var v)
    {
        // A value that is no array gives a null pointer here, which the next test catches before
        // the size is read.
        auto* a = v.getArray();

        // The size test is what makes the indices 0 to 3 of the loop below valid.
        if (a == nullptr || a->size() != 4)
            return 0;

        juce::uint8 bytes[4];

        // Each element is scaled, rounded and then limited, so values outside the unit range land
        // on its ends: 1.5 gives 382.5 and ends as 255, -0.1 gives -25.5 and ends as 0. Rounding
        // instead of cutting off brings a component made by toVec4 back to its own byte: 51 / 255
        // is stored as about 0.2 and returns as 51.
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<juce::uint8>(
                juce::jlimit(0, 255,
                             RunaJavascriptEngine::RootObject::IntegerClass::roundToNearestInt(static_cast<double>(
                                 static_cast<float>(static_cast<double>(a->getReference(i))) * 255.0f))));

        // This juce::Colour constructor takes red first and alpha last, which matches the array's
        // order, so the bytes need no reordering.
        return out(juce::Colour(bytes[0], bytes[1], bytes[2], bytes[3]));
    }

    // The hue is limited, not wrapped: 1.25 is held at 1 and does not turn on to 0.25. A script
    // that rotates a hue has to take the remainder itself.
    static juce::var withHue(ApiClass*, juce::var c, juce::var h) { return out(colourOf(c).withHue(unitFloat(h))); }

    // Sets the saturation while JUCE keeps hue, brightness and alpha. A grey has no hue of its own
    // and counts as hue 0, so raising its saturation turns it red.
    static juce::var withSaturation(ApiClass*, juce::var c, juce::var s)
    {
        return out(colourOf(c).withSaturation(unitFloat(s)));
    }

    // Sets the brightness itself, so it can lift black, which withMultipliedBrightness can't.
    // Going down to 0 stores plain black, and the hue is lost with it: raising that result again
    // gives a grey.
    static juce::var withBrightness(ApiClass*, juce::var c, juce::var b)
    {
        return out(colourOf(c).withBrightness(unitFloat(b)));
    }

    // Scales the alpha the colour already has: 128 times 0.5 gives 64. A factor above 1 makes the
    // colour more opaque until the alpha reaches 255.
    static juce::var withMultipliedAlpha(ApiClass*, juce::var c, juce::var f)
    {
        return out(colourOf(c).withMultipliedAlpha(factor(f)));
    }

    // Works in proportion to the present saturation: a factor of 0 gives a grey, and a grey stays
    // grey under any factor, because its saturation is 0.
    static juce::var withMultipliedSaturation(ApiClass*, juce::var c, juce::var f)
    {
        return out(colourOf(c).withMultipliedSaturation(factor(f)));
    }

    // Works in proportion to the present brightness, so black stays black whatever the factor;
    // large factors stop at full brightness.
    static juce::var withMultipliedBrightness(ApiClass*, juce::var c, juce::var f)
    {
        return out(colourOf(c).withMultipliedBrightness(factor(f)));
    }

    // The amount goes in unlimited because JUCE treats the ends itself: 0 or less gives the first
    // colour, 1 or more the second. An amount of 0.25 lies a quarter of the way from a to b. JUCE
    // mixes premultiplied pixels, so a nearly transparent colour adds little of its tint.
    static juce::var mix(ApiClass*, juce::var a, juce::var b, juce::var amount)
    {
        return out(colourOf(a).interpolatedWith(colourOf(b), static_cast<float>(static_cast<double>(amount))));
    }
};

} // namespace colours_api_cpp

// std::size takes the count from the array, so the number of constants announced to the base class
// follows the table.
ScriptingApi::Colours::Colours(ProcessorWithScriptingContent* p)
    : ScriptingObject(p), ApiClass(static_cast<int>(std::size(colours_api_cpp::namedColours)))
{
    // The colour is widened to 64 bits because an opaque one does not fit a signed 32-bit integer:
    // white is 0xffffffff, which is 4294967295 here and would be -1 as an int.
    for (const auto& c : colours_api_cpp::namedColours)
        addConstant(c.name, static_cast<juce::int64>(c.colour.getARGB()));

    using W = colours_api_cpp::Wrapper;
    // Names and functions are paired by hand. Wrappers with the same parameters have the same
    // type, so swapping withHue and withSaturation, for instance, would still compile.
    addFunction(RUNA_API_NAME("withAlpha"), W::withAlpha);
    addFunction(RUNA_API_NAME("toVec4"), W::toVec4);
    addFunction(RUNA_API_NAME("fromVec4"), W::fromVec4);
    addFunction(RUNA_API_NAME("withHue"), W::withHue);
    addFunction(RUNA_API_NAME("withSaturation"), W::withSaturation);
    addFunction(RUNA_API_NAME("withBrightness"), W::withBrightness);
    addFunction(RUNA_API_NAME("withMultipliedAlpha"), W::withMultipliedAlpha);
    addFunction(RUNA_API_NAME("withMultipliedSaturation"), W::withMultipliedSaturation);
    addFunction(RUNA_API_NAME("withMultipliedBrightness"), W::withMultipliedBrightness);
    addFunction(RUNA_API_NAME("mix"), W::mix);
}

ScriptingApi::Colours::~Colours() = default;

} // namespace runa
