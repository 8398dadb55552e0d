#pragma once

#include "markdown/MarkdownPreview.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace mcl
{

class FullEditor;

/** Keeps a markdown preview in step with the full editor that edits its
    text: the preview renders again 500 ms after the last edit (only while it
    is showing), and scrolling either view scrolls the other to the same
    source line, without feeding back. Follows neither view once it is gone.
*/
class MarkdownPreviewSyncer : public juce::Timer, public juce::CodeDocument::Listener, public juce::ScrollBar::Listener
{
public:
    static constexpr int updateDelayMilliseconds = 500;

    MarkdownPreviewSyncer(FullEditor& editor, runa::MarkdownPreview& preview);
    ~MarkdownPreviewSyncer() override;

    /** Adds or removes the syncer as listener of both vertical scroll bars. */
    void enableSync(bool shouldSync);

    /** Moves the other view to the source line at the top of the one that moved. */
    void synchronise(bool fromEditor);

    void codeDocumentTextInserted(const juce::String&, int) override { startTimer(updateDelayMilliseconds); }
    void codeDocumentTextDeleted(int, int) override { startTimer(updateDelayMilliseconds); }
    void scrollBarMoved(juce::ScrollBar* bar, double) override;
    void timerCallback() override;

private:
    juce::ScrollBar* getEditorScrollBar() const;

    bool syncing = false;
    bool listening = false;
    juce::Component::SafePointer<runa::MarkdownPreview> preview;
    juce::Component::SafePointer<FullEditor> editor;
    juce::CodeDocument& codeDocument;

    JUCE_DECLARE_NON_COPYABLE(MarkdownPreviewSyncer)
};

} // namespace mcl
