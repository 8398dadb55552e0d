#include "markdown/RunaMarkdownPreview.h"

#include "markdown/MarkdownDataBase.h"
#include "resources/dialogs/DialogUtilities.h"
#include "ui/floating_tiles/FloatingTabComponent.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/TileLayoutBuilder.h"

namespace runa
{

void RunaMarkdownPreview::editCurrentPage(const MarkdownLink& link, bool showExactContent)
{
    juce::File pageFile;

    if (!showExactContent)
    {
        if (const auto resolved = link.getResolvedFile(); resolved.existsAsFile())
            pageFile = resolved;
        else
            pageFile = link.getFile(MarkdownLink::FileType::MarkdownFile, getRootDirectory());

        if (pageFile != juce::File() && !pageFile.existsAsFile())
        {
            if (!askYesNoWithIcon("No file found", "Do you want to create the file " + pageFile.getFullPathName(),
                                  (int)MessageIconType::Question))
                return;

            pageFile = MarkdownDataBase::createPlaceholderPage(pageFile.getParentDirectory(),
                                                               pageFile.getFileNameWithoutExtension(),
                                                               "Please enter a brief description.");
        }

        if (!pageFile.existsAsFile())
        {
            showMessageWithIcon("File not found",
                                "The file for the URL " + link.toString(MarkdownLink::Format::Full) + " was not found.",
                                (int)MessageIconType::Error);
            return;
        }
    }

    auto* holdingTile = findParentComponentOfClass<FloatingTile>();
    auto* root = holdingTile != nullptr ? holdingTile->getRootFloatingTile() : nullptr;
    const auto tabs = FloatingTile::collectPanels<FloatingTabComponent>(root);

    if (tabs.empty())
        return;

    auto* tabTile = tabs.front()->getParentShell();

    if (tabTile == nullptr)
        return;

    TileLayoutBuilder builder(tabTile);
    const auto index = builder.addChild(0, "Markdown Editor");
    auto* editor = dynamic_cast<PageEditor*>(builder.getContent(index));

    if (editor == nullptr)
        return;

    editor->setPreview(this);

    if (showExactContent)
        editor->loadText(getRenderer().getCurrentText(true));
    else
        editor->loadFile(pageFile);
}

} // namespace runa
