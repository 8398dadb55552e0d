#pragma once

#include "markdown/MarkdownPreview.h"

namespace runa
{

/** The framework's documentation view, which its floating-tile panel shows.
    It opens the page it shows in an editor tab of its window's layout. */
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
};

} // namespace runa
