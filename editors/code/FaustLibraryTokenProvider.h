#pragma once

#include "editors/code/FaustLibraryTable.h"
#include "editors/code/TokenCollection.h"

namespace mcl
{

/** Completion of Faust text: the library functions of FaustLibraryTable, the
    block-diagram composition operators and the user-interface and
    iteration primitives, each with a markdown help text. Faust itself is
    not built in; this only completes its text.
*/
class FaustLibraryTokenProvider : public TokenCollection::Provider
{
public:
    /** A library function: matches after a typed library prefix such as "fi.". */
    class LibraryToken : public TokenCollection::Token
    {
    public:
        explicit LibraryToken(const FaustLibraryTable::Entry& entry);

        bool matches(const juce::String& input, const juce::String& previousToken, int lineNumber) const override;

        /** After a dotted input only the part of the code after its last dot. */
        juce::String getTextToInsert(const juce::String& input) const override;

        juce::String code;
    };

    /** A composition operator with its placeholders A and B. */
    class OperatorToken : public TokenCollection::Token
    {
    public:
        OperatorToken(const juce::String& text, const juce::String& code, const juce::String& description);

        juce::String getTextToInsert(const juce::String& input) const override;

        /** The one-character ranges of the first "A" and, when there is one, the first "B". */
        juce::Array<juce::Range<int>> getParameterRanges(const juce::String& input) const override;

        juce::String code;
    };

    /** A user-interface primitive (1, first argument quoted) or an iteration (0). */
    template <int QuoteFirstArgument>
    class UISnippet : public TokenCollection::Token
    {
    public:
        UISnippet(const juce::String& name, const juce::String& description, const juce::StringArray& arguments);

        juce::String getTextToInsert(const juce::String& input) const override;

        juce::StringArray arguments;
    };

    /** With an empty site the help texts carry no reference link. */
    explicit FaustLibraryTokenProvider(const juce::String& documentationSite = {});

    void addTokens(TokenCollection::List& tokens) override;

    const juce::String documentationSite;
};

} // namespace mcl
