#pragma once

#include "editors/code/TokenCollection.h"

#include <functional>

namespace mcl
{

/** Snippet tokens read from JSON files on every rebuild: an array of objects
    with "name", "description", "priority", "code" and an optional
    "language". Pairs of "$" in the code mark the parameters that the
    editor selects one after the other after insertion. A file that cannot
    be read ends the reading of the files after it for that rebuild.
*/
class CodeSnippetProvider : public TokenCollection::Provider
{
public:
    using LogFunction = std::function<void(const juce::String&)>;

    /** Files larger than this are reported as unreadable. */
    static constexpr juce::int64 maxFileBytes = 4 * 1024 * 1024;
    static constexpr int maxNesting = 64;

    class CodeSnippetToken : public TokenCollection::Token
    {
    public:
        explicit CodeSnippetToken(const juce::var& jsonObject);

        /** The ranges of the placeholders, whatever the input. */
        juce::Array<juce::Range<int>> getParameterRanges(const juce::String&) const override { return ranges; }
        juce::String getTextToInsert(const juce::String&) const override { return codeToInsert; }

        juce::Array<juce::Range<int>> ranges;
        juce::String code;
        juce::String codeToInsert;
    };

    CodeSnippetProvider(juce::Array<juce::File> filesToRead, const juce::Identifier& languageId, LogFunction log = {});

    void addTokens(TokenCollection::List& tokens) override;

    /** Reads one file's text: false with an error message when it is too
        large, unreadable, no UTF-8 text, nested too deep or no JSON. */
    static bool readFile(const juce::File& f, juce::var& result, juce::String& error);

    /** The same checks on a file's bytes. */
    static bool readBytes(const void* data, size_t size, juce::var& result, juce::String& error);

    /** The snippets of a parsed file for the language, reporting broken ones. */
    static void addTokensFromJson(const juce::var& json, const juce::Identifier& language,
                                  TokenCollection::List& tokens, const LogFunction& log);

    LogFunction logFunction;
    juce::Identifier language;
    juce::Array<juce::File> files;
};

} // namespace mcl
