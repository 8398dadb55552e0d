/*
 * Turns CSS length and angle text into a float, either directly or through a small recursive
 * parser for nested functions. Text that does not start with a letter goes straight to
 * evaluateValue; other text is parsed into an Expression tree whose leaves end in evaluateValue as
 * well. The parser moves one shared character pointer forward, so each nested call goes on where
 * the last one stopped. Syntax errors travel as a thrown juce::Result, which evaluate turns into
 * the default font size.
 */
#include "css/ExpressionParser.h"

#include "core/util/FloatSanitizers.h"

#include <limits>

namespace runa
{
namespace simple_css
{

namespace
{
using Ptr = juce::String::CharPointerType;

float sanitized(float v)
{
    FloatSanitizers::sanitizeFloatNumber(v);
    return v;
}

void skipWhitespace(Ptr& p, Ptr end)
{
    while (p != end && p.isWhitespace())
        ++p;
}

[[noreturn]] void fail(const juce::String& message)
{
    throw juce::Result::fail(message);
}

// nested functions beyond this are refused instead of exhausting the stack
constexpr int maxNesting = 64;

struct NestingGuard
{
    NestingGuard()
    {
        if (++depth > maxNesting)
        {
            // A constructor that throws never gets its destructor run, so the count has to be
            // taken back here; otherwise later expressions on this thread would start with less
            // room.
            --depth;
            fail("Expressions nest too deeply");
        }
    }

    ~NestingGuard() { --depth; }

    static thread_local int depth;
};

thread_local int NestingGuard::depth = 0;
} // namespace

// The order of the tests matters, as the first match decides the unit. With an area of 300 by 400,
// useWidth set and a font size of 16, "50%" gives 150, "50vh" gives 200 and "1.5em" gives 24. "vh"
// takes the height whatever useWidth says.
float ExpressionParser::evaluateValue(const juce::String& text, const Context& c)
{
    const auto number = text.getFloatValue();
    float result;

    if (text == "auto")
        result = c.getFullSize();
    else if (text.endsWith("vh"))
        result = number * 0.01f * c.fullArea.getHeight();
    else if (text.containsChar('x'))
        result = number;
    else if (text.containsChar('%'))
        result = number * c.getFullSize() * 0.01f;
    else if (text.endsWith("em"))
        result = number * c.defaultFontSize;
    else if (text.endsWith("deg"))
        result = number / 180.0f * 3.1415927f;
    else
        result = number;

    return sanitized(result);
}

float ExpressionParser::evaluate(const juce::String& text, const Context& c)
{
    if (!juce::CharacterFunctions::isLetter(text[0]))
        return evaluateValue(text, c);

    try
    {
        auto p = text.getCharPointer();
        auto end = p.findTerminatingNull();
        return sanitized(parse(p, end).evaluate(c));
    }
    catch (juce::Result&)
    {
        return c.defaultFontSize;
    }
}

ExpressionParser::Expression ExpressionParser::parse(Ptr& p, Ptr end)
{
    const NestingGuard guard;
    Expression e;

    if (p == end)
        return e;

    // A token starting with "c" or "m" is read as a function name, anything else as a plain value.
    // A value runs up to white space, a comma or a closing bracket, so an operator needs a space
    // before it: "100% - 10px" is two values.
    if (*p != 'c' && *p != 'm')
    {
        e.type = ExpressionType::Value;

        // the token is taken whole: a juce::String grown a character at a
        // time copies itself each time
        const auto start = p;

        while (p != end && !p.isWhitespace() && *p != ',' && *p != ')')
            ++p;

        e.value = juce::String(start, p);

        skipWhitespace(p, end);
        return e;
    }

    const auto nameStart = p;

    while (true)
    {
        if (p == end)
            return e;

        ++p;

        if (p == end)
            return e;

        if (*p == '(' || p.isWhitespace())
            break;
    }

    const juce::String name(nameStart, p);

    // The order must match ExpressionType, because the index found is cast to it.
    static const char* const words[] = {"none", "value", "calc", "min", "max", "clamp"};
    int found = -1;

    if (name.length() <= 5)
    {
        for (int i = 0; i < 6 && found < 0; i++)
            if (juce::String(words[i]).startsWith(name))
                found = i;
    }

    if (found < 0)
        fail("Unknown expression type " + name);

    e.type = static_cast<ExpressionType>(found);

    skipWhitespace(p, end);

    if (p == end)
        fail("expected: (, got EOF");

    if (*p != '(')
        fail("expected: (, got: " + juce::String::charToString(*p));

    ++p;

    // Each pass reads one child and then one separator, a comma or an operator, and op keeps the
    // last one read. For "calc(100% - 10px)" this leaves two children and op '-'. Text that ends
    // before the closing bracket gives what was read so far.
    while (p != end)
    {
        e.children.push_back(parse(p, end));

        if (p == end)
            return e;

        if (*p == ')')
        {
            ++p;
            return e;
        }

        skipWhitespace(p, end);

        if (p == end)
            break;

        e.op = static_cast<int>(p.getAndAdvance());
        skipWhitespace(p, end);
    }

    return e;
}

float ExpressionParser::Expression::evaluate(const Context& c) const
{
    switch (type)
    {
    case ExpressionType::Value:
        return evaluateValue(value, c);
    case ExpressionType::Calc:
        if (children.size() == 2)
        {
            const auto a = children[0].evaluate(c);
            const auto b = children[1].evaluate(c);

            switch (op)
            {
            case '*':
                return a * b;
            case '+':
                return a + b;
            case '-':
                return a - b;
            case '/':
                return b > 0.0f ? a / b : 0.0f;
            default:
                return 0.0f;
            }
        }
        // A calc around a single value, such as "calc(10px)", has one child and takes its value
        // from the minimum below.
        [[fallthrough]];
    case ExpressionType::Min:
    {
        if (children.empty())
            return 0.0f;

        auto v = std::numeric_limits<float>::max();

        for (const auto& child : children)
            v = juce::jmin(v, child.evaluate(c));

        return v;
    }
    case ExpressionType::Max:
    {
        if (children.empty())
            return 0.0f;

        auto v = std::numeric_limits<float>::min();

        for (const auto& child : children)
            v = juce::jmax(v, child.evaluate(c));

        return v;
    }
    case ExpressionType::Clamp:
    {
        if (children.size() != 3)
            return 0.0f;

        const auto low = children[0].evaluate(c);
        const auto v = children[1].evaluate(c);
        const auto high = children[2].evaluate(c);

        // With "clamp(10px, 50%, 200px)" and a width of 300 the middle value is 150 and is
        // returned as it is; at a width of 600 it is 300 and is cut to 200.
        return low > v ? low : juce::jmin(high, v);
    }
    case ExpressionType::None:
    default:
        return 0.0f;
    }
}

// Writes source text instead of a number, so relative sizes follow the parent at run time: "50%"
// with the parent name "p" and useWidth set becomes "( p.getWidth() * 0.5)", while "12px" becomes
// "12".
juce::String ExpressionParser::Expression::toCodeString(const CodeContext& c) const
{
    if (value.containsChar('x'))
        return value.upToLastOccurrenceOf("px", false, false);

    const auto number = value.getFloatValue();

    if (value.endsWith("em"))
        return juce::String(number * c.defaultFontSize, 2);

    auto useWidth = c.useWidth;
    float factor = 0.0f;

    if (value.endsWith("vh"))
    {
        factor = number * 0.01f;
        useWidth = false;
    }
    else if (value.endsWith("%"))
        factor = number * 0.01f;

    return "( " + c.parentName + (useWidth ? ".getWidth()" : ".getHeight()") + " * " + juce::String(factor) + ")";
}

} // namespace simple_css
} // namespace runa
