/*
 * Keeps the markdown preview and the code editor at the same place and passes the editor's text to
 * the preview. Scroll bar callbacks move the opposite view by mapping between line numbers and
 * preview heights; the timer callback renders the text and then aligns the preview with the
 * editor. The syncing flag is shared by both paths and keeps them from triggering each other.
 */
#include "editors/code/MarkdownPreviewSyncer.h"

#include "editors/code/FullEditor.h"

namespace mcl
{

MarkdownPreviewSyncer::MarkdownPreviewSyncer(FullEditor& e, runa::MarkdownPreview& p)
    : preview(&p), editor(&e), codeDocument(e.editor.getCodeDocument())
{
    codeDocument.addListener(this);
}

MarkdownPreviewSyncer::~MarkdownPreviewSyncer()
{
    enableSync(false);
    codeDocument.removeListener(this);
}

juce::ScrollBar* MarkdownPreviewSyncer::getEditorScrollBar() const
{
    return editor != nullptr ? &editor->editor.getVerticalScrollBar() : nullptr;
}

void MarkdownPreviewSyncer::enableSync(bool shouldSync)
{
    if (shouldSync)
    {
        // The listening test makes a repeated call harmless, and the editor test guarantees the
        // scroll bar used below.
        if (preview == nullptr || editor == nullptr || listening)
            return;

        listening = true;
        preview->getViewport().getVerticalScrollBar().addListener(this);
        getEditorScrollBar()->addListener(this);
        return;
    }

    // a view that is gone took its scroll bar with it; the other one still knows the syncer
    if (preview != nullptr)
        preview->getViewport().getVerticalScrollBar().removeListener(this);

    if (auto* bar = getEditorScrollBar())
        bar->removeListener(this);

    listening = false;
}

void MarkdownPreviewSyncer::scrollBarMoved(juce::ScrollBar* bar, double)
{
    synchronise(bar == getEditorScrollBar());
}

void MarkdownPreviewSyncer::synchronise(bool fromEditor)
{
    // Moving a view can call scrollBarMoved again; while syncing is set, that nested call ends
    // here instead of moving the first view back.
    if (syncing || preview == nullptr || editor == nullptr || !preview->isVisible() || !editor->isVisible())
        return;

    const juce::ScopedValueSetter<bool> svs(syncing, true);
    auto& renderer = preview->getRenderer();

    if (fromEditor)
    {
        const auto y = renderer.getYForLineNumber(editor->editor.getFirstVisibleLine());
        preview->getViewport().setViewPosition(0, juce::roundToInt(y));
    }
    else
    {
        const auto line = renderer.getLineNumberForY((float)preview->getViewport().getViewPositionY());
        editor->editor.scrollToTopLine(line);
    }
}

void MarkdownPreviewSyncer::timerCallback()
{
    if (preview != nullptr && editor != nullptr)
    {
        const juce::ScopedValueSetter<bool> updating(preview->updateInProgress, true);
        const juce::ScopedValueSetter<bool> svs(syncing, true);

        // a hidden preview drops the update until the next edit
        if (preview->isShowing())
            preview->setNewText(codeDocument.getAllContent(), false);
    }

    // Makes the timer fire once per start.
    stopTimer();

    // The setter above has gone out of scope and restored syncing, so the preview can now follow
    // the editor's top line.
    if (!syncing)
        synchronise(true);
}

} // namespace mcl
