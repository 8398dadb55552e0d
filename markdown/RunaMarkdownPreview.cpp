/*
 * Opens the shown page in an editor tab and switches the documentation between reading and
 * editing. Opening settles on a file or on the current text first, and adds the tab only once that
 * has succeeded. Switching on passes through the repository setup, which can refuse; after that,
 * each change of state starts an updater and adapts the surrounding tiles. That updater belongs
 * either to a modal window or to this preview, while a weak pointer follows it in both cases.
 */
#include "markdown/RunaMarkdownPreview.h"

#include "markdown/MarkdownDataBase.h"
#include "markdown/ProjectDocDatabaseHolder.h"
#include "resources/dialogs/DialogUtilities.h"
#include "ui/floating_tiles/FloatingTabComponent.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/FloatingTileContainer.h"
#include "ui/floating_tiles/FloatingTileContent.h"
#include "ui/floating_tiles/TileLayoutBuilder.h"

namespace runa
{

// With exact content no file is looked up or created, and the editor gets the renderer's text.
// Otherwise a page file must exist before the layout is touched.
void RunaMarkdownPreview::editCurrentPage(const MarkdownLink& link, bool showExactContent)
{
    juce::File pageFile;

    if (!showExactContent)
    {
        // A file the link has already resolved to wins; the one derived from the root directory is
        // used only when there is none.
        if (const auto resolved = link.getResolvedFile(); resolved.existsAsFile())
            pageFile = resolved;
        else
            pageFile = link.getFile(MarkdownLink::FileType::MarkdownFile, getRootDirectory());

        // An empty file skips the question, as there is no path to create, and ends in the error
        // below.
        if (pageFile != juce::File() && !pageFile.existsAsFile())
        {
            if (!askYesNoWithIcon("No file found", "Do you want to create the file " + pageFile.getFullPathName(),
                                  (int)MessageIconType::Question))
                return;

            pageFile = MarkdownDataBase::createPlaceholderPage(pageFile.getParentDirectory(),
                                                               pageFile.getFileNameWithoutExtension(),
                                                               "Please enter a brief description.");
        }

        // Tested again after the creation step, so a placeholder that could not be made is
        // reported too.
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
    // The cast asks for the small PageEditor interface, so this code needs no knowledge of the
    // panel class behind it.
    auto* editor = dynamic_cast<PageEditor*>(builder.getContent(index));

    if (editor == nullptr)
        return;

    // The editor learns its preview before any text is loaded into it.
    editor->setPreview(this);

    if (showExactContent)
        editor->loadText(getRenderer().getCurrentText(true));
    else
        editor->loadFile(pageFile);
}

bool RunaMarkdownPreview::setupRepository()
{
    // A project holder is asked for its repository setting, because its root folder falls back to
    // the cache folder and would not show that none is set. Other holders only need an existing
    // root folder.
    auto* project = dynamic_cast<ProjectDocDatabaseHolder*>(&getHolder());

    if (project != nullptr)
    {
        if (project->getRepositoryFolder() != juce::File())
            return true;

        // a stored path that names no folder is never created
        if (const auto problem = project->getRepositoryProblem(); problem.isNotEmpty())
            showMessageWithIcon("Invalid documentation folder", problem, (int)MessageIconType::Error);
    }
    else if (getHolder().getDocumentationRootFolder().isDirectory())
    {
        return true;
    }

    auto& editButton = getTopbar().editButton;

    if (!askYesNoWithIcon("Setup documentation repository for editing",
                          "You haven't setup a folder for the runa_documentation repository. Do you want to do this "
                          "now?\nIf you want to edit this documentation, you have to clone the runa_documentation "
                          "repository and select the folder here.",
                          (int)MessageIconType::Question))
    {
        // The button is put back without a notification, so its listeners don't take this for
        // another click.
        editButton.setToggleState(false, juce::dontSendNotification);
        return false;
    }

    const auto chosen = DialogPresenter::getCurrent().chooseFile(DialogPresenter::ChooserKind::Folder,
                                                                 "Select runa_documentation repository folder", "*");

    if (chosen == juce::File())
        return true;

    // The subfolder "runa-modules" marks the repository root. Picking that subfolder itself is
    // refused unless it contains another of the same name.
    if (!chosen.isDirectory() || !chosen.getChildFile("runa-modules").isDirectory())
    {
        showMessageWithIcon("Invalid folder",
                            "The directory you specified isn't the repository root folder.\nPlease pull the latest "
                            "state and select the root folder",
                            (int)MessageIconType::Error);
        editButton.setToggleState(false, juce::dontSendNotification);
        return false;
    }

    // Only a project holder has a place for the setting; for others a ready-made failure goes
    // through the same message below.
    const auto stored = project != nullptr ? project->storeRepositoryFolder(chosen)
                                           : juce::Result::fail("This documentation keeps no repository setting.");

    if (stored.failed())
        showMessageWithIcon("Can't save the documentation folder", stored.getErrorMessage(),
                            (int)MessageIconType::Error);
    else
        showMessageWithIcon("Success",
                            "You've setup the documentation folder successfully. You can start editing the files and "
                            "make pull requests to improve this documentation.",
                            (int)MessageIconType::Info);

    return true;
}

void RunaMarkdownPreview::enableEditing(bool shouldBeEnabled)
{
    if (shouldBeEnabled == editingEnabled)
        return;

    // On refusal the setup has already switched the button off, and the editing state is still
    // unchanged.
    if (shouldBeEnabled && !setupRepository())
        return;

    editingEnabled = shouldBeEnabled;
    getTopbar().editButton.setToggleState(shouldBeEnabled, juce::dontSendNotification);

    // The question comes up only when switching off, since the first operand ends the test
    // otherwise. Switching on thus passes true and true to the updater below, switching off with
    // yes passes false and false, and with no it passes true and false.
    const bool updateCache =
        !shouldBeEnabled &&
        askYesNoWithIcon("Update local cached documentation",
                         "Do you want to update the local cached documentation from your edited files",
                         (int)MessageIconType::Question);

    // the one this replaces stops its work first
    ownUpdate = nullptr;
    auto updater = std::make_unique<DocUpdater>(getHolder(), !updateCache, shouldBeEnabled);
    // This pointer turns null when the updater is deleted, whoever owns it by then.
    lastUpdate = updater.get();
    // The providers have to be in place before the updater is shown.
    getHolder().registerDocumentationProviders(*updater);
    updater->showInModalWindow(this, 0);

    if (updater->isShownInWindow())
    {
        // the window owns it now
        updater.release();
    }
    else
    {
        // nothing shows it, so nobody closes it either
        updater->setCloseWhenFinished(false);
        // Kept here until the next change of state or the end of the preview.
        ownUpdate = std::move(updater);
    }

    showTileState(shouldBeEnabled);
}

void RunaMarkdownPreview::showTileState(bool editing)
{
    auto* tile = findParentComponentOfClass<FloatingTile>();

    if (tile == nullptr)
        return;

    if (auto* panel = tile->getCurrentPanel())
        panel->setCustomTitle(editing ? "Preview" : "RUNA Documentation");

    if (auto* container = tile->getParentContainer())
    {
        // Only the first two tiles of the container follow the editing state: of three, those at 0
        // and 1 change and the one at 2 stays as it is.
        for (int i = 0; i < juce::jmin(2, container->getNumComponents()); ++i)
            if (auto* t = container->getComponent(i))
                t->getLayoutData().setVisible(editing);

        // One refresh after the loop covers both visibility changes.
        tile->refreshRootLayout();
    }
}

} // namespace runa
