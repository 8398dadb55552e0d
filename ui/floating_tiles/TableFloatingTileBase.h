#pragma once

#include "core/util/ValueDisplayConverter.h"
#include "ui/floating_tiles/FloatingTileContent.h"
#include "ui/frontend/SliderWithShiftTextBox.h"
#include "ui/laf/RuPropertyPanelLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

class TableHeaderLookAndFeel;
class TableStyleSheets;

/** A table of parameter assignments: source, parameter, an Inverted/Normal
    toggle and range sliders for the minimum and maximum. The derived class
    answers everything about the rows; a row past the end reads as empty
    and ignores edits.

    Inside a styled tree (a CSS root) the rows, cells, header, toggles,
    sliders and the panel itself are drawn and laid out from the tree's
    "tr", "td", "th", "button", ".range-slider" and "table" sheets. */
class TableFloatingTileBase : public FloatingTileContent, public juce::Component, public juce::TableListBoxModel
{
public:
    enum ColumnId
    {
        IndexColumn = 1,
        ParameterColumn,
        InvertedColumn,
        MinColumn,
        MaxColumn
    };

    using Range = juce::NormalisableRange<double>;

    /** A Min or Max cell: a bar slider whose edits keep the minimum below
        the maximum. */
    class ValueSliderColumn : public juce::Component, public juce::Slider::Listener
    {
    public:
        class RangeSlider : public juce::Slider, public SliderWithShiftTextBox
        {
        public:
            void mouseDown(const juce::MouseEvent& e) override;
            void mouseDoubleClick(const juce::MouseEvent& e) override;
        };

        explicit ValueSliderColumn(TableFloatingTileBase& owner);
        ~ValueSliderColumn() override;

        void refresh(int row, int column);
        void sliderValueChanged(juce::Slider* s) override;
        void resized() override;

        RangeSlider slider;

    private:
        TableFloatingTileBase& table;
        RuPropertyPanelLookAndFeel laf;
        int row = -1;
        int columnId = MinColumn;
    };

    /** An Inverted cell: a toggle reading "Inverted" or "Normal". */
    class InvertedButton : public juce::Component, public juce::Button::Listener
    {
    public:
        explicit InvertedButton(TableFloatingTileBase& owner);
        ~InvertedButton() override;

        void refresh(int row);
        void buttonClicked(juce::Button* b) override;
        void resized() override;

        juce::TextButton button;

    private:
        TableFloatingTileBase& table;
        RuPropertyPanelLookAndFeel laf;
        int row = -1;
    };

    explicit TableFloatingTileBase(FloatingTile* parent);
    ~TableFloatingTileBase() override;

    virtual void removeRow(int row) = 0;
    virtual bool setRange(int row, Range newRange) = 0;
    virtual Range getRange(int row) const = 0;
    virtual bool isValidRow(int row) const = 0;
    virtual bool isInverted(int row) const = 0;
    virtual Range getFullRange(int row) const = 0;
    virtual ValueToTextConverter getValueToTextConverter(int row) const = 0;
    virtual void setInverted(int row, bool shouldBeInverted) = 0;
    virtual juce::String getIndexName() const = 0;
    virtual juce::String getCellText(int row, int columnId) const = 0;

    /** Start 0, end 1, no interval, no skew. */
    static Range getDefaultRange() { return {0.0, 1.0}; }

    /** An inactive converter with step size 0.01. */
    static ValueToTextConverter getDefaultConverter() { return {}; }

    void fromDynamicObject(const juce::var& data) override;

    juce::TableListBox& getTable() noexcept { return table; }
    const juce::Font& getTableFont() const noexcept { return font; }

    /** Updates the rows and repaints; the derived classes call it when
        their data changes. */
    void refreshContent();

    /** The sheets of the styled tree around the panel, found at first use
        inside one; null outside. */
    TableStyleSheets* getStyleSheets();

    /** The style-sheet look, made when the first cell component is asked
        for inside a styled tree; null before. */
    juce::LookAndFeel* getStyleSheetLookAndFeel() const noexcept { return styleSheetLaf.get(); }

    void paint(juce::Graphics& g) override;
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell(int row, int columnId, bool selected, juce::Component* existing) override;
    void deleteKeyPressed(int lastRowSelected) override;

    void resized() override;

protected:
    /** Adds the table, its colours and its five columns. */
    void initTable();

    int cachedRowCount = 0;

private:
    juce::Colour textColourValue{0x80ffffff};
    juce::Colour highlightColour{0x80ffffff};
    juce::TableListBox table;
    juce::Font font;
    std::unique_ptr<TableHeaderLookAndFeel> headerLaf;
    std::unique_ptr<TableStyleSheets> styleSheets;
    std::unique_ptr<juce::LookAndFeel> styleSheetLaf;
};

} // namespace runa
