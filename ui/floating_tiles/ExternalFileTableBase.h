#pragma once

#include "core/gui/PathFactory.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/pools/PoolHelpers.h"
#include "resources/pools/SharedPoolBase.h"
#include "ui/floating_tiles/FloatingTileContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace runa
{

class FloatingTile;
class MarkdownRenderer;

/** Preview pictures and icons of the pool tables. */
struct PoolTableHelpers
{
    /** The icons "preview" and "reload" of the pool tables. */
    class Factory : public PathFactory
    {
    public:
        juce::String getId() const override { return "Pool Table Icons"; }
        juce::Path createPath(const juce::String& name) override;
    };

    /** The preview of an entry at a width. An entry that is missing or holds
        nothing gives the "Missing" placeholder of width by 150. Audio: the
        waveform, 150 high; images: scaled to the width when wider, else the
        top part (width by twice the width) of pictures at least 1600 high,
        else scaled to at most 500 high; sample maps: the samples' key and
        velocity areas, 128 high; MIDI files: the notes, 200 high. */
    static juce::Image getPreviewImage(const PoolEntry<juce::AudioSampleBuffer>* entry, float width);
    static juce::Image getPreviewImage(const PoolEntry<juce::Image>* entry, float width);
    static juce::Image getPreviewImage(const PoolEntry<juce::ValueTree>* entry, float width);
    static juce::Image getPreviewImage(const PoolEntry<SharedFileReference<juce::MidiFile>>* entry, float width);
};

/** The floating-tile panel that lists the loaded entries of one pool of the
    current expansion (or of the project when none is current): one row per
    entry with its name, size and reference count, the pool's statistics
    above, a menu per row, a double click that inserts the reference into
    the code editor used last, and drag and drop of entries.

    The rows are always the pool's entries in the pool's own order; the
    header's sort indicator does not reorder them. */
template <typename DataType>
class ExternalFileTableBase : public juce::Component,
                              public FloatingTileContent,
                              public juce::TableListBoxModel,
                              public PoolBase::Listener,
                              public juce::DragAndDropContainer,
                              public juce::Button::Listener,
                              public ExpansionHandler::Listener
{
public:
    using PoolType = SharedPoolBase<DataType>;
    using EntryType = PoolEntry<DataType>;

    enum MenuItemId
    {
        PropertiesItem = 1,
        ShowInExplorerItem = 2,
        LoadAllFilesItem = 3,
        ReloadFileItem = 4
    };

    struct MenuEntry
    {
        int id;
        juce::String text;
    };

    /** The table, whose drag image is the preview of the dragged entry. */
    class CustomSnapshotTableListBox : public juce::TableListBox
    {
    public:
        explicit CustomSnapshotTableListBox(ExternalFileTableBase& parentTable);

        /** The preview at width 256 of the first of the rows (row 0 when none
            is given); the placeholder of 256 by 128 when its reference is not
            valid. The image offset is (256, 128). */
        juce::ScaledImage createSnapshotOfRows(const juce::SparseSet<int>& rows, int& x, int& y) override;

    private:
        ExternalFileTableBase& parent;
    };

    /** The properties page of one entry: file, reference, hash code, the
        metadata and the preview picture. Holds the entry weakly. */
    class PreviewComponent : public juce::Component
    {
    public:
        class TypedImageProvider;

        explicit PreviewComponent(EntryType* entry);
        ~PreviewComponent() override;

        /** The page's markdown, every line ended by two blanks and a line
            feed; empty when the entry is gone. */
        juce::String createMarkdownText() const;

        MarkdownRenderer& getRenderer() { return *renderer; }

        void paint(juce::Graphics& g) override;

    private:
        juce::WeakReference<EntryType> entry;
        std::unique_ptr<MarkdownRenderer> renderer;

        JUCE_DECLARE_NON_COPYABLE(PreviewComponent)
    };

    explicit ExternalFileTableBase(FloatingTile* parent);
    ~ExternalFileTableBase() override;

    juce::Identifier getTypeId() const override { return PoolHelpers::getPoolName<DataType>(); }

    // the panel's titles, not the component's accessibility title
    using FloatingTileContent::getTitle;
    using FloatingTileContent::setTitle;

    /** Leaves the current pool and attaches to the pool of the current
        expansion, or of the project. */
    void attachToCurrentPool();

    PoolType* getPool() const { return pool.get(); }
    CustomSnapshotTableListBox& getTable() noexcept { return table; }
    juce::Button& getReloadButton() noexcept { return reloadButton; }
    juce::Button& getPreviewButton() noexcept { return previewButton; }

    //==========================================================================
    // Row menu.

    /** The row menu's items in order: "Properties", "Show in Explorer",
        "Reload File" and "Load all " + the pool's id + " into pool". */
    static std::vector<MenuEntry> getRowMenuEntries();

    /** Runs a menu result for the row; 0 (dismissed) or an unknown id does
        nothing, nor does anything without a pool or for a row it lacks. */
    void performRowMenuAction(int resultId, int row);

    /** What the row menu does with its result once it closes: it acts only
        while the pool of the click is still the attached one, on the row that
        holds the clicked entry then (nothing when the entry left the pool). */
    std::function<void(int)> createRowMenuCallback(int row);

    /** The page that "Properties" shows for a row, or null without a pool or
        for a row it lacks. */
    std::unique_ptr<PreviewComponent> createPreviewForRow(int row) const;

    //==========================================================================
    // TableListBoxModel

    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell(juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;

    /** A pop-up click opens the row menu; any other click does nothing. */
    void cellClicked(int rowNumber, int columnId, const juce::MouseEvent& e) override;

    /** Inserts the row's reference at the caret of the code editor used last. */
    void cellDoubleClicked(int rowNumber, int columnId, const juce::MouseEvent& e) override;

    /** The first selected row's reference object; void without a pool or a
        selection. */
    juce::var getDragSourceDescription(const juce::SparseSet<int>& currentlySelectedRows) override;

    //==========================================================================
    // Pool and expansion messages

    void onEntryAdded() override { refreshContent(); }
    void onEntryRemoved() override { refreshContent(); }
    void onEntryChanged(PoolReference) override { refreshContent(); }

    void currentExpansionChanged(Expansion*) override { attachToCurrentPool(); }

    void buttonClicked(juce::Button*) override {}
    void buttonStateChanged(juce::Button*) override {}

    //==========================================================================

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void refreshContent();

    /** The area the panel draws in and the statistics strip cut from it. */
    juce::Rectangle<int> getFreeArea() const;

    juce::WeakReference<PoolType> pool;
    juce::WeakReference<ExpansionHandler> expansionHandler;
    juce::LookAndFeel_V4 menuLookAndFeel;
    CustomSnapshotTableListBox table;
    PoolTableHelpers::Factory iconFactory;
    juce::ShapeButton reloadButton;
    juce::ShapeButton previewButton;
    juce::Font cellFont;
    juce::LookAndFeel_V4 headerLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE(ExternalFileTableBase)
};

extern template class ExternalFileTableBase<juce::AudioSampleBuffer>;
extern template class ExternalFileTableBase<juce::Image>;
extern template class ExternalFileTableBase<juce::ValueTree>;
extern template class ExternalFileTableBase<SharedFileReference<juce::MidiFile>>;

using AudioFileTable = ExternalFileTableBase<juce::AudioSampleBuffer>;
using ImageFileTable = ExternalFileTableBase<juce::Image>;
using SampleMapFileTable = ExternalFileTableBase<juce::ValueTree>;
using MidiFileTable = ExternalFileTableBase<SharedFileReference<juce::MidiFile>>;

} // namespace runa
