#pragma once

#include "editors/code/CoallescatedCodeDocumentListener.h"
#include "editors/code/TokenCollection.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace mcl
{

/** Offers the words of a code document as tokens (priority -100, grey), so
    that names already typed can be completed in any language. Five seconds
    after the last change it asks its collection for a rebuild. The scan
    reads a copy of the text taken on the message thread, never the live
    document.
*/
class SimpleDocumentTokenProvider : public TokenCollection::Provider,
                                    public CoallescatedCodeDocumentListener,
                                    public juce::Timer
{
public:
    static constexpr int rebuildDelayMs = 5000;
    static constexpr int documentWordPriority = -100;

    explicit SimpleDocumentTokenProvider(juce::CodeDocument& document);
    ~SimpleDocumentTokenProvider() override;

    void codeChanged(bool inserted, int startIndex, int endIndex) override;
    void timerCallback() override;
    void addTokens(TokenCollection::List& tokens) override;

    /** The words of the text from 3 to 59 characters (a letter or "_" first,
        then letters, digits or "_"), each at its first occurrence only. */
    static void addWordTokens(const juce::String& text, TokenCollection::List& tokens);

private:
    /** Message thread: the copy the next scan reads. */
    void takeSnapshot();

    juce::SpinLock snapshotLock;
    juce::String snapshot;

    JUCE_DECLARE_NON_COPYABLE(SimpleDocumentTokenProvider)
};

} // namespace mcl
