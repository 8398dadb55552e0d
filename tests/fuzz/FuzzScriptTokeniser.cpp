// Untrusted bytes as script source for the code-view tokeniser, with and
// without scoped statements: every call ends, consumes at least one character
// until the iterator reports the end, needs no more calls than the text has characters, and gives a known type.

#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"
#include "ui/widgets/JavascriptTokeniser.h"

#include <cstddef>
#include <cstdint>

namespace
{

void tokenise(const juce::String& text, bool scoped)
{
    juce::CodeDocument doc;
    doc.replaceAllContent(text);
    const auto total = doc.getNumCharacters();

    runa::JavascriptTokeniser tokeniser;
    tokeniser.setEnableScopedStatements(scoped);

    juce::CodeDocument::Iterator it(doc);
    int calls = 0;

    while (!it.isEOF() && it.getPosition() < total)
    {
        const auto before = it.getPosition();
        const auto type = tokeniser.readNextToken(it);
        FUZZ_CHECK(type >= 0 && type <= runa::JavascriptTokeniser::tokenType_scopedStatement);
        FUZZ_CHECK(++calls <= total + 2);
        // a token consumes something unless the iterator reports the end
        if (it.getPosition() == before)
        {
            FUZZ_CHECK(it.peekNextChar() == 0);
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;

    // as the editor gets a script: text checked as UTF-8 (broken bytes read as Latin-1)
    const auto text = fuzztext::toText(data, size);
    tokenise(text, false);
    tokenise(text, true);
    return 0;
}
