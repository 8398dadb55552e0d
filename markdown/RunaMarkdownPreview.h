#pragma once

#include "markdown/DocUpdater.h"
#include "markdown/MarkdownPreview.h"

#include <memory>

namespace runa
{

/** The framework's documentation view, which its floating-tile panel shows.
    It opens the page it shows in an editor tab of its window's layout, and
    switches editing on and off, setting up the documentation repository
    folder the first time. */
class RunaMarkdownPreview : public MarkdownPreview
{
public:
    /** What the preview needs of the editor panel it adds to the layout. */
    struct PageEditor
    {
        virtual ~PageEditor() = default;
        virtual bool loadFile(const juce::File& file) = 0;
        virtual void loadText(const juce::String& text) = 0;
        virtual void setPreview(MarkdownPreview* p) = 0;
    };

    using MarkdownPreview::MarkdownPreview;

    /** Adds a "Markdown Editor" tab to the first tab container of the
        preview's window and shows the page in it: its file, created after a
        question when missing, or with exact content the text shown now. */
    void editCurrentPage(const MarkdownLink& link, bool showExactContent) override;

    /** Switches editing; an unchanged state does nothing. Switching on without
        a repository folder asks for one first. Every change starts a
        DocUpdater, shown over the preview, and retitles the preview's tile:
        "Preview" while editing, "RUNA Documentation" otherwise. */
    void enableEditing(bool shouldBeEnabled) override;

    /** The updater the last change started while it lives, else null. */
    DocUpdater* getLastUpdate() const noexcept { return lastUpdate.getComponent(); }

private:
    /** Asks for the repository folder and stores it; false when editing must
        stay off. */
    bool setupRepository();

    void showTileState(bool editing);

    // the updater when no modal window above the preview takes it
    std::unique_ptr<DocUpdater> ownUpdate;
    juce::Component::SafePointer<DocUpdater> lastUpdate;
};

} // namespace runa
