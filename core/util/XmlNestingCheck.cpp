#include "core/util/XmlNestingCheck.h"

#include "core/util/Utf8.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace runa
{

namespace xml_nesting_check_cpp
{
using Pointer = juce::String::CharPointerType;

/** The length of the reference at p ('&') when it is one the toolkit's
    parser reads within the text: one of the five named entities, or the
    number of a Unicode character ended by ';'; 0 for any other. The parser
    resolves any other name to the name itself, and a name starting with '<'
    is parsed again as a document of its own, past whose end a broken
    reference makes it read. */
int referenceLength(Pointer p)
{
    ++p;

    for (auto name : {"amp;", "quot;", "apos;", "lt;", "gt;"})
    {
        const auto length = static_cast<int>(std::strlen(name));

        if (p.compareIgnoreCaseUpTo(juce::CharPointer_ASCII(name), length) == 0)
            return length + 1;
    }

    if (*p != '#')
        return 0;

    ++p;
    const bool hex = *p == 'x' || *p == 'X';

    if (hex)
        ++p;

    std::uint32_t code = 0;
    int numDigits = 0;

    for (; *p != ';'; ++p)
    {
        const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue(*p)
                               : (*p >= '0' && *p <= '9' ? static_cast<int>(*p - '0') : -1);

        if (digit < 0 || ++numDigits > 7)
            return 0;

        code = code * (hex ? 16u : 10u) + static_cast<std::uint32_t>(digit);
    }

    if (numDigits == 0 || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;

    return 3 + (hex ? 1 : 0) + numDigits;
}

/** The toolkit parser's characters of tag and attribute names. */
bool isIdentifierChar(juce::juce_wchar c)
{
    static const std::uint32_t legalChars[] = {0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0};

    if (c >= 0 && c < 160)
        return (legalChars[c >> 5] & (1u << (c & 31))) != 0;

    return juce::CharacterFunctions::isLetterOrDigit(c) || c == '_' || c == '-' || c == ':' || c == '.';
}

Pointer findEndOfToken(Pointer p)
{
    while (isIdentifierChar(*p))
        ++p;

    return p;
}

/** The distinct ones among the non-empty texts added: open addressing in
    one table that doubles, so that adding costs no allocation of its own. */
class DistinctTexts
{
public:
    /** True for a text not added before. */
    bool add(std::string_view text)
    {
        if ((count + 1) * 2 > table.size())
            grow();

        if (!place(table, text))
            return false;

        ++count;
        return true;
    }

    size_t size() const noexcept { return count; }

private:
    static bool place(std::vector<std::string_view>& slots, std::string_view text)
    {
        const auto mask = slots.size() - 1;

        for (auto i = std::hash<std::string_view>()(text) & mask;; i = (i + 1) & mask)
        {
            if (slots[i].data() == nullptr)
            {
                slots[i] = text;
                return true;
            }

            if (slots[i] == text)
                return false;
        }
    }

    void grow()
    {
        std::vector<std::string_view> larger(std::max<size_t>(64, table.size() * 2));

        for (const auto& t : table)
            if (t.data() != nullptr)
                place(larger, t);

        table.swap(larger);
    }

    std::vector<std::string_view> table;
    size_t count = 0;
};

/** Walks the text as the toolkit's XmlDocument reads it, step for step, but
    with a count of open elements instead of its recursion, so that no quote,
    broken tag or comment reads differently here than there. */
class ParserWalk
{
public:
    ParserWalk(const juce::String& text, int maxDepth, std::vector<XmlNestingCheck::ValueWithReferences>* values,
               XmlNestingCheck::Names* names)
        : start(text.getCharPointer()), input(start), maxDepth(maxDepth), values(values), names(names)
    {
    }

    /** Why the text was refused, once isUnsafe() has said it is. */
    XmlNestingCheck::Refusal refusal;

    bool isUnsafe()
    {
        if (input.isEmpty())
            return false;

        skipNextWhiteSpace();

        if (input.compareUpTo(juce::CharPointer_ASCII("<?xml"), 5) == 0)
        {
            const auto headerEnd = juce::CharacterFunctions::find(input, juce::CharPointer_ASCII("?>"));

            if (headerEnd.isEmpty())
                return false; // a malformed header: nothing is parsed

            input = headerEnd + 2;
            skipNextWhiteSpace();
        }

        // a document type: its entities refer to each other and are expanded by recursion
        if (input.compareUpTo(juce::CharPointer_ASCII("<!DOCTYPE"), 9) == 0)
            return refuse(XmlNestingCheck::Refusal::documentType, input);

        // The parser never ends on a processing instruction followed by text
        // inside an element. No document of ours has one after the root's
        // start, so any "<?" from there on counts, wherever it stands.
        if (const auto instruction = input.indexOf(juce::CharPointer_ASCII("<?")); instruction >= 0)
            return refuse(XmlNestingCheck::Refusal::processingInstruction, input + instruction);

        return walkElements();
    }

private:
    enum class Element
    {
        stop,     // out of data or refused: nothing more is read
        missing,  // no element: the parent's children end
        finished, // an element without children, or one that broke off
        open      // an element whose children follow
    };

    juce::juce_wchar readNextChar()
    {
        const auto c = input.getAndAdvance();

        if (c == 0)
        {
            outOfData = true;
            --input;
        }

        return c;
    }

    void skipPast(int markerLength, const char* end)
    {
        input += markerLength;
        const auto index = input.indexOf(juce::CharPointer_ASCII(end));

        if (index < 0)
            outOfData = true;
        else
            input += index + static_cast<int>(std::strlen(end));
    }

    void skipNextWhiteSpace()
    {
        for (;;)
        {
            input.incrementToEndOfWhitespace();

            if (input.isEmpty())
            {
                outOfData = true;
                return;
            }

            if (*input == '<' && input[1] == '!' && input[2] == '-' && input[3] == '-')
                skipPast(4, "-->");
            else if (*input == '<' && input[1] == '?')
                skipPast(2, "?>");
            else
                return;

            if (outOfData)
                return;
        }
    }

    /** At a '&' the parser expands. */
    bool readReference()
    {
        const auto length = referenceLength(input);

        if (length == 0)
            refuse(XmlNestingCheck::Refusal::unknownReference, input);
        else
            input += length;

        return !refused;
    }

    void readQuotedString(Pointer nameStart, Pointer nameEnd)
    {
        const auto quote = readNextChar();
        const auto valueStart = input;
        auto valueEnd = input;
        int numReferences = 0;
        bool closed = false;

        while (!outOfData && !closed)
        {
            const auto c = readNextChar();

            if (c == quote)
            {
                valueEnd = input - 1;
                closed = true;
                break;
            }

            --input;

            if (c == '&')
            {
                ++numReferences;

                if (!readReference())
                    return;

                continue;
            }

            for (;;)
            {
                const auto character = *input;

                if (character == quote)
                {
                    valueEnd = input;
                    ++input;
                    closed = true;
                    break;
                }

                if (character == '&')
                    break;

                if (character == 0)
                {
                    outOfData = true;
                    break;
                }

                ++input;
            }
        }

        // a value open at the end of the text runs to its end
        if (!closed)
            valueEnd = valueStart.findTerminatingNull();

        if (numReferences > 0 && values != nullptr)
            values->push_back({numElements - 1, juce::String(nameStart, nameEnd), offsetOf(valueStart),
                               offsetOf(valueEnd), static_cast<int>(attributeNames.size()) - 1, numReferences, false});
    }

    Element readNextElement()
    {
        const auto firstValue = values != nullptr ? values->size() : 0;
        attributeNames.clear();
        const auto element = readStartTag();

        if (values != nullptr && values->size() > firstValue)
            markRepeatedNames(firstValue);

        return element;
    }

    /** The values of the element read last whose name an attribute before them has. */
    void markRepeatedNames(size_t firstValue)
    {
        std::unordered_set<std::string_view> names;
        auto v = values->begin() + static_cast<std::ptrdiff_t>(firstValue);

        for (size_t i = 0; i < attributeNames.size() && v != values->end(); ++i)
        {
            const bool isNew = names.insert(attributeNames[i]).second;

            if (v->attribute == static_cast<int>(i))
                (v++)->repeatsName = !isNew;
        }
    }

    Element readStartTag()
    {
        skipNextWhiteSpace();

        if (outOfData)
            return Element::stop;

        if (*input != '<')
            return Element::missing;

        ++input;
        auto endOfToken = findEndOfToken(input);

        if (endOfToken == input)
        {
            skipNextWhiteSpace();
            endOfToken = findEndOfToken(input);

            if (endOfToken == input)
                return Element::missing;
        }

        countName(input, endOfToken);
        input = endOfToken;
        ++numElements;
        int numAttributes = 0;

        for (;;)
        {
            skipNextWhiteSpace();
            const auto c = *input;

            if (c == '/' && input[1] == '>')
            {
                input += 2;
                return Element::finished;
            }

            if (c == '>')
            {
                ++input;
                return Element::open;
            }

            if (!isIdentifierChar(c))
                return Element::finished;

            const auto nameStart = input;
            const auto nameEnd = findEndOfToken(input);
            input = nameEnd;
            skipNextWhiteSpace();

            if (readNextChar() != '=')
                return Element::finished;

            skipNextWhiteSpace();

            if (*input != '"' && *input != '\'')
                return Element::finished;

            if (values != nullptr)
                attributeNames.emplace_back(nameStart.getAddress(),
                                            static_cast<size_t>(nameEnd.getAddress() - nameStart.getAddress()));

            if (names != nullptr)
            {
                countName(nameStart, nameEnd);
                names->mostAttributes = std::max(names->mostAttributes, ++numAttributes);
            }

            readQuotedString(nameStart, nameEnd);

            if (refused)
                return Element::stop;
        }
    }

    enum class Children
    {
        stop,
        nextChild, // text or character data was read
        element,   // an element starts at the input
        closed
    };

    /** One turn of the parser's loop over an element's children. */
    Children readChild()
    {
        const auto preWhitespaceInput = input;
        skipNextWhiteSpace();

        if (outOfData)
            return Children::stop;

        if (*input == '<')
        {
            if (input[1] == '/')
            {
                const auto closeTag = input.indexOf(static_cast<juce::juce_wchar>('>'));

                if (closeTag >= 0)
                    input += closeTag + 1;

                return Children::closed;
            }

            if (input[1] == '!' &&
                juce::CharacterFunctions::compareUpTo(input + 2, juce::CharPointer_ASCII("[CDATA["), 7) == 0)
            {
                const auto end = (input + 9).indexOf(juce::CharPointer_ASCII("]]>"));

                if (end < 0)
                    return Children::stop;

                input += 9 + end + 3;
                return Children::nextChild;
            }

            return Children::element;
        }

        // a character block, read from before the white space
        input = preWhitespaceInput;

        for (;;)
        {
            const auto c = *input;

            if (c == '<')
            {
                if (input[1] != '!' || input[2] != '-' || input[3] != '-')
                    break;

                skipPast(4, "-->");

                if (outOfData)
                    return Children::stop;

                continue;
            }

            if (c == 0)
                return Children::stop;

            if (c == '&')
            {
                if (!readReference())
                    return Children::stop;

                continue;
            }

            while (*input != '<' && *input != '&' && *input != 0)
                ++input;
        }

        // nothing read: the parser would take the same turn forever
        if (input == preWhitespaceInput)
            refuse(XmlNestingCheck::Refusal::endlessText, input);

        return refused ? Children::stop : Children::nextChild;
    }

    bool walkElements()
    {
        int depth = 0;

        for (;;)
        {
            // the parser is in the children of the depth-th open element (none
            // at depth 0): read the next element there
            auto element = Element::stop;

            if (depth == 0)
            {
                element = readNextElement();

                if (element != Element::open)
                    return refused;
            }
            else
            {
                const auto child = readChild();

                if (child == Children::stop)
                    return refused;

                if (child == Children::closed)
                {
                    if (--depth == 0)
                        return refused;

                    continue;
                }

                if (child == Children::nextChild)
                    continue;

                element = readNextElement();

                if (element == Element::stop)
                    return refused;

                if (element == Element::missing)
                {
                    // the parent's children end with the broken one
                    if (--depth == 0)
                        return refused;

                    continue;
                }

                if (element == Element::finished)
                    continue;
            }

            if (++depth > maxDepth)
                return refuse(XmlNestingCheck::Refusal::tooDeep, input);
        }
    }

    int offsetOf(Pointer p) const { return static_cast<int>(p.getAddress() - start.getAddress()); }

    bool refuse(XmlNestingCheck::Refusal::Kind kind, Pointer at)
    {
        refused = true;
        refusal = {kind, offsetOf(at)};
        return true;
    }

    /** A name of an element or attribute the parser makes. */
    void countName(Pointer nameStart, Pointer nameEnd)
    {
        if (names == nullptr)
            return;

        const std::string_view name(nameStart.getAddress(),
                                    static_cast<size_t>(nameEnd.getAddress() - nameStart.getAddress()));

        if (distinctNames.add(name))
            names->numDistinct = static_cast<int>(distinctNames.size());
    }

    const Pointer start;
    Pointer input;
    const int maxDepth;
    std::vector<XmlNestingCheck::ValueWithReferences>* const values;
    /** The attribute names of the element being read, when values are asked for. */
    std::vector<std::string_view> attributeNames;
    XmlNestingCheck::Names* const names;
    DistinctTexts distinctNames;
    int numElements = 0;
    bool outOfData = false;
    bool refused = false;
};
} // namespace xml_nesting_check_cpp

bool XmlNestingCheck::isUnsafeToParse(const juce::String& text, int maxDepth)
{
    // the toolkit's parser steps over the end of broken multi-byte characters
    if (!Utf8::isWellFormed(text))
        return true;

    return xml_nesting_check_cpp::ParserWalk(text, maxDepth, nullptr, nullptr).isUnsafe();
}

bool XmlNestingCheck::isUnsafeToParse(const juce::String& text, int maxDepth,
                                      std::vector<ValueWithReferences>& valuesWithReferences, Names& names)
{
    return findRefusal(text, maxDepth, valuesWithReferences, names).kind != Refusal::none;
}

XmlNestingCheck::Refusal XmlNestingCheck::findRefusal(const juce::String& text, int maxDepth,
                                                      std::vector<ValueWithReferences>& valuesWithReferences,
                                                      Names& names)
{
    valuesWithReferences.clear();
    names = {};

    if (!Utf8::isWellFormed(text))
        return {Refusal::notUtf8, 0};

    xml_nesting_check_cpp::ParserWalk walk(text, maxDepth, &valuesWithReferences, &names);
    return walk.isUnsafe() ? walk.refusal : Refusal{};
}

juce::String XmlNestingCheck::expandReferences(const juce::String& text, int begin, int end)
{
    using xml_nesting_check_cpp::referenceLength;

    const auto* bytes = text.toRawUTF8();
    juce::MemoryOutputStream out(static_cast<size_t>(end - begin));
    int runStart = begin;

    for (int i = begin; i < end;)
    {
        if (bytes[i] != '&')
        {
            ++i;
            continue;
        }

        out.write(bytes + runStart, static_cast<size_t>(i - runStart));

        const juce::CharPointer_UTF8 p(bytes + i);
        const auto length = referenceLength(p);
        jassert(length > 0); // the walk refuses any other

        const auto name = p + 1;

        if (*name == '#')
        {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            juce::juce_wchar code = 0;

            for (auto d = name + (hex ? 2 : 1); *d != ';'; ++d)
                code = code * (hex ? 16 : 10) + (hex ? juce::CharacterFunctions::getHexDigitValue(*d) : *d - '0');

            out.appendUTF8Char(code);
        }
        else
        {
            const auto first = juce::CharacterFunctions::toLowerCase(*name);
            const auto second = juce::CharacterFunctions::toLowerCase(name[1]);
            out.appendUTF8Char(first == 'a'   ? (second == 'm' ? '&' : '\'')
                               : first == 'q' ? '"'
                               : first == 'l' ? '<'
                                              : '>');
        }

        i += juce::jmax(1, length);
        runStart = i;
    }

    out.write(bytes + runStart, static_cast<size_t>(end - runStart));
    return out.toUTF8();
}

} // namespace runa
