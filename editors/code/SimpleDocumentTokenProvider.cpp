/*
 * Collects the words of the code document as completion tokens. A change starts the delay afresh;
 * when it runs out, the text is copied to the snapshot and only then is a rebuild signalled, so
 * that addTokens() scans the new text. The spin lock guards the snapshot alone.
 */
#include "editors/code/SimpleDocumentTokenProvider.h"

#include <unordered_set>

namespace mcl
{

namespace
{

bool isWordStart(juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetter(c) || c == '_';
}

bool isWordPart(juce::juce_wchar c)
{
    return isWordStart(c) || juce::CharacterFunctions::isDigit(c);
}

} // namespace

SimpleDocumentTokenProvider::SimpleDocumentTokenProvider(juce::CodeDocument& document)
    : CoallescatedCodeDocumentListener(document)
{
    takeSnapshot();
}

SimpleDocumentTokenProvider::~SimpleDocumentTokenProvider()
{
    stopTimer();
}

void SimpleDocumentTokenProvider::codeChanged(bool, int, int)
{
    startTimer(rebuildDelayMs);
}

void SimpleDocumentTokenProvider::timerCallback()
{
    stopTimer();
    takeSnapshot();
    signalRebuild();
}

void SimpleDocumentTokenProvider::takeSnapshot()
{
    auto text = doc.getAllContent();
    const juce::SpinLock::ScopedLockType sl(snapshotLock);
    // The old text ends up in the local string, which is freed after the lock is released, as it
    // was declared first.
    snapshot.swapWith(text);
}

void SimpleDocumentTokenProvider::addTokens(TokenCollection::List& tokens)
{
    juce::String text;

    {
        const juce::SpinLock::ScopedLockType sl(snapshotLock);
        text = snapshot;
    }

    addWordTokens(text, tokens);
}

void SimpleDocumentTokenProvider::addWordTokens(const juce::String& text, TokenCollection::List& tokens)
{
    std::unordered_set<std::u32string> seen;
    std::u32string word;
    int line = 0;

    // the line counts as the document's iterator counts it after reading the character that ended the word
    const auto endWord = [&]
    {
        // The set is asked last, so words of the wrong length never enter it.
        if (word.size() >= 3 && word.size() < 60 && seen.insert(word).second)
        {
            juce::String w;
            w.preallocateBytes(word.size());

            for (auto c : word)
                w += (juce::juce_wchar)c;

            auto* t = new TokenCollection::Token(w);
            t->priority = documentWordPriority;
            t->colour = juce::Colour(0xff808080);
            t->helpText = "local token, first occurrence at `Line " + juce::String(line + 1) + "`";
            tokens.add(t);
        }

        word.clear();
    };

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        // A digit cannot start a word but does not spoil what follows: "12abc" gives "abc".
        if (word.empty() ? isWordStart(c) : isWordPart(c))
        {
            word.push_back((char32_t)c);
            continue;
        }

        if (c == '\n' || (c == '\r' && *p != '\n'))
            ++line;

        endWord();
    }

    // A word that runs up to the end of the text has no character after it to end it.
    endWord();
}

} // namespace mcl
