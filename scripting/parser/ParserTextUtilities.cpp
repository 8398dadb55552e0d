#include "scripting/parser/Parser.h"

#include "scripting/parser/ParserHelpers.h"

#include <cmath>

namespace runa
{

//==============================================================================
// Text utilities

juce::String ScriptParser::uglify(const juce::String& code)
{
    using T = TokenTypes;

    Tokenizer t(code, {});
    juce::MemoryOutputStream out;
    int numTokens = 0;
    juce::juce_wchar last = 0;

    auto isWordCharacter = [](juce::juce_wchar c)
    { return c == '_' || c >= 128 || juce::CharacterFunctions::isLetterOrDigit(c); };

    auto append = [&](const juce::String& text)
    {
        if (text.isEmpty())
            return;

        auto first = text[0];

        // Keep two tokens apart where writing them together reads differently:
        // two words, "+" "+", "-" "-", "/" before "/" or "*", a number before
        // "." and "." before a number.
        const bool needsBlank =
            (isWordCharacter(last) && isWordCharacter(first)) || ((last == '+' || last == '-') && first == last) ||
            (last == '/' && (first == '/' || first == '*')) || (last >= '0' && last <= '9' && first == '.') ||
            (last == '.' && first >= '0' && first <= '9');

        if (needsBlank)
            out << ' ';

        out << text;
        last = text.getLastCharacter();
    };

    auto blank = [&]()
    {
        out << ' ';
        last = ' ';
    };

    while (t.currentType != T::eof)
    {
        const auto type = t.currentType;

        if (type == T::in)
            blank();

        if (type == T::identifier)
            append(t.currentValue.toString());
        else if (type == T::literal)
        {
            const auto& v = t.currentValue;

            if (v.isString())
            {
                // Escaped byte by byte: a text may hold broken UTF-8, which
                // the text operations would not step through reliably.
                const auto text = v.toString();
                juce::MemoryOutputStream literal;
                literal << '"';

                for (auto* c = text.toRawUTF8(); *c != 0; ++c)
                {
                    if (*c == '"' || *c == '\\')
                        literal << '\\' << *c;
                    else if (*c == '\n')
                        literal << "\\n";
                    else
                        literal.writeByte(*c);
                }

                literal << '"';
                append(literal.toUTF8());
            }
            else if (v.isDouble() && !std::isfinite((double)v))
                append(std::isnan((double)v) ? "0" : "1e999");
            else
                append(v.toString());
        }
        else
            append(type);

        for (auto spaced : {T::namespace_, T::function, T::const_, T::extern_, T::case_, T::local, T::var, T::in,
                            T::inline_, T::return_, T::typeof_, T::reg, T::new_, T::else_, T::global})
        {
            if (type == spaced)
            {
                blank();
                break;
            }
        }

        if (++numTokens % 256 == 0)
        {
            out << '\n';
            last = '\n';
        }

        t.advance();
    }

    return out.toUTF8();
}

juce::String ScriptParser::removeUnreferencedNamespaces(const juce::String& code, int& numRemoved)
{
    using T = TokenTypes;

    const auto text = withValidUTF8(code);
    juce::StringArray blocks, names;

    {
        Tokenizer t(text, {});

        while (t.currentType != T::eof)
        {
            if (t.currentType != T::namespace_)
            {
                t.advance();
                continue;
            }

            auto start = t.location.position;
            t.advance();
            names.add(t.currentValue.toString());
            t.expect(T::identifier);
            t.expect(T::openBrace);

            for (int depth = 1; depth > 0 && t.currentType != T::eof;)
            {
                if (t.currentType == T::openBrace)
                    ++depth;
                else if (t.currentType == T::closeBrace)
                    --depth;

                t.advance();
            }

            t.accept(T::semicolon);
            blocks.add(juce::String(start, t.location.position));
        }
    }

    auto result = text;

    for (int i = blocks.size(); --i >= 0;)
    {
        const auto& block = blocks[i];
        const auto& name = names[i];
        const int blockStart = result.indexOf(block);

        if (blockStart < 0)
            continue;

        Tokenizer rest(result.substring(blockStart + block.length()), {});
        bool referenced = false;

        while (rest.currentType != T::eof && !referenced)
        {
            referenced = rest.currentType == T::identifier && rest.currentValue.toString() == name;
            rest.advance();
        }

        if (!referenced)
        {
            result = result.replaceSection(blockStart, block.length(), {});
            ++numRemoved;
        }
    }

    return result;
}

} // namespace runa
