/*
 * Shows the derived class's assignments as a table and turns cell edits back into calls on that
 * class. The table asks for cell components, which fill themselves from getRange(), getFullRange()
 * and isInverted(); edits go out through setRange() and setInverted(). New colours from the panel
 * data reach the cells when refreshContent() makes the table refresh them. The plain look applies
 * until a styled tree is found; from then on, drawing and layout steps look for their own sheets
 * and fall back to the plain way where one is missing.
 */
#include "ui/floating_tiles/TableFloatingTileBase.h"

#include "resources/dialogs/DialogUtilities.h"
#include "ui/floating_tiles/TableStyleSheets.h"
#include "ui/laf/TableHeaderLookAndFeel.h"

namespace runa
{

//==============================================================================

void TableFloatingTileBase::ValueSliderColumn::RangeSlider::mouseDown(const juce::MouseEvent& e)
{
    // A click taken as a modifier action must not start a drag as well, so the slider sees only
    // the clicks left over.
    if (!performModifierAction(e, false))
        juce::Slider::mouseDown(e);
}

void TableFloatingTileBase::ValueSliderColumn::RangeSlider::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (!performModifierAction(e, true))
        juce::Slider::mouseDoubleClick(e);
}

TableFloatingTileBase::ValueSliderColumn::ValueSliderColumn(TableFloatingTileBase& owner) : table(owner)
{
    // The look is a member of the cell, so the slider may borrow it for as long as the cell lives.
    // The thumb, background and text colours set below are only starting values, as refresh()
    // replaces them with the table's.
    laf.setFontForAll(owner.getTableFont());
    addAndMakeVisible(slider);
    slider.setLookAndFeel(&laf);
    slider.setSliderStyle(juce::Slider::LinearBar);
    slider.setTextBoxStyle(juce::Slider::TextBoxLeft, false, 80, 20);
    slider.setColour(juce::Slider::backgroundColourId, juce::Colour(0x38ffffff));
    slider.setColour(juce::Slider::thumbColourId, juce::Colour(0xff90ffb1));
    slider.setColour(juce::Slider::rotarySliderOutlineColourId, juce::Colours::black);
    slider.setColour(juce::Slider::textBoxOutlineColourId, juce::Colour(0x38ffffff));
    slider.setColour(juce::Slider::textBoxTextColourId, juce::Colours::black);
    slider.addListener(this);
}

TableFloatingTileBase::ValueSliderColumn::~ValueSliderColumn()
{
    slider.removeListener(this);
    // Members are destroyed in reverse order, so laf goes before slider; the slider has to let go
    // of it first.
    slider.setLookAndFeel(nullptr);
}

// Points the cell at a row and column and reloads everything from the table. The table reuses
// cells for other rows, so nothing from the previous row may be left behind.
void TableFloatingTileBase::ValueSliderColumn::refresh(int newRow, int column)
{
    row = newRow;
    columnId = column;

    const auto range = table.getRange(row);
    auto full = table.getFullRange(row);
    const bool isMax = columnId == MaxColumn;

    // a range the slider cannot take becomes the default one
    if (!(full.start < full.end))
        full = getDefaultRange();

    // The reset value is the outer limit of the column's side: with a full range of 20 to 200, a
    // Min cell returns to 20 and a Max cell to 200.
    slider.setDoubleClickReturnValue(true, isMax ? full.end : full.start, juce::ModifierKeys::altModifier);
    slider.setColour(juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
    slider.setColour(juce::Slider::thumbColourId, table.highlightColour);
    slider.setColour(juce::Slider::textBoxTextColourId, table.textColourValue);
    // The range is set before the value, because the slider clamps values to its current range. A
    // skew of zero or less would be unusable and becomes 1, which is linear.
    slider.setNormalisableRange(Range(full.start, full.end, full.interval, full.skew > 0.0 ? full.skew : 1.0));

    // The lambdas hold their own copy of the converter, so they do not depend on the row still
    // existing when the slider calls them.
    const auto converter = table.getValueToTextConverter(row);
    slider.textFromValueFunction = [converter](double v) { return converter.getTextForValue(v); };
    slider.valueFromTextFunction = [converter](const juce::String& t) { return converter.getValueForText(t); };
    slider.setValue(isMax ? range.end : range.start, juce::dontSendNotification);
    // Setting an unchanged value does not rewrite the text, yet the new row may have another
    // converter, so the text is refreshed explicitly.
    slider.updateText();
}

void TableFloatingTileBase::ValueSliderColumn::sliderValueChanged(juce::Slider*)
{
    const auto v = slider.getValue();
    auto shown = v;

    if (!table.isValidRow(row))
        shown = -v;
    else
    {
        auto range = table.getRange(row);

        if (columnId == MinColumn)
        {
            // The two ends may not meet. With 0.2 to 0.8 stored, a minimum of 0.5 is stored as 0.5
            // to 0.8, while 0.9 is not stored and the slider shows 0.8.
            if (v >= range.end)
                shown = range.end;
            else
            {
                range.start = v;
                table.setRange(row, range);
            }
        }
        else
        {
            if (v <= range.start)
                shown = range.start;
            else
            {
                range.end = v;
                table.setRange(row, range);
            }
        }
    }

    // Sending no notification keeps this correction from calling the listener again.
    if (shown != v)
        slider.setValue(shown, juce::dontSendNotification);
}

void TableFloatingTileBase::ValueSliderColumn::resized()
{
    slider.setBounds(getLocalBounds().reduced(1));
}

//==============================================================================

TableFloatingTileBase::InvertedButton::InvertedButton(TableFloatingTileBase& owner) : table(owner)
{
    laf.setFontForAll(owner.getTableFont());
    button.setButtonText("Inverted");
    addAndMakeVisible(button);
    button.setLookAndFeel(&laf);
    button.setConnectedEdges(juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    button.addListener(this);
    button.setTooltip("Invert the range of the macro control for this parameter.");
    button.setColour(juce::TextButton::buttonColourId, juce::Colour(0x88000000));
    button.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0x88ffffff));
    button.setColour(juce::TextButton::textColourOnId, juce::Colour(0xaa000000));
    button.setColour(juce::TextButton::textColourOffId, juce::Colour(0x99ffffff));
    // The button flips its own state before it reports the click, so buttonClicked() reads the new
    // state and passes it on.
    button.setClickingTogglesState(true);
}

TableFloatingTileBase::InvertedButton::~InvertedButton()
{
    button.removeListener(this);
    // As in the slider cell, laf is destroyed before the button that borrows it.
    button.setLookAndFeel(nullptr);
}

void TableFloatingTileBase::InvertedButton::refresh(int newRow)
{
    row = newRow;
    button.setColour(juce::TextButton::buttonOnColourId, table.highlightColour);
    button.setColour(juce::TextButton::textColourOnId, table.textColourValue);
    button.setColour(juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setColour(juce::TextButton::textColourOffId, table.textColourValue);

    const auto on = table.isInverted(row);
    // Without a notification, since showing a row must not write the state back through
    // setInverted().
    button.setToggleState(on, juce::dontSendNotification);
    button.setButtonText(on ? "Inverted" : "Normal");
}

void TableFloatingTileBase::InvertedButton::buttonClicked(juce::Button*)
{
    const auto on = button.getToggleState();
    button.setButtonText(on ? "Inverted" : "Normal");
    table.setInverted(row, on);
}

void TableFloatingTileBase::InvertedButton::resized()
{
    button.setBounds(getLocalBounds().reduced(1));
}

//==============================================================================

TableFloatingTileBase::TableFloatingTileBase(FloatingTile* parent)
    : FloatingTileContent(parent), font(getCurrentRegularFont(13.0f))
{
}

// The header borrows one of the two looks, so it is detached before they are destroyed. The model
// is cleared as well, so that the table no longer calls into this object while it is being torn
// down.
TableFloatingTileBase::~TableFloatingTileBase()
{
    table.getHeader().setLookAndFeel(nullptr);
    table.setModel(nullptr);
    styleSheetLaf = nullptr;
    headerLaf = nullptr;
}

TableStyleSheets* TableFloatingTileBase::getStyleSheets()
{
    // A null result is not remembered: the search is repeated on the next call, so a panel added
    // to a styled tree later still finds its sheets. Once found, the object is kept, which is why
    // callers also ask hasSheet().
    if (styleSheets == nullptr)
        styleSheets = TableStyleSheets::makeFor(*this);

    return styleSheets.get();
}

// Has to be called once by the derived class and not from this constructor, because getIndexName()
// is pure virtual here.
void TableFloatingTileBase::initTable()
{
    addAndMakeVisible(table);
    table.setModel(this);

    textColourValue = juce::Colour(0x80ffffff);
    setStyleColour(bgColour, juce::Colour(0x00000000));

    for (auto id : {itemColour1, itemColour2, itemColour3, textColour})
        setStyleColour(id, juce::Colour(0x80ffffff));

    table.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    table.setOutlineThickness(0);

    headerLaf = std::make_unique<TableHeaderLookAndFeel>();
    auto& header = table.getHeader();
    header.setLookAndFeel(headerLaf.get());
    header.setSize(getWidth(), 22);
    // The header ignores the mouse, so users cannot sort, drag or resize the columns whatever
    // their flags say.
    header.setInterceptsMouseClicks(false, false);

    table.getViewport()->setScrollBarsShown(true, false, true, false);
    table.setMultipleSelectionEnabled(false);

    const auto flags = juce::TableHeaderComponent::defaultFlags;
    const auto indexName = getIndexName();
    header.addColumn(indexName, IndexColumn, font.getStringWidth(indexName) + 20, 30, -1,
                     juce::TableHeaderComponent::visible);
    header.addColumn("Parameter", ParameterColumn, 70, 30, -1, flags);
    // Equal minimum and maximum widths pin the last three columns at 70, so stretching to fit
    // changes only the index and parameter columns.
    header.addColumn("Inverted", InvertedColumn, 70, 70, 70, flags);
    header.addColumn("Min", MinColumn, 70, 70, 70, flags);
    header.addColumn("Max", MaxColumn, 70, 70, 70, flags);
    header.setStretchToFitActive(true);
}

void TableFloatingTileBase::fromDynamicObject(const juce::var& data)
{
    // The base class reads the colours and the font first; the lines below copy them from there.
    FloatingTileContent::fromDynamicObject(data);

    table.setColour(juce::ListBox::backgroundColourId, getStyleColour(bgColour));
    highlightColour = getStyleColour(itemColour1);
    textColourValue = getStyleColour(textColour);
    font = getFont();

    // The header look exists only after initTable().
    if (headerLaf != nullptr)
    {
        headerLaf->font = font;
        headerLaf->bgColour = highlightColour;
        headerLaf->textColour = textColourValue;
    }

    refreshContent();
}

void TableFloatingTileBase::refreshContent()
{
    table.updateContent();
    repaint();
}

namespace table_floating_tile_base_cpp
{

// Single bits, so different states can be added: a selected row with the mouse pressed on it gives
// 8 + 16 + 32 = 56.
constexpr int hoverState = 8, activeState = 16, focusState = 32;

juce::Rectangle<float> cellArea(int width, int height)
{
    return {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
}

} // namespace table_floating_tile_base_cpp

void TableFloatingTileBase::paint(juce::Graphics& g)
{
    // The panel background waits for the style-sheet look, so nothing is drawn here before the
    // first cell has been requested.
    auto* css = styleSheetLaf != nullptr ? getStyleSheets() : nullptr;

    if (css != nullptr && css->hasSheet("table"))
        css->drawBackground(g, "table", this, -1, getLocalBounds().toFloat(), css->getPseudoState(*this));
}

void TableFloatingTileBase::paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected)
{
    using namespace table_floating_tile_base_cpp;

    if (auto* css = getStyleSheets(); css != nullptr && css->hasSheet("tr"))
    {
        int state = 0;

        // The row component can be null. Passing true counts the child components too, so hovering
        // over a slider or button still marks its row as hovered.
        if (auto* rc = table.getComponentForRowNumber(row); rc != nullptr && rc->isMouseOver(true))
            state = rc->isMouseButtonDown(true) ? hoverState + activeState : hoverState;

        if (selected)
            state += focusState;

        css->drawBackground(g, "tr", &table, row, cellArea(width, height), state);
        return;
    }

    if (selected)
    {
        g.setColour(juce::Colour(0x33ffffff));
        g.fillRect(0, 0, width, height);
    }
}

void TableFloatingTileBase::paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected)
{
    using namespace table_floating_tile_base_cpp;

    const auto text = getCellText(row, columnId);

    if (auto* css = getStyleSheets(); css != nullptr && css->hasSheet("td"))
    {
        const auto state = css->getPseudoState(*this) + (selected ? focusState : 0);
        css->drawBackground(g, "td", this, -1, cellArea(width, height), state);
        css->drawText(g, "td", this, -1, cellArea(width, height), text, state);
        return;
    }

    g.setColour(textColourValue);
    g.setFont(font);
    g.drawText(text, 2, 0, width - 4, height, juce::Justification::centredLeft, true);
}

// Ownership of the existing component passes to this method, which must either return it or delete
// it. A cell of the wrong type fails the cast and is deleted before a new one is made; deleting
// null is harmless.
juce::Component* TableFloatingTileBase::refreshComponentForCell(int row, int columnId, bool, juce::Component* existing)
{
    auto* css = getStyleSheets();

    // the style-sheet look comes with the first cell inside a styled tree
    if (css != nullptr && styleSheetLaf == nullptr)
    {
        styleSheetLaf = css->createLookAndFeel();
        table.getHeader().setLookAndFeel(css->hasSheet("th") ? styleSheetLaf.get() : headerLaf.get());
    }

    if (columnId == MinColumn || columnId == MaxColumn)
    {
        auto* cell = dynamic_cast<ValueSliderColumn*>(existing);

        if (cell == nullptr)
        {
            delete existing;
            cell = new ValueSliderColumn(*this);

            // Styling is applied only when the slider is created, and a reused cell keeps it. The
            // text box is removed here, so the sheet's look has the whole bar to draw.
            if (css != nullptr && css->hasSheet(".range-slider"))
            {
                css->addClass(cell->slider, ".range-slider");
                cell->slider.setLookAndFeel(styleSheetLaf.get());
                cell->slider.setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
                cell->slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
            }
        }

        cell->refresh(row, columnId);
        return cell;
    }

    if (columnId == InvertedColumn)
    {
        auto* cell = dynamic_cast<InvertedButton*>(existing);

        if (cell == nullptr)
        {
            delete existing;
            cell = new InvertedButton(*this);
        }

        // A look exists only if sheets were found, and those are kept, so css cannot be null here.
        if (styleSheetLaf != nullptr && css->hasSheet("button"))
            cell->button.setLookAndFeel(styleSheetLaf.get());

        cell->refresh(row);
        return cell;
    }

    // The index and parameter columns have no component; paintCell() draws their text.
    delete existing;
    return nullptr;
}

void TableFloatingTileBase::deleteKeyPressed(int lastRowSelected)
{
    if (isValidRow(lastRowSelected))
        removeRow(lastRowSelected);

    refreshContent();
}

// Without sheets the table fills the panel. Otherwise the columns are sized from the sheets in
// order, and a later width replaces an earlier one.
void TableFloatingTileBase::resized()
{
    auto* css = getStyleSheets();

    if (css == nullptr)
    {
        table.setBounds(getLocalBounds());
        return;
    }

    auto& header = table.getHeader();

    // a fixed column: its width, minimum and maximum are the width
    auto fixColumn = [&header](int visibleIndex, int width)
    {
        const auto id = header.getColumnIdOfIndex(visibleIndex, true);

        if (id == 0 || width <= 0 || header.getColumnWidth(id) == width)
            return;

        const auto name = header.getColumnName(id);
        const auto flags =
            id == IndexColumn ? juce::TableHeaderComponent::visible : juce::TableHeaderComponent::defaultFlags;
        header.removeColumn(id);
        header.addColumn(name, id, width, width, width, flags, visibleIndex);
    };

    auto textWidth = [css](const char* selector, const juce::String& text)
    { return juce::roundToInt(css->getTextBounds(selector, text).getWidth()); };

    int firstWidth = 0;

    if (css->hasSheet("th"))
    {
        css->watch(header);
        header.repaint();
        firstWidth = textWidth("th", header.getColumnName(header.getColumnIdOfIndex(0, true)));

        // Starts at 2 because index 0 is sized below together with its cell texts, and index 1,
        // the parameter column, stays flexible.
        for (int i = 2; i < header.getNumColumns(true); ++i)
            fixColumn(i, textWidth("th", header.getColumnName(header.getColumnIdOfIndex(i, true))));
    }

    if (css->hasSheet("td"))
    {
        table.setRowHeight(juce::jmax(1, juce::roundToInt(css->getTextBounds("td", "M").getHeight())));

        const auto firstId = header.getColumnIdOfIndex(0, true);
        int w = firstWidth;

        // The first column fits its widest text, header included: a header of 60 with cells of 45
        // and 82 gives 82.
        for (int r = 0; r < cachedRowCount; ++r)
            w = juce::jmax(w, textWidth("td", getCellText(r, firstId)));

        fixColumn(0, w);
    }

    const juce::Rectangle<float> widthArea(0.0f, 0.0f, static_cast<float>(getWidth()), 10.0f);

    // Visible index 2 is the Inverted column, and 3 and 4 are Min and Max. A sheet without a width
    // yields 0, so the header text width set above remains.
    if (css->hasSheet("button"))
        fixColumn(2, juce::roundToInt(css->getWidth("button", widthArea)));

    if (css->hasSheet(".range-slider"))
    {
        const auto w = juce::roundToInt(css->getWidth(".range-slider", widthArea));
        fixColumn(3, w);
        fixColumn(4, w);
    }

    // The margin and padding stay free around the table, while paint() draws the background over
    // the whole panel.
    if (css->hasSheet("table"))
        table.setBounds(css->getContentArea("table", getLocalBounds().toFloat()).toNearestInt());
    else
        table.setBounds(getLocalBounds());
}

} // namespace runa
