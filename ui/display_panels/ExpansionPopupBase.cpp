/*
 * Builds popup pages about expansions: a derived class writes markdown in rebuildContent() and
 * hands it to setMarkdownContent(), which lays it out and sizes the popup to fit it below a header
 * strip of controls. Painting and layout both split the popup at headerHeight, so that value has
 * to be set before the size changes. The base class listens to the expansion handler from
 * construction to destruction and closes the popup when the current expansion changes. The
 * constructors here do not call rebuildContent(), so a new popup has no text until its owner does.
 */
#include "ui/display_panels/ExpansionPopupBase.h"

#include "core/gui/GraphicsUtilities.h"
#include "frontend/MainController.h"
#include "markdown/ProjectDocDatabaseHolder.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/expansions/Expansion.h"
#include "resources/pools/PoolCollection.h"
#include "ui/floating_tiles/FloatingTilePopup.h"

namespace runa
{

namespace
{

using SD = FileHandlerBase::SubDirectory;

/** The file count and byte size of one kind of content. */
std::pair<int, juce::int64> measureContent(Expansion& e, SD type, bool fromDisk)
{
    if (fromDisk)
    {
        int count = 0;
        juce::int64 bytes = 0;

        // The search is recursive, so files in nested folders count too; the wildcard keeps out
        // files of other kinds.
        for (const auto& f : e.getSubDirectory(type).findChildFiles(juce::File::findFiles, true,
                                                                    FileHandlerBase::getWildcardForFiles(type)))
        {
            ++count;
            bytes += f.getSize();
        }

        return {count, bytes};
    }

    // Content that is not counted on disk is measured through the expansion's pool. A missing pool
    // collection or pool counts as no content.
    auto* pools = e.getPoolCollection();
    auto* pool = pools != nullptr ? pools->getPoolBase(type) : nullptr;

    if (pool == nullptr)
        return {0, 0};

    auto* provider = pool->getDataProvider();
    const int listed = provider != nullptr ? provider->getListOfAllEmbeddedReferences().size() : 0;
    const auto bytes = provider != nullptr ? (juce::int64)provider->getTotalStreamLength() : 0;
    // The provider lists what is embedded, the pool what it holds now, and the larger number wins:
    // 12 embedded and 3 loaded items give 12. Without a provider the pool's own count is used and
    // the size is 0.
    return {juce::jmax(listed, pool->getNumEntries()), bytes};
}

} // namespace

//==============================================================================

ExpansionPopupBase::ExpansionPopupBase(MainController* mc) : ControlledObject(mc)
{
    setName("Edit expansion");

    if (mc != nullptr)
        mc->getExpansionHandler().addListener(this);
}

ExpansionPopupBase::~ExpansionPopupBase()
{
    // Undoes the registration made in the constructor, so the handler is not left with a pointer
    // to a deleted popup.
    if (auto* mc = getMainController())
        mc->getExpansionHandler().removeListener(this);
}

void ExpansionPopupBase::setMarkdownContent(const juce::String& text, int width, int newHeaderHeight)
{
    // Both members are stored before setSize() below, because that call can run resized(), which
    // reads headerHeight through getTextArea().
    markdownText = text;
    headerHeight = newHeaderHeight;

    if (auto* mc = getMainController())
        renderer.setDatabaseHolder(mc->getProjectDocHolder());

    renderer.setNewText(text);
    renderer.setTargetComponent(this);

    // The text has a margin of 10 pixels on each side. A width of 350 lays it out at 330; with a
    // header of 80 and a text height of 200 the popup becomes 80 + 200 + 20 = 300 high.
    const auto textHeight = renderer.getHeightForWidth((float)juce::jmax(0, width - 20));
    setSize(width, headerHeight + (int)textHeight + 20);
}

void ExpansionPopupBase::currentExpansionChanged(Expansion*)
{
    // Closing can delete this popup, so it is put off until the handler has finished calling its
    // listeners. The safe pointer covers a popup that goes away before the message arrives.
    juce::Component::SafePointer<ExpansionPopupBase> safe(this);

    juce::MessageManager::callAsync(
        [safe]
        {
            if (safe != nullptr)
                if (auto* popup = safe->findParentComponentOfClass<FloatingTilePopup>())
                    popup->detachAndClose();
        });
}

juce::Rectangle<float> ExpansionPopupBase::getTextArea() const
{
    // A header taller than the popup is cut to its height, and the sizes below stop at 0, so the
    // rectangle never turns negative. At 350 x 300 with a header of 80 this gives x 10, y 90, 330
    // x 200.
    const auto header = juce::jmin(headerHeight, getHeight());
    return {10.0f, (float)(header + 10), (float)juce::jmax(0, getWidth() - 20),
            (float)juce::jmax(0, getHeight() - header - 20)};
}

void ExpansionPopupBase::paint(juce::Graphics& g)
{
    renderer.draw(g, getTextArea());
}

void ExpansionPopupBase::resized()
{
    renderer.getHeightForWidth(getTextArea().getWidth());
}

//==============================================================================

ExpansionEditPopup::ExpansionEditPopup(MainController* mc) : ExpansionPopupBase(mc)
{
    // Both controls start hidden; rebuildContent() shows the one that suits the kind of expansion.
    addChildComponent(unlockButton);
    addChildComponent(properties);
    unlockButton.addListener(this);
}

ExpansionEditPopup::~ExpansionEditPopup()
{
    unlockButton.removeListener(this);
    unlockButton.setLookAndFeel(nullptr);
    // The property rows point to plaf, so they are deleted here while that look and feel still
    // exists.
    properties.clear();
}

// Fills the header and the table from the current expansion. Without one it returns early and
// leaves the popup as it was.
void ExpansionEditPopup::rebuildContent()
{
    auto* mc = getMainController();
    auto* e = mc != nullptr ? mc->getExpansionHandler().getCurrentExpansion() : nullptr;

    if (e == nullptr)
        return;

    setName("Edit " + e->getProperty("Name"));
    // Kept for paint(), which draws the icon and caption without asking the expansion again.
    storageType = (int)e->getExpansionType();
    const bool fileBased = storageType == Expansion::FileBased;

    if (!fileBased)
    {
        unlockButton.setLookAndFeel(&blaf);
        unlockButton.setVisible(true);
        headerHeight = 80;
    }
    else
    {
        properties.clear();
        juce::Array<juce::PropertyComponent*> rows;
        auto info = e->getInfoTree();
        int height = 0;

        for (int i = 0; i < info.getNumProperties(); ++i)
        {
            const auto id = info.getPropertyName(i);
            // The row edits the value in the info tree directly, through the control undo manager,
            // so there is no separate apply step. It takes one line of up to 100 characters.
            auto* row = new juce::TextPropertyComponent(info.getPropertyAsValue(id, mc->getControlUndoManager()),
                                                        id.toString(), 100, false, true);
            row->setLookAndFeel(&plaf);
            height += row->getPreferredHeight();
            rows.add(row);
        }

        // The panel takes ownership of the rows. The header gets the sum of their preferred
        // heights, so four rows of 25 pixels make it 100 high.
        properties.addProperties(rows, 0);
        properties.setVisible(true);
        headerHeight = height;
    }

    juce::String text;
    text << "### Expansion Content\n"
         << "| Type | Items | Size |\n"
         << "| ===== | == | == |\n";

    for (auto type : {SD::AdditionalSourceCode, SD::AudioFiles, SD::SampleMaps, SD::Images, SD::MidiFiles})
    {
        // Only a file-based expansion is measured on disk, and only for these three kinds; sample
        // maps and MIDI files go through the pools in either case.
        const bool fromDisk =
            fileBased && (type == SD::AdditionalSourceCode || type == SD::AudioFiles || type == SD::Images);
        const auto [count, bytes] = measureContent(*e, type, fromDisk);
        // The size is in units of 1024 x 1024 bytes with one decimal, so 1572864 bytes show as 1.5
        // MB.
        text << "| **" << FileHandlerBase::getSubDirectoryName(type).removeCharacters("/") << "** | " << count << " | `"
             << juce::String((double)bytes / 1024.0 / 1024.0, 1) << " MB` |\n";
    }

    setMarkdownContent(text, 350, headerHeight);
}

void ExpansionEditPopup::unlock()
{
    auto* mc = getMainController();
    auto* e = mc != nullptr ? mc->getExpansionHandler().getCurrentExpansion() : nullptr;

    // The null check comes first, so the question is not asked when there is nothing to unlock.
    if (e == nullptr ||
        !askYesNoWithIcon("Unlock this expansion",
                          "Do you want to delete the intermediate / encrypted file and revert to a file-based "
                          "expansion for editing?",
                          (int)MessageIconType::Question))
        return;

    const auto file = Expansion::getExpansionInfoFile(e->getRootFolder(), e->getExpansionType());

    // the file-based info file stays: it is what the expansion reverts to
    if (file.hasFileExtension(".xml") || !file.deleteFile())
        return;

    // Reached only once the encoded file is gone. If the deletion fails, the expansions are left
    // as they are.
    mc->getExpansionHandler().resetExpansions();
}

void ExpansionEditPopup::paint(juce::Graphics& g)
{
    ExpansionPopupBase::paint(g);

    // The order has to match the numeric values of the expansion types, since storageType is the
    // index. The same name picks the icon and is drawn as the caption; a value outside 0 to 2
    // gives an empty name.
    static const char* const names[] = {"File based", "Intermediate", "Encrypted"};
    const auto name = juce::isPositiveAndBelow(storageType, 3) ? juce::String(names[storageType]) : juce::String();
    const auto header = getLocalBounds().withHeight(juce::jmin(headerHeight, getHeight()));

    auto icon = factory.createPath(name);
    GraphicsUtilities::scalePathToFit(icon, header.withSizeKeepingCentre(30, 30).toFloat());
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.fillPath(icon);
    g.setFont(getCurrentBoldFont(14.0f));
    g.drawText(name, header, juce::Justification::centredBottom, true);
}

void ExpansionEditPopup::resized()
{
    ExpansionPopupBase::resized();
    const auto header = juce::jmin(headerHeight, getHeight());

    // The button sits 10 pixels from the right edge, centred in the header: in a popup 350 wide
    // with a header of 80 it is at x 260, y 25. The property panel fills the whole header instead.
    if (unlockButton.isVisible())
        unlockButton.setBounds(getWidth() - 90, (header - 30) / 2, 80, 30);
    else
        properties.setBounds(0, 0, getWidth(), header);
}

//==============================================================================

ExpansionHandlerPopup::ExpansionHandlerPopup(MainController* mc) : ExpansionPopupBase(mc)
{
    refreshButton.setLookAndFeel(&blaf);
    addAndMakeVisible(refreshButton);
}

ExpansionHandlerPopup::~ExpansionHandlerPopup()
{
    refreshButton.setLookAndFeel(nullptr);
}

void ExpansionHandlerPopup::rebuildContent()
{
    auto* mc = getMainController();

    if (mc == nullptr)
        return;

    auto& h = mc->getExpansionHandler();
    auto* current = h.getCurrentExpansion();
    juce::String text;

    text << "### Global Expansion Properties\n"
         << "There are " << h.getNumExpansions() << " expansions that have been initialised successfully.  \n";

    if (current != nullptr)
        text << "The current expansion is: " << current->getProperty("Name") << "\n";
    else
        text << "The current expansion has not been set\n";

    text << "#### Allowed expansion types\n";

    for (auto type : h.getAllowedExpansionTypes())
        text << "- **" << Expansion::getExpansionTypeName(type) << "**\n";

    text << "#### Expansion list\n"
         << "| Expansion | Type |\n"
         << "| ==== | === |\n";

    // Each entry also closes its table row, so the fallback for an unknown type below has to
    // supply the bar and line break itself.
    static const char* const kinds[] = {"File-Based |\n", "Intermediate |\n", "Encrypted |\n"};

    for (int i = 0; i < h.getNumExpansions(); ++i)
    {
        auto* e = h.getExpansion(i);
        const auto name = e->getProperty("Name");
        const auto type = (int)e->getExpansionType();
        // The current expansion is found by comparing pointers and is set in bold.
        text << "| " << (e == current ? "**" + name + "**" : name) << " | "
             << (juce::isPositiveAndBelow(type, 3) ? kinds[type] : "|\n");
    }

    text << "\n";

    // The error table appears only if at least one expansion failed to initialise.
    if (h.getNumUninitialisedExpansions() > 0)
    {
        text << "##### Initialisation error details\n"
             << "| Expansion | Error |\n"
             << "| === | ======== |\n";

        for (int i = 0; i < h.getNumUninitialisedExpansions(); ++i)
        {
            auto* e = h.getUninitialisedExpansion(i);
            text << "| " << (e != nullptr ? e->getProperty("Name") : juce::String()) << " | "
                 << h.getInitialisationError(e) << " |\n";
        }
    }

    // The header of 50 leaves resized() a button height of 30 after its margins of 10 above and
    // below.
    setMarkdownContent(text, 500, 50);
}

void ExpansionHandlerPopup::resized()
{
    ExpansionPopupBase::resized();
    const auto header = juce::jmin(headerHeight, getHeight());
    // The button is at most 160 pixels wide; a popup narrower than 180 shrinks it with the margins
    // kept, down to 0.
    refreshButton.setBounds(10, 10, juce::jmax(0, juce::jmin(getWidth(), 180) - 20), juce::jmax(0, header - 20));
}

} // namespace runa
