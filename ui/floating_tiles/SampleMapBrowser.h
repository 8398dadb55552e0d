#pragma once

#include "ui/floating_tiles/FloatingTileContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

class Processor;

/** Sample maps in side-by-side columns, like a file browser: each column lists
    the entries of the folder chosen in the column to its left. The list comes
    from the layout property "SampleList" (plain ids, or objects with a
    "Columns" path and an "ID"). Choosing an entry loads nothing itself: it
    sets the value of the script component that hosts the panel (or that
    opened the popup showing it) and runs that script's control callback. */
class SampleMapBrowser : public juce::Component, public FloatingTileContent
{
public:
    enum SpecialPanelIds
    {
        SamplerId = numBaseProperties,
        SampleList,
        numSpecialPanelIds
    };

    class ColumnListBoxModel : public juce::ListBoxModel
    {
    public:
        ColumnListBoxModel(SampleMapBrowser* browser, int columnIndex);

        int getNumRows() override;
        void paintListBoxItem(int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
        void listBoxItemClicked(int row, const juce::MouseEvent& e) override;
        void returnKeyPressed(int) override {}

        /** The column's click without a mouse event (tests, keyboard). */
        void itemClicked(int row);

        juce::Colour highlightColour{0xff90ffb1};
        juce::Font font;
        SampleMapBrowser* browser;
        juce::ValueTree root;
        int columnIndex;
    };

    class Column : public juce::Component
    {
    public:
        Column(SampleMapBrowser* browser, int index);
        ~Column() override;

        void resized() override;
        void setRoot(const juce::ValueTree& newRoot);

        ColumnListBoxModel& getModel() noexcept { return model; }
        juce::ListBox& getListBox() noexcept { return listBox; }

    private:
        ColumnListBoxModel model;
        juce::ListBox listBox;
    };

    explicit SampleMapBrowser(FloatingTile* parent);
    ~SampleMapBrowser() override;

    static juce::Identifier getPanelId() { return "SampleMapBrowser"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }

    juce::var toDynamicObject() const override;

    /** Reads the base keys, "SamplerId" and "SampleList", then rebuilds; data
        that cannot be shown leaves the panel empty. */
    void fromDynamicObject(const juce::var& data) override;

    juce::var getDefaultProperty(int index) const override;
    int getNumDefaultableProperties() const override { return numSpecialPanelIds; }
    juce::Identifier getDefaultablePropertyId(int index) const override;

    /** Builds the folder tree and the columns from the sample list; throws
        "Invalid sample map browser data" for an object entry without a
        "Columns" array or a text "ID" (no columns are made then). */
    void rebuild();

    void resized() override;

    int getNumColumns() const noexcept { return columns.size(); }
    Column* getColumn(int index) const { return columns[index]; }

    void setSampleList(const juce::Array<juce::var>& list) { sampleList = list; }

private:
    friend class ColumnListBoxModel;

    void addPath(const juce::StringArray& names, const juce::String& id);

    /** Sets the hosting script component's value and runs its control callback. */
    void sendValueToScript(const juce::var& value);

    juce::String samplerId;
    juce::Array<juce::var> sampleList;
    juce::ValueTree columnData;
    juce::WeakReference<Processor> scriptProcessor;
    juce::OwnedArray<Column> columns;
    int numColumns = 0;

    JUCE_DECLARE_NON_COPYABLE(SampleMapBrowser)
};

} // namespace runa
