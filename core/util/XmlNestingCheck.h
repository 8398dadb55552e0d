#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace runa
{

/** JUCE's XML parser recurses per element level and per entity of a document
    type, so text nested thousands of levels deep or with a self-referring
    entity overflows the stack, it never ends on a processing instruction
    after the root's start, and it reads past the end of the text on some
    unknown or broken references. This scan refuses such text before it is
    parsed. It reads the text as the parser does, step for step (a quote
    that opens no value, a broken tag, a comment between attributes), and
    counts the elements the parser would recurse into instead of recursing. */
struct XmlNestingCheck
{
    /** True for text that is not valid UTF-8, that has a document type, a
        processing instruction after the root element's start, a '&' the
        parser expands that starts no named entity of XML's own five nor the
        number of a Unicode character, or elements the parser would nest
        deeper than maxDepth. */
    static bool isUnsafeToParse(const juce::String& text, int maxDepth);

    /** A quoted attribute value holding references, where the parser reads it. */
    struct ValueWithReferences
    {
        /** Its element's place among the elements the parser makes, in document order. */
        int element;
        juce::String name;
        /** The value between its quotes as byte offsets into the text (a value left open ends with the text). */
        int begin, end;
        /** Its place among its element's attributes. */
        int attribute;
        int numReferences;
        /** An attribute before it in its element has its name. */
        bool repeatsName;
    };

    /** The names of the elements the parser makes, as the check read them. */
    struct Names
    {
        /** The most attributes one element has. */
        int mostAttributes = 0;
        /** The distinct names of elements and attributes. */
        int numDistinct = 0;
    };

    /** The same check, giving also the attribute values with references in the order the parser reads them, and the
        counts of names. */
    static bool isUnsafeToParse(const juce::String& text, int maxDepth,
                                std::vector<ValueWithReferences>& valuesWithReferences, Names& names);

    /** Why a text is unsafe to parse, and where. */
    struct Refusal
    {
        enum Kind
        {
            none,
            notUtf8,
            documentType,
            processingInstruction,
            unknownReference, ///< a '&' of no named entity of XML's own five nor a character's number
            endlessText,      ///< text the parser would take the same turn on forever
            tooDeep
        };

        Kind kind = none;
        /** The byte offset into the text of the part refused (0 for text that is not UTF-8). */
        int offset = 0;
    };

    /** The check of the form above, telling why it refuses the text; a kind of none when it does not. */
    static Refusal findRefusal(const juce::String& text, int maxDepth,
                               std::vector<ValueWithReferences>& valuesWithReferences, Names& names);

    /** The bytes begin to end of text this check passed, with their references expanded as the parser expands
        them, in one pass. */
    static juce::String expandReferences(const juce::String& text, int begin, int end);
};

} // namespace runa
