/*
 * Rewrites script text by running it through the tokenizer without building a tree. uglify writes
 * the tokens back with little white space, so comments and layout drop out, and adds a blank where
 * two neighbours would otherwise merge. removeUnreferencedNamespaces records namespace blocks and
 * identifiers in one pass, decides from the last block to the first which names are still used,
 * and copies the text without the unused blocks.
 */
#include "scripting/parser/Parser.h"

#include "scripting/parser/ParserHelpers.h"

#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

    // Everything from 128 up counts as part of a word, so a blank is rather written once too often
    // than left out.
    auto isWordCharacter = [](juce::juce_wchar c)
    { return c == '_' || c >= 128 || juce::CharacterFunctions::isLetterOrDigit(c); };

    auto append = [&](const juce::String& text)
    {
        // Empty text has no first or last character to compare, so last keeps its value.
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
        // Recording the blank as the last character keeps append from adding a second one.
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
            // Strings are written with quotes and escapes again. Doubles that are not finite have
            // no digits to print, so they are replaced by number text; 1e999 lies beyond the range
            // of a double.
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

        // Breaks the line after each 256 tokens. This happens between tokens, so a string literal
        // is not split.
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

    // One pass over the tokens keeps the names of the identifiers in order
    // and, for each namespace block, where it lies and which of them it
    // holds. The blocks are then decided from the last to the first against
    // counts of the names read after each one, leaving out the blocks
    // already removed; a block's text is not searched for again.
    struct Block
    {
        // Points into the bytes of text below, which must stay alive and unchanged until the
        // result is put together.
        const char* start;
        const char* end;
        std::string name;
        size_t firstName, endName; ///< its identifiers among the names
        bool removed = false;
    };

    const auto text = withValidUTF8(code);
    std::vector<std::string> names;
    std::vector<Block> blocks;

    {
        Tokenizer t(text, {});
        t.makeNamesOnDemand();

        auto advance = [&]
        {
            if (t.currentType == T::identifier)
                names.push_back(t.currentValueText().toStdString());

            t.advance();
        };

        while (t.currentType != T::eof)
        {
            if (t.currentType != T::namespace_)
            {
                advance();
                continue;
            }

            Block b;
            b.start = t.location.position.getAddress();
            t.advance();
            b.name = t.currentValueText().toStdString();
            // Taken before the block's own name is added, so that name lies inside the block's
            // range and does not count as a use of the block itself.
            b.firstName = names.size();

            if (t.currentType == T::identifier)
                names.push_back(b.name);

            t.expect(T::identifier);
            t.expect(T::openBrace);

            // Counts braces up to the matching one. A namespace keyword in here is an ordinary
            // token, so an inner block goes or stays with the outer one.
            for (int depth = 1; depth > 0 && t.currentType != T::eof;)
            {
                if (t.currentType == T::openBrace)
                    ++depth;
                else if (t.currentType == T::closeBrace)
                    --depth;

                advance();
            }

            t.accept(T::semicolon);
            // The next token is current now, so the gap before it is removed together with the
            // block.
            b.end = t.location.position.getAddress();
            b.endName = names.size();
            blocks.push_back(std::move(b));
        }
    }

    // The keys are views into the strings of names, so names must not change from here on.
    std::unordered_map<std::string_view, int> namesAfter;
    size_t counted = names.size();

    auto count = [&](size_t from, size_t to)
    {
        for (auto i = from; i < to; ++i)
            ++namesAfter[names[i]];
    };

    for (auto b = blocks.rbegin(); b != blocks.rend(); ++b)
    {
        // Adds the names between this block and the one after it. If B is the only user of A and
        // nothing after B names B, B is removed, its names are never counted, and A is removed
        // too.
        count(b->endName, counted);

        if (namesAfter.find(b->name) == namesAfter.end())
        {
            b->removed = true;
            // Added to the caller's count, which is not reset here.
            ++numRemoved;
        }
        else
        {
            count(b->firstName, b->endName);
        }

        counted = b->firstName;
    }

    std::string result;
    const auto* bytes = text.toRawUTF8();
    const auto* kept = bytes;

    for (const auto& b : blocks)
    {
        if (!b.removed)
            continue;

        result.append(kept, static_cast<size_t>(b.start - kept));
        kept = b.end;
    }

    // kept moves only when a block is removed, so an unmoved pointer means that the text can be
    // returned as it is.
    if (kept == bytes)
        return text;

    result.append(kept);
    return juce::String::fromUTF8(result.data(), static_cast<int>(result.size()));
}

} // namespace runa
