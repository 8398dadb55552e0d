/*
 * Turns JSON snippet files into completion tokens. addTokens walks the file list: readFile loads a
 * file's bytes, readBytes checks and parses them, and addTokensFromJson makes a token of each
 * object whose language fits. The token's constructor splits the code into the text to insert and
 * the parameter ranges. An error comes back as text to addTokens, which logs it and stops; tokens
 * of earlier files stay in the list.
 */
#include "editors/code/CodeSnippetProvider.h"

#include "core/util/StoredNumber.h"
#include "core/util/Utf8.h"
#include "scripting/interpreter/JsonReader.h"

#include <string>

namespace mcl
{

CodeSnippetProvider::CodeSnippetToken::CodeSnippetToken(const juce::var& obj) : Token(obj["name"].toString())
{
    priority = runa::StoredNumber::toInt(obj["priority"]);
    helpText = obj["description"].toString();
    colour = juce::Colour(0xffffff00);
    code = obj["code"].toString();

    // positions count characters of the text without its "$" signs; the
    // text is gathered as bytes and made once (a character appended to a
    // text walks the whole text)
    juce::Array<int> positions;
    std::string bytes;
    int index = 0;
    const auto* utf8 = code.toRawUTF8();

    for (; *utf8 != 0; ++utf8)
    {
        // Comparing single bytes is enough: in UTF-8 no byte of a multi-byte character equals "$".
        const auto byte = static_cast<unsigned char>(*utf8);

        if (byte == '$')
        {
            positions.add(index);
            continue;
        }

        bytes += static_cast<char>(byte);

        // Continuation bytes look like 10xxxxxx and don't count, so "é" with its two bytes moves
        // the index by one.
        if ((byte & 0xc0) != 0x80)
            ++index;
    }

    codeToInsert = juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()));

    // "for $i$ in $x$" gives the text "for i in x", the positions 4, 5, 9, 10 and the ranges 4 to
    // 5 and 9 to 10. A last "$" without a partner becomes an empty range at its position.
    for (int i = 0; i < positions.size(); i += 2)
    {
        const int s = positions[i];
        const int e = i + 1 < positions.size() ? juce::jmax(s, positions[i + 1]) : s;
        ranges.add({s, e});
    }
}

CodeSnippetProvider::CodeSnippetProvider(juce::Array<juce::File> filesToRead, const juce::Identifier& languageId,
                                         LogFunction log)
    : logFunction(std::move(log)), language(languageId), files(std::move(filesToRead))
{
}

bool CodeSnippetProvider::readFile(const juce::File& f, juce::var& result, juce::String& error)
{
    juce::MemoryBlock bytes;

    // Checked before loading, so an oversized file is never read into memory.
    if (f.getSize() > maxFileBytes)
        error = "the file is larger than " + juce::String(maxFileBytes / (1024 * 1024)) + " MB";
    else if (!f.loadFileAsData(bytes))
        error = "the file can't be read";
    else
        return readBytes(bytes.getData(), bytes.getSize(), result, error);

    return false;
}

bool CodeSnippetProvider::readBytes(const void* data, size_t size, juce::var& result, juce::String& error)
{
    juce::String text;

    if (size > (size_t)maxFileBytes)
        error = "the file is larger than " + juce::String(maxFileBytes / (1024 * 1024)) + " MB";
    else if (!runa::Utf8::toText(data, size, text))
        error = "the file is no UTF-8 text";
    else if (runa::JsonReader::nestsDeeperThan(text, maxNesting))
        error = "the file nests deeper than " + juce::String(maxNesting) + " levels";
    else if (const auto r = runa::JsonReader::parse(text, result); r.failed())
        error = r.getErrorMessage();
    else
        return true;

    return false;
}

void CodeSnippetProvider::addTokensFromJson(const juce::var& json, const juce::Identifier& language,
                                            TokenCollection::List& tokens, const LogFunction& log)
{
    auto* list = json.getArray();

    // A top-level value that is no array adds no tokens and reports nothing.
    if (list == nullptr)
        return;

    const auto report = [&log](const juce::String& message)
    {
        if (log)
            log(message);
    };

    for (const auto& element : *list)
    {
        const auto lang = element["language"].toString();

        // An element without a language fits every language.
        if (lang.isNotEmpty() && lang != language.toString())
            continue;

        auto* t = new CodeSnippetToken(element);

        // The two reports don't drop the token; it is still added below.
        if (t->text.isEmpty())
            report("Missing name for token " + juce::JSON::toString(element, false, 15));

        if (t->codeToInsert.isEmpty())
            report("Empty content for token " + juce::JSON::toString(element, false, 15));

        tokens.add(t);
    }
}

void CodeSnippetProvider::addTokens(TokenCollection::List& tokens)
{
    // The loop runs over a copy, so a log callback that changes files can't disturb it.
    const auto toRead = files;

    for (const auto& f : toRead)
    {
        juce::var json;
        juce::String error;

        if (!readFile(f, json, error))
        {
            if (logFunction)
                logFunction("Error parsing JSON file " + f.getFullPathName() + ": " + error);

            return;
        }

        addTokensFromJson(json, language, tokens, logFunction);
    }
}

} // namespace mcl
