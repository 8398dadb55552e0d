/*
 * Shows a scripted viewport in one of three forms: a table driven by a table model, a
 * single-column list, or a plain scrolling area. The constructor picks the form, and the other
 * methods branch on it or on which model and list box exist. Scroll positions travel both ways:
 * the component's broadcaster moves the view through scrollTo(), and scroll bar movement is stored
 * back as proportions by scrollBarMoved(). In list form a click or the return key writes the row
 * number as the component's value, while values from outside select a row through selectValue().
 */
#include "scripting/wrappers/ViewportWrapper.h"

#include "core/util/StoredNumber.h"
#include "css/StyleSheetLookAndFeel.h"
#include "scripting/components/ScriptedViewport.h"
#include "scripting/graphics/ScriptConversions.h"
#include "scripting/wrappers/LabelWrapper.h"

namespace runa
{

using ScriptViewportType = ScriptingApi::Content::ScriptedViewport;
using ViewportWrapper = ScriptCreatedComponentWrappers::ViewportWrapper;

namespace
{
// the box's own row component (getComponentForRowNumber gives only custom ones)
juce::Component* findRowComponent(juce::ListBox& box, int row)
{
    // Rows are matched by position, as the box offers no direct lookup: with a row height of 30,
    // row 3 is the visible child at y = 90. The result is null when no child is there, for
    // instance for a row scrolled out of view.
    auto* content = box.getViewport() != nullptr ? box.getViewport()->getViewedComponent() : nullptr;

    if (content == nullptr)
        return nullptr;

    for (auto* c : content->getChildren())
        if (c->isVisible() && c->getY() == row * box.getRowHeight())
            return c;

    return nullptr;
}
} // namespace

//==============================================================================
void ViewportWrapper::ColumnListBoxModel::paintListBoxItem(int row, juce::Graphics& g, int width, int height,
                                                           bool selected)
{
    // A ListBox may ask to paint rows past the end of the list, so the index is checked before
    // items is read.
    if (!juce::isPositiveAndBelow(row, items.size()))
        return;

    // A style sheet look-and-feel gets the first try; the plain drawing below runs only if there
    // is none or it reports that it drew nothing.
    if (auto* box = parent.getListBox())
        if (auto* css = dynamic_cast<simple_css::StyleSheetLookAndFeel*>(&box->getLookAndFeel()))
            if (css->drawListRowWithCSS(g, items[row], findRowComponent(*box, row), width, height, selected,
                                        row == hoverRow))
                return;

    // One pixel is left free above and below, so neighbouring rows are separated by a gap of two:
    // a row 30 high is filled from y = 1 to y = 29.
    const juce::Rectangle<int> area(0, 1, width, height - 2);
    g.setColour(selected ? itemColour : bgColour);
    g.fillRect(area);

    if (selected)
    {
        g.setColour(itemColour2);
        g.drawRect(area, 1);
    }

    g.setColour(textColour);
    g.setFont(font);
    g.drawText(items[row], 10, 0, width - 20, height, justification, true);
}

void ViewportWrapper::ColumnListBoxModel::select(int row)
{
    if (auto* sc = parent.getScriptComponent())
    {
        // The value has to be stored before changed() announces it. It is the zero-based row
        // index, not the item's text.
        sc->setValue(row);
        sc->changed();
    }
}

void ViewportWrapper::ColumnListBoxModel::listBoxItemClicked(int row, const juce::MouseEvent&)
{
    select(row);
}

void ViewportWrapper::ColumnListBoxModel::returnKeyPressed(int row)
{
    select(row);
}

void ViewportWrapper::ColumnListBoxModel::repaintHoverRows()
{
    // Marks both remembered rows as dirty. Painting happens later, so callers may change hoverRow
    // straight after this call and the rows are drawn with the new state.
    if (auto* box = parent.getListBox())
    {
        box->repaintRow(previousHoverRow);
        box->repaintRow(hoverRow);
    }
}

void ViewportWrapper::ColumnListBoxModel::mouseMove(const juce::MouseEvent& e)
{
    auto* box = parent.getListBox();

    if (box == nullptr)
        return;

    // Moving from row 2 to row 3 first marks row 2 dirty, then makes it previousHoverRow, and
    // finally marks row 3 once it is known to differ.
    repaintHoverRows();
    previousHoverRow = hoverRow;

    // The model also listens to the box's children, so events from the scroll bars arrive here
    // too; over them no row counts as hovered.
    if (dynamic_cast<juce::ScrollBar*>(e.eventComponent) != nullptr)
        hoverRow = -1;
    else
    {
        // The event's coordinates belong to the child under the mouse and have to be converted to
        // the box before a row can be looked up.
        const auto p = e.getEventRelativeTo(box).getPosition();
        hoverRow = box->getRowContainingPosition(p.x, p.y);
    }

    // the row now under the mouse is drawn hovered at once
    if (hoverRow != previousHoverRow)
        box->repaintRow(hoverRow);
}

void ViewportWrapper::ColumnListBoxModel::mouseDown(const juce::MouseEvent&)
{
    if (auto* box = parent.getListBox())
        box->repaintRow(hoverRow);
}

juce::Component* ViewportWrapper::ColumnListBoxModel::refreshComponentForRow(int row, bool, juce::Component* existing)
{
    auto* box = parent.getListBox();
    // The cast also gives null when there is no existing component, so the branch below covers
    // both a new row and one holding another type.
    auto* repainter = dynamic_cast<Repainter*>(existing);

    if (repainter == nullptr)
    {
        // The ListBox passes ownership of the existing component to this method, which has to
        // either return it or delete it. Deleting null does nothing.
        delete existing;

        if (box == nullptr)
            return nullptr;

        repainter = new Repainter(*box);
    }

    // The list box reuses components for different rows while scrolling, so the row number is
    // renewed on each call and not just on creation.
    repainter->row = row;
    return repainter;
}

void ViewportWrapper::ColumnListBoxModel::mouseExit(const juce::MouseEvent&)
{
    // Called while hoverRow still names the row being left; after it becomes -1 that row could no
    // longer be marked for repainting.
    repaintHoverRows();
    previousHoverRow = hoverRow;
    hoverRow = -1;
}

//==============================================================================
ViewportWrapper::ViewportWrapper(ScriptContentComponent* content, int i) : ScriptCreatedComponentWrapper(content, i)
{
    auto* sc = getScriptComponent();
    auto* svp = dynamic_cast<ScriptViewportType*>(sc);
    tableModel = svp != nullptr ? svp->getTableModel() : nullptr;

    // A table model takes precedence over the useList property. The refresh methods do not choose
    // again, so a later change of useList has no effect on this widget.
    if (tableModel != nullptr)
        mode = Mode::Table;
    else
        mode = static_cast<bool>(sc->getPropertyValueAt(ScriptViewportType::useList)) ? Mode::List : Mode::Plain;

    if (mode == Mode::Table)
    {
        tableModel->tableRepaintNotifier.addListener(
            *this,
            [](ViewportWrapper& w, int)
            {
                // The table is looked up on each call, so a notification that arrives while no
                // table is set is ignored.
                if (auto* t = w.getTableListBox())
                {
                    t->updateContent();
                    t->repaint();
                }
            },
            false);
        tableModel->columnRepaintNotifier.addListener(
            *this,
            [](ViewportWrapper& w, int columnId)
            {
                if (auto* t = w.getTableListBox())
                {
                    // The cell in row 0 supplies the column's x position and width; the repaint
                    // then covers the full height of the table, header included.
                    const auto cell = t->getCellPosition(columnId, 0, true);
                    t->repaint(cell.getX(), 0, cell.getWidth(), t->getHeight());
                }
            },
            false);

        auto* table = new juce::TableListBox();
        tableModel->setup(table);
        observed = table->getViewport();
        setWidget(table);
    }
    else if (mode == Mode::List)
    {
        listModel = std::make_unique<ColumnListBoxModel>(*this);
        auto* box = new juce::ListBox();
        // The box keeps only a raw pointer to the model. The wrapper owns the model, so the
        // destructor has to detach it from the box.
        box->setModel(listModel.get());
        box->setMultipleSelectionEnabled(false);
        box->setColour(juce::ListBox::backgroundColourId, juce::Colours::white.withAlpha(0.15f));
        // A starting height only; updateFont() replaces it with one derived from the font.
        box->setRowHeight(30);
        box->setWantsKeyboardFocus(true);
        box->getViewport()->setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::all);
        // The true flag includes nested children, without which moves over the rows would not
        // reach the model's hover tracking.
        box->addMouseListener(listModel.get(), true);
        observed = box->getViewport();
        setWidget(box);
    }
    else
    {
        auto* vp = new juce::Viewport();
        // The viewport owns this blank component. Its size of 4000 by 4000 gives the bars a range
        // to move over as long as the viewport is smaller.
        vp->setViewedComponent(new juce::Component(), true);
        vp->getViewedComponent()->setSize(4000, 4000);
        observed = vp;
        setWidget(vp);
    }

    // Each of the three branches has set observed by now, so scrolling is followed in the same way
    // in every mode.
    observed->getVerticalScrollBar().addListener(this);
    observed->getHorizontalScrollBar().addListener(this);

    if (auto* vp = dynamic_cast<ScriptViewportType*>(sc))
        vp->getPositionBroadcaster().addListener(*this,
                                                 [](ViewportWrapper& w, double x, double y) { w.scrollTo(x, y); });

    applyAllProperties();

    if (auto* box = getListBox(); box != nullptr && mode == Mode::List)
        if (auto* css = dynamic_cast<simple_css::StyleSheetLookAndFeel*>(&box->getLookAndFeel()))
            css->setupComponentWithCSS(*box, simple_css::Selector(simple_css::ElementType::TableRow));

    // Comes after the properties are applied, because a row can be selected only once the list
    // contains it.
    if (mode != Mode::Plain)
        selectValue(sc->getValue());
}

ViewportWrapper::~ViewportWrapper()
{
    // The observed viewport may already be gone, in which case there are no scroll bars left to
    // detach from.
    if (auto* vp = observed.getComponent())
    {
        vp->getVerticalScrollBar().removeListener(this);
        vp->getHorizontalScrollBar().removeListener(this);
    }

    if (auto* box = getListBox(); box != nullptr && listModel != nullptr)
    {
        // Both links are cut while listModel still exists, so the box is not left calling a
        // destroyed model.
        box->removeMouseListener(listModel.get());
        box->setModel(nullptr);
    }

    if (tableModel != nullptr)
    {
        tableModel->tableRepaintNotifier.removeListener(this);
        tableModel->columnRepaintNotifier.removeListener(this);
    }

    masterReference.clear();
}

juce::ListBox* ViewportWrapper::getListBox() const
{
    // A TableListBox is also a ListBox, so this finds the widget in both table and list mode and
    // gives null in plain mode.
    return dynamic_cast<juce::ListBox*>(getComponent());
}

juce::TableListBox* ViewportWrapper::getTableListBox() const
{
    return dynamic_cast<juce::TableListBox*>(getComponent());
}

void ViewportWrapper::scrollTo(double x, double y)
{
    // Takes proportions from 0 to 1, not pixels. The bars then report the move to
    // scrollBarMoved(), which stores it without sending, so the two do not call each other
    // endlessly.
    if (auto* vp = observed.getComponent())
        vp->setViewPositionProportionately(x, y);
}

void ViewportWrapper::scrollBarMoved(juce::ScrollBar* bar, double newRangeStart)
{
    auto* vp = observed.getComponent();
    auto* sc = dynamic_cast<ScriptViewportType*>(getScriptComponent());

    if (vp == nullptr || sc == nullptr)
        return;

    const auto total = bar->getRangeLimit();
    // The furthest start the bar can reach. With limits of 0 to 4000 and a visible range of 400 it
    // is 3600, so a new start of 900 gives a proportion of 0.25.
    const auto length = total.getEnd() - bar->getCurrentRangeSize() - total.getStart();

    // The content fits the view, so there is nothing to scroll and the division below would have
    // no valid divisor.
    if (length <= 0.0)
        return;

    const auto proportion = juce::jlimit(0.0, 1.0, newRangeStart / length);
    const bool vertical = bar == &vp->getVerticalScrollBar();
    // Both stored positions are read and only the moved axis is replaced, as the broadcaster takes
    // x and y together.
    auto x = static_cast<double>(sc->getPropertyValueAt(ScriptViewportType::viewPositionX));
    auto y = static_cast<double>(sc->getPropertyValueAt(ScriptViewportType::viewPositionY));
    (vertical ? y : x) = proportion;

    // stored, not sent: the user's own scrolling does not come back
    sc->getPositionBroadcaster().sendMessage(juce::dontSendNotification, x, y);
    sc->setPropertyValueAt(vertical ? ScriptViewportType::viewPositionY : ScriptViewportType::viewPositionX, proportion,
                           false);
}

void ViewportWrapper::updateFont()
{
    auto* box = getListBox();
    auto* sc = getScriptComponent();

    if (box == nullptr || sc == nullptr)
        return;

    const auto font = scriptFont(*this, sc->getPropertyValueAt(ScriptViewportType::fontName).toString(),
                                 sc->getPropertyValueAt(ScriptViewportType::fontStyle).toString(),
                                 static_cast<float>(sc->getPropertyValueAt(ScriptViewportType::fontSize)));
    const auto justification =
        ScriptConversions::justificationFromVar(sc->getPropertyValueAt(ScriptViewportType::alignment));

    if (tableModel != nullptr)
        tableModel->setTableFont(font, justification);

    if (listModel != nullptr)
    {
        listModel->font = font;
        listModel->justification = justification;
        // The padding is added to the truncated font height: a height of 16.8 gives rows of 31
        // pixels. Table rows are not resized here.
        box->setRowHeight(static_cast<int>(font.getHeight()) + 15);
    }

    box->repaint();
}

void ViewportWrapper::updateColours()
{
    auto* box = getListBox();
    auto* sc = getScriptComponent();

    if (box == nullptr || sc == nullptr)
        return;

    // Colours are read from the component's properties rather than from a changed value passed in,
    // so one call brings all four up to date.
    const auto colour = [sc](int index)
    { return juce::Colour(ScriptConversions::colourFromVar(sc->getPropertyValueAt(index))); };

    const auto item = colour(ScriptComponent::itemColour);
    const auto item2 = colour(ScriptComponent::itemColour2);
    const auto bg = colour(ScriptComponent::bgColour);
    const auto text = colour(ScriptComponent::textColour);

    if (listModel != nullptr)
    {
        listModel->itemColour = item;
        listModel->itemColour2 = item2;
        listModel->bgColour = bg;
        listModel->textColour = text;
    }

    if (tableModel != nullptr)
        tableModel->setTableColours(text, bg, item, item2);

    // The thumbs share the item colour, so they follow it together with the rows.
    box->getViewport()->getVerticalScrollBar().setColour(juce::ScrollBar::thumbColourId, item);
    box->getViewport()->getHorizontalScrollBar().setColour(juce::ScrollBar::thumbColourId, item);
    box->setColour(juce::ListBox::backgroundColourId, bg);
    box->setColour(juce::ListBox::outlineColourId, item2);
    box->repaint();
}

void ViewportWrapper::updateItems()
{
    auto* box = getListBox();
    auto* vp = dynamic_cast<ScriptViewportType*>(getScriptComponent());

    if (box == nullptr || listModel == nullptr || vp == nullptr)
        return;

    // The selection is dropped only when the items really differ; a refresh with an unchanged list
    // keeps the user's row.
    if (listModel->items != vp->getItemList())
    {
        listModel->items = vp->getItemList();
        box->deselectAllRows();
        box->repaint();
    }

    // Runs even without a change, so that the box asks its model for the row count again.
    box->updateContent();
}

void ViewportWrapper::selectValue(const juce::var& v)
{
    // An array does not name a single row and leaves the selection alone. For other values the box
    // scrolls to the row and deselects the others.
    if (auto* box = getListBox(); box != nullptr && !v.isArray())
        box->selectRow(StoredNumber::toInt(v), false, true);
}

void ViewportWrapper::refreshWidget()
{
    auto* sc = getScriptComponent();

    if (sc == nullptr)
        return;

    if (mode != Mode::Plain)
    {
        updateFont();
        updateColours();
        updateItems();
    }
    else if (auto* vp = observed.getComponent())
    {
        vp->setScrollBarThickness(StoredNumber::toInt(sc->getPropertyValueAt(ScriptViewportType::scrollBarThickness)));
        vp->getVerticalScrollBar().setColour(
            juce::ScrollBar::thumbColourId,
            juce::Colour(ScriptConversions::colourFromVar(sc->getPropertyValueAt(ScriptComponent::itemColour))));
    }
}

void ViewportWrapper::refreshWidget(int i, const juce::var& v)
{
    // Indices from numProperties upwards belong to the viewport itself and are handled only below.
    if (i < ScriptComponent::numProperties)
        ScriptCreatedComponentWrapper::refreshWidget(i, v);

    auto* vp = observed.getComponent();

    if (vp == nullptr)
        return;

    // Plain mode has no list box, so it handles its two properties here and returns before the
    // switch, which uses getListBox() unchecked.
    if (mode == Mode::Plain)
    {
        if (i == ScriptComponent::itemColour)
        {
            const juce::Colour c(ScriptConversions::colourFromVar(v));
            vp->getVerticalScrollBar().setColour(juce::ScrollBar::thumbColourId, c);
            vp->getHorizontalScrollBar().setColour(juce::ScrollBar::thumbColourId, c);
        }
        else if (i == ScriptViewportType::scrollBarThickness)
            vp->setScrollBarThickness(StoredNumber::toInt(v));

        return;
    }

    switch (i)
    {
    case ScriptComponent::tooltip:
        getListBox()->setTooltip(v.toString());
        break;
    case ScriptComponent::bgColour:
    case ScriptComponent::itemColour:
    case ScriptComponent::itemColour2:
    case ScriptComponent::textColour:
        updateColours();
        break;
    case ScriptViewportType::scrollBarThickness:
        vp->setScrollBarThickness(StoredNumber::toInt(v));
        break;
    case ScriptViewportType::items:
        updateItems();
        break;
    // The font is built from its name, size and style together, so a change to one of them
    // rebuilds it whole; the alignment is passed on in the same step.
    case ScriptViewportType::fontName:
    case ScriptViewportType::fontSize:
    case ScriptViewportType::fontStyle:
    case ScriptViewportType::alignment:
        updateFont();
        break;
    default:
        break;
    }
}

void ViewportWrapper::refreshWidgetValue(const juce::var& v)
{
    // Has no effect in plain mode, where selectValue() finds no list box.
    selectValue(v);
}

} // namespace runa
