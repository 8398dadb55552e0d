/*
 * Draws an editable curve and turns mouse gestures on its handles into point edits. The handles
 * are child components built from the table's points, and gestures change them first;
 * writeHandlesToTable then sorts them and hands the list to the table, and rebuildCurvePath
 * fetches the drawing path back from it. Edits asked for as undoable are wrapped in an action that
 * calls the same edit method again with the undo flag off. Changes made elsewhere arrive through
 * pointsChanged, which reloads the handles unless one is being held. Painting goes through
 * replaceable look-and-feel methods.
 */
#include "ui/data/TableEditor.h"

#include "core/gui/SafeAsyncCall.h"
#include "frontend/MainController.h"
#include "resources/dialogs/DialogUtilities.h"
#include "ui/laf/GlobalRunaLookAndFeel.h"

namespace runa
{

TableEditor::EditListener::~EditListener()
{
    // Turns the weak references held by editors to null, so callEditListeners skips a listener
    // that was destroyed without being removed.
    masterReference.clear();
}

TableEditor::LookAndFeelMethods::~LookAndFeelMethods() = default;

void TableEditor::LookAndFeelMethods::paintEditorBackground(juce::Graphics& g, TableEditor& te,
                                                            juce::Rectangle<float> area, double)
{
    if (te.isUsingFlatDesign())
    {
        // Fills the whole clip region and ignores the area; the other style draws just a faint
        // frame along it.
        g.fillAll(te.findColour(bgColour));
        return;
    }

    g.setColour(juce::Colour(0xFFD3D3D3).withAlpha(0.1f));
    g.drawRect(area, 1.0f);
}

void TableEditor::LookAndFeelMethods::paintCurve(juce::Graphics& g, TableEditor& te, const juce::Path& p,
                                                 juce::Rectangle<float> area, float lineThickness)
{
    if (te.isUsingFlatDesign())
    {
        g.setColour(te.findColour(fillColour));
        g.fillPath(p);
        g.setColour(te.findColour(lineColour));
        g.strokePath(p, juce::PathStrokeType(lineThickness));
        return;
    }

    GlobalRunaLookAndFeel::drawCurvePath(g, p, area.getWidth(), area.getHeight(), true);
}

void TableEditor::LookAndFeelMethods::paintHandle(juce::Graphics& g, TableEditor& te, juce::Rectangle<float> handleArea,
                                                  bool, bool isHovered, bool)
{
    const auto w = handleArea.getWidth();
    // The visible square leaves 3 pixels free on each side: a 14-pixel handle shows 8 pixels with
    // a corner radius of 1.6.
    const auto corner = (w - 6.0f) * 0.2f;

    if (te.isUsingFlatDesign())
    {
        // Limited to half the size, so a handle under 6 pixels shrinks to nothing instead of
        // getting a negative size.
        const auto inset = juce::jmin(3.0f, handleArea.getWidth() * 0.5f, handleArea.getHeight() * 0.5f);
        g.setColour(te.findColour(lineColour));
        g.fillRoundedRectangle(handleArea.reduced(inset), corner);
        return;
    }

    // The width also serves as the height, which fits because the constructor of DragPoint makes
    // handles square.
    const juce::Rectangle<float> r(3.0f, 3.0f, w - 6.0f, w - 6.0f);
    g.setColour(juce::Colours::white.withAlpha(0.3f));
    g.drawRoundedRectangle(r, corner, isHovered ? 2.0f : 1.0f);
    g.setColour(juce::Colours::white.withAlpha(0.2f));
    g.fillRoundedRectangle(r, corner);
}

void TableEditor::LookAndFeelMethods::paintRuler(juce::Graphics& g, TableEditor& te, juce::Rectangle<float> area,
                                                 float lineThickness, double rulerPosition)
{
    const auto x = static_cast<float>(rulerPosition) * area.getWidth();

    if (te.isUsingFlatDesign())
    {
        g.setColour(te.findColour(rulerColour));
        g.drawLine(x, 0.0f, x, area.getHeight(), lineThickness);
        return;
    }

    g.setColour(juce::Colours::lightgrey.withAlpha(0.05f));
    // The glow reaches 5 pixels to both sides of the line. At position 0 its left half would lie
    // outside, so the strip is 5 wide instead of 10; at 0.5 in a 200-pixel editor it covers 95 to
    // 105.
    g.fillRect(juce::jmax(x - 5.0f, 0.0f), 0.0f, rulerPosition == 0.0 ? 5.0f : 10.0f, area.getHeight());
    g.setColour(juce::Colours::white.withAlpha(0.6f));
    g.drawLine(x, 0.0f, x, area.getHeight(), 0.5f);
}

void TableEditor::LookAndFeelMethods::paintValueLabel(juce::Graphics& g, TableEditor& te, const juce::Font& f,
                                                      const juce::String& text, juce::Rectangle<float> labelArea)
{
    if (!te.showsValueLabel())
        return;

    g.setFont(f);
    g.setColour(te.findColour(overlayBgColour));
    g.fillRect(labelArea);
    g.setColour(te.findColour(overlayTextId));
    g.drawRect(labelArea, 1.0f);
    g.drawText(text, labelArea, juce::Justification::centred, false);
}

//==============================================================================
TableEditor::DragPoint::DragPoint(bool start, bool end) : isStart(start), isEnd(end)
{
    const auto size = getSizeFor(isEdge());
    setSize(size, size);
}

// Side length in pixels. Devices other than desktops get larger targets for fingers. Edge handles
// are larger too: at x 0 or 1 they are centred on the editor's border, where half of them is
// clipped away.
int TableEditor::DragPoint::getSizeFor(bool edge)
{
    if (MainController::getCurrentDeviceType() == MainController::DeviceType::Desktop)
        return edge ? 20 : 14;

    return edge ? 50 : 35;
}

// Stores the size that converts between pixels and 0..1. It does not move the handle, so it has to
// be called before setNormalisedPosition, which places the handle by it.
void TableEditor::DragPoint::setGraphSize(int width, int height)
{
    graphWidth = width;
    graphHeight = height;
}

void TableEditor::DragPoint::setNormalisedPosition(float x, float y)
{
    normalisedX = x;
    normalisedY = y;
    updateCentre();
}

// Takes a position in editor pixels without clamping it; mouseDrag limits it beforehand. Edge
// handles keep their x and handles with a fixed value keep their y. In a 200 by 100 graph, (50,
// 25) becomes x 0.25 and y 0.75, as pixels grow downwards and values upwards. A graph side of zero
// leaves that coordinate alone, which avoids a division by zero.
void TableEditor::DragPoint::moveTo(juce::Point<int> p)
{
    if (!isEdge() && graphWidth > 0)
        normalisedX = static_cast<float>(p.x) / static_cast<float>(graphWidth);

    if (fixedValue < 0.0f && graphHeight > 0)
        normalisedY = 1.0f - static_cast<float>(p.y) / static_cast<float>(graphHeight);

    updateCentre();
}

// A value of zero or more blocks vertical moves in moveTo, a negative one allows them. The current
// y is not changed here.
void TableEditor::DragPoint::setFixedValue(float v)
{
    fixedValue = v;
}

void TableEditor::DragPoint::updateCentre()
{
    // The casts cut off fractions, so the centre can lie up to a pixel beside the exact position.
    // findHandleAt has a tolerance that absorbs this.
    setCentrePosition(static_cast<int>(normalisedX * static_cast<float>(graphWidth)),
                      static_cast<int>((1.0f - normalisedY) * static_cast<float>(graphHeight)));
}

void TableEditor::DragPoint::mouseEnter(const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void TableEditor::DragPoint::mouseExit(const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void TableEditor::DragPoint::paint(juce::Graphics& g)
{
    if (auto* te = findParentComponentOfClass<TableEditor>(); te != nullptr && te->getAttachedTable() != nullptr)
        te->getTableLookAndFeel().paintHandle(g, *te, getLocalBounds().toFloat(), isEdge(), hover, false);
}

//==============================================================================
TableEditor::Ruler::Ruler()
{
    // The weak-reference anchor exists before any other thread asks for it.
    juce::Component::SafePointer<Ruler> anchor(this);
    // The ruler covers the whole editor, so clicks have to pass through it to reach the handles
    // and the editor.
    setInterceptsMouseClicks(false, false);
}

// The exchange stores the value and compares it with the old one in a single step; a repeated
// value causes no repaint. The repaint itself goes through SafeAsyncCall instead of being called
// directly.
void TableEditor::Ruler::setValue(float newValue)
{
    if (value.exchange(newValue) == newValue)
        return;

    SafeAsyncCall::call<Ruler>(*this, [](Ruler& r) { r.repaint(); });
}

void TableEditor::Ruler::paint(juce::Graphics& g)
{
    if (auto* te = findParentComponentOfClass<TableEditor>(); te != nullptr && te->getAttachedTable() != nullptr)
    {
        // Paints the position held by the editor. The ruler's own value just serves to detect
        // changes.
        te->getTableLookAndFeel().paintRuler(g, *te, te->getLocalBounds().toFloat(), te->getCurveLineWidth(),
                                             te->getRulerPosition());
    }
}

//==============================================================================
TableEditor::TableAction::TableAction(TableEditor* e, Kind k, int i, int x_, int y_, int oldX_, int oldY_, float v,
                                      float oldV)
    : editor(e), kind(k), index(i), x(x_), y(y_), oldX(oldX_), oldY(oldY_), value(v), oldValue(oldV)
{
}

bool TableEditor::TableAction::perform()
{
    return apply(true);
}

bool TableEditor::TableAction::undo()
{
    return apply(false);
}

// Runs the edit or its reverse with the undo flag off, as an undoable call would create another
// action without end. Adding and deleting find their handle by pixel position and not by pointer,
// because rebuildHandles destroys the handles and creates new ones.
bool TableEditor::TableAction::apply(bool forward)
{
    auto* e = editor.getComponent();

    // The undo manager can outlive the editor; false reports to it that the action could not be
    // done.
    if (e == nullptr)
        return false;

    const auto addAt = [e](int px, int py, float curve) { e->insertHandle(px, py, curve, false, false, false); };
    const auto deleteAt = [e](int px, int py) { e->deleteHandle(e->findHandleAt(px, py), false); };

    // Undoing an addition deletes the handle near (x, y), and undoing a deletion inserts one at
    // the old position with the old curve. If no handle is near enough, deleteHandle gets null and
    // does nothing.
    switch (kind)
    {
    case Add:
        forward ? addAt(x, y, value) : deleteAt(x, y);
        break;
    case Delete:
        forward ? deleteAt(oldX, oldY) : addAt(oldX, oldY, oldValue);
        break;
    case Move:
        // moveHandle and bendSegment write to the table and rebuild the path themselves, so these
        // two cases return early.
        e->moveHandle(index, forward ? x : oldX, forward ? y : oldY, false);
        return true;
    case Bend:
        // The old value of a bend is the negated amount, so undoing adds the opposite change at
        // the same position.
        e->bendSegment(x, y, forward ? value : oldValue, false);
        return true;
    }

    // Needed for additions, since insertHandle changes just the handle list.
    e->writeHandlesToTable(false);
    e->rebuildCurvePath();
    return true;
}

//==============================================================================
namespace table_editor_helpers
{

juce::Path createDeleteIcon()
{
    juce::Path p;
    p.addRectangle(2.0f, 3.0f, 12.0f, 1.5f);
    p.addRectangle(6.0f, 1.0f, 4.0f, 1.5f);
    p.addRoundedRectangle(3.5f, 5.5f, 9.0f, 10.0f, 1.0f);
    // With even-odd filling the two bars below, which lie inside the body of the bin, become holes
    // instead of merging with it.
    p.setUsingNonZeroWinding(false);
    p.addRectangle(5.5f, 7.5f, 1.0f, 6.0f);
    p.addRectangle(9.5f, 7.5f, 1.0f, 6.0f);
    return p;
}

} // namespace table_editor_helpers

TableEditor::TouchOverlay::TouchOverlay(TableEditor* e)
    : editor(e), deleteButton("Delete", juce::Colours::white.withAlpha(0.4f), juce::Colours::white.withAlpha(0.8f),
                              juce::Colours::white.withAlpha(1.0f))
{
    // The overlay itself lets clicks through to what lies beneath, while its slider and button
    // still receive theirs.
    setInterceptsMouseClicks(false, true);

    curveSlider.setSliderStyle(juce::Slider::LinearBar);
    curveSlider.setRange(0.0, 1.0, 0.01);
    curveSlider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    curveSlider.setColour(juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
    curveSlider.setColour(juce::Slider::thumbColourId, juce::Colours::white.withAlpha(0.1f));
    curveSlider.setColour(juce::Slider::trackColourId, juce::Colours::white.withAlpha(0.3f));

    if (e != nullptr)
    {
        if (auto* dp = e->getCurrentHandle())
            curveSlider.setValue(dp->getCurve(), juce::dontSendNotification);
    }

    curveSlider.addListener(this);
    addAndMakeVisible(curveSlider);

    deleteButton.setShape(table_editor_helpers::createDeleteIcon(), false, true, false);
    deleteButton.addListener(this);
    addChildComponent(deleteButton);

    // Comes last because it triggers resized, which places the children and decides whether the
    // delete button is shown.
    setSize(200, 200);
}

TableEditor::TouchOverlay::~TouchOverlay()
{
    curveSlider.removeListener(this);
    deleteButton.removeListener(this);
}

void TableEditor::TouchOverlay::resized()
{
    auto* dp = editor != nullptr ? editor->getCurrentHandle() : nullptr;
    // Edge handles cannot be deleted, so the button is hidden for them and when no handle is
    // current.
    deleteButton.setVisible(dp != nullptr && !dp->isEdge());

    const auto sliderWidth = juce::jmin(getWidth(), 40);
    curveSlider.setBounds(0, 0, sliderWidth, getHeight());

    // The button takes what the slider leaves, up to 50 pixels: at a width of 200 the slider
    // covers 0 to 40 and the button 150 to 200. Below 40 the slider takes the full width and the
    // button has none.
    const auto side = juce::jmin(50, getWidth() - sliderWidth);
    deleteButton.setBounds(getWidth() - side, 0, side, juce::jmin(50, getHeight()));
}

void TableEditor::TouchOverlay::buttonClicked(juce::Button*)
{
    // A missing handle needs no test here, as deleteHandle ignores null. The deletion is not
    // recorded for undo.
    if (auto* e = editor.getComponent())
        e->deleteHandle(e->getCurrentHandle(), false);
}

void TableEditor::TouchOverlay::sliderValueChanged(juce::Slider* s)
{
    auto* e = editor.getComponent();
    auto* dp = e != nullptr ? e->getCurrentHandle() : nullptr;

    if (dp == nullptr)
        return;

    dp->setCurve(static_cast<float>(s->getValue()));
    // Refills the lookup data on each slider step, so the change takes effect in the table while
    // the slider is still moving.
    e->writeHandlesToTable(true);
    e->rebuildCurvePath();
}

//==============================================================================
TableEditor::TableEditor(juce::UndoManager* undoManager, Table* table)
{
    // The weak-reference anchor exists before any other thread asks for it.
    juce::Component::SafePointer<TableEditor> anchor(this);

    // Without a table from the caller the editor creates one and holds a counted reference to it,
    // so there is something to edit from the start.
    if (table == nullptr)
    {
        ownTable = new SampleLookupTable();
        table = ownTable.get();
    }

    setSpecialLookAndFeel(&defaultLaf, false);

    ruler = std::make_unique<Ruler>();
    addAndMakeVisible(*ruler);

    labelFont = getCurrentBoldFont(14.0f);

    setColour(bgColour, juce::Colour(0x00000000));
    setColour(lineColour, juce::Colour(0xFFFFFFFF));
    setColour(fillColour, juce::Colours::white.withAlpha(0.2f));
    setColour(rulerColour, juce::Colour(0xFFFFFFFF));
    setColour(overlayTextId, juce::Colour(0xDD000000));
    setColour(overlayBgColour, juce::Colour(0xBBFFFFFF));

    // Default text of the value label; paint also copes with an empty function and then shows an
    // empty label.
    valueLabelText = [this](float x, float y) { return defaultValueLabelText(x, y); };

    attachTable(table);

    if (undoManager != nullptr)
        table->setUndoManager(undoManager);
}

TableEditor::~TableEditor()
{
    // Stops events from the table before the children they would touch are destroyed.
    if (auto* t = editedTable.get())
        t->removeListener(this);

    handles.clear();
    ruler.reset();
    touchOverlay.reset();
    // The default look-and-feel is a member and is destroyed before the Component base, which must
    // not keep a pointer to it.
    setLookAndFeel(nullptr);
}

// Moves the listener registration from the old table to the new one and loads handles, path and
// ruler position from it. Null leaves an editor without handles or path, which paints a notice and
// ignores mouse edits.
void TableEditor::attachTable(Table* t)
{
    if (auto* old = editedTable.get())
        old->removeListener(this);

    editedTable = t;
    currentHandle = nullptr;

    if (t == nullptr)
    {
        handles.clear();
        curvePath.clear();
        repaint();
        return;
    }

    t->addListener(this);
    rebuildHandles();
    rebuildCurvePath();
    setRulerPosition(t->getUpdater().getLastDisplayValue());
}

void TableEditor::setComplexDataUIBase(ComplexDataUIBase* newData)
{
    // null detaches: a binding to a holder without a table shows none
    if (newData == nullptr)
        attachTable(nullptr);
    else if (auto* t = dynamic_cast<Table*>(newData))
        attachTable(t);
}

void TableEditor::setUseFlatDesign(bool shouldUse)
{
    flatDesign = shouldUse;
    repaint();
}

void TableEditor::setCurveLineWidth(float w)
{
    lineThickness = w;
    repaint();
}

// Positions are fractions of the editor width, as snapX compares them with normalised x. Anything
// but an array leaves the present list as it is; an empty array switches snapping off.
void TableEditor::setSnapPositions(const juce::var& positions)
{
    if (auto* a = positions.getArray())
    {
        snapPositions.clearQuick();

        for (const auto& v : *a)
            snapPositions.add(static_cast<float>(v));
    }
}

juce::String TableEditor::defaultValueLabelText(float x, float y) const
{
    if (auto* t = editedTable.get())
        return t->formatX(x) + " | " + t->formatY(y);

    return {};
}

void TableEditor::setRulerPosition(float position)
{
    // Stored before the ruler is told, because Ruler::paint reads this field and not the ruler's
    // own value.
    rulerPosition = position;

    if (ruler != nullptr)
        ruler->setValue(position);
}

// Null when undo is not wanted, no table is attached or the table has no manager. The edit methods
// then fall through and apply the change directly.
juce::UndoManager* TableEditor::getUndoManager(bool wanted) const
{
    auto* t = editedTable.get();
    return wanted && t != nullptr ? t->getUndoManager(true) : nullptr;
}

// The values are kept as well as passed on, since rebuildHandles creates new edge handles and has
// to apply them again. Negative values leave the edges free to move vertically.
void TableEditor::fixEdgeValues(float startValue, float endValue)
{
    fixedStartValue = startValue;
    fixedEndValue = endValue;

    if (handles.isEmpty())
        return;

    handles.getFirst()->setFixedValue(startValue);
    handles.getLast()->setFixedValue(endValue);
}

void TableEditor::setTouchOverlay(std::unique_ptr<TouchOverlay> overlay)
{
    touchOverlay = std::move(overlay);

    if (touchOverlay != nullptr)
        addAndMakeVisible(*touchOverlay);
}

void TableEditor::addEditListener(EditListener* l)
{
    const juce::ScopedLock sl(editListenerLock);

    // Adding a listener twice has no effect, so it gets one call per event.
    for (const auto& existing : editListeners)
    {
        if (existing.get() == l)
            return;
    }

    editListeners.add(l);
}

void TableEditor::removeEditListener(EditListener* l)
{
    const juce::ScopedLock sl(editListenerLock);

    // Runs backwards so that a removal does not shift entries still to be visited.
    for (int i = editListeners.size(); --i >= 0;)
    {
        if (editListeners.getReference(i).get() == l)
            editListeners.remove(i);
    }
}

// The lock is held during the calls, so another thread that adds or removes a listener waits until
// the round is over. A callback has to leave the list alone, because the loop walks the live
// array.
void TableEditor::callEditListeners(const std::function<void(EditListener&)>& f)
{
    const juce::ScopedLock sl(editListenerLock);

    for (const auto& l : editListeners)
    {
        if (auto* listener = l.get())
            f(*listener);
    }
}

TableEditor::LookAndFeelMethods& TableEditor::getTableLookAndFeel()
{
    // A look-and-feel without the table methods, such as a general one inherited from a parent,
    // falls back to the built-in drawing.
    if (auto* l = dynamic_cast<LookAndFeelMethods*>(&getLookAndFeel()))
        return *l;

    return defaultLaf;
}

//==============================================================================
int TableEditor::snapX(int px) const
{
    const auto a = getLocalBounds().toFloat();

    if (a.getWidth() <= 0.0f)
        return px;

    const auto n = (static_cast<float>(px) - a.getX()) / a.getWidth();
    // A reach of 10 pixels as a fraction of the width. At a width of 200 it is 0.05, so a snap
    // position of 0.5 pulls pixels 92 and 108 to 100, while 120 stays. When ranges overlap, the
    // first position in the list wins.
    const auto t = 10.0f / a.getWidth();

    for (const auto g : snapPositions)
    {
        if (g - t <= n && n < juce::jmax(g + t, g - t))
            return static_cast<int>(a.getX()) + static_cast<int>(a.getWidth() * g);
    }

    return px;
}

// Creates a handle at a pixel position and keeps the list ordered by x. Without undo it does not
// write to the table: rebuildHandles uses it to load points, and other callers write afterwards.
void TableEditor::insertHandle(int px, int py, float curve, bool isStart, bool isEnd, bool undoable)
{
    if (undoable)
    {
        if (auto* um = getUndoManager(true))
        {
            um->perform(new TableAction(this, TableAction::Add, -1, px, py, -1, -1, curve, -1.0f));
            return;
        }
    }

    const auto w = getWidth();
    const auto h = getHeight();

    auto* dp = new DragPoint(isStart, isEnd);
    dp->setCurve(curve);
    dp->setGraphSize(w, h);
    dp->setNormalisedPosition(w > 0 ? static_cast<float>(px) / static_cast<float>(w) : 0.0f,
                              h > 0 ? 1.0f - static_cast<float>(py) / static_cast<float>(h) : 0.0f);

    addAndMakeVisible(dp);
    // Sends mouse events of the handle to the editor as well, whose mouse methods do the dragging
    // and deleting.
    dp->addMouseListener(this, false);

    int insertIndex = 0;

    // Passing handles with an equal x puts the new one behind them, so points that share an x keep
    // their order when loaded.
    while (insertIndex < handles.size() && handles[insertIndex]->getNormalisedX() <= dp->getNormalisedX())
        ++insertIndex;

    handles.insert(insertIndex, dp);

    // A new inner handle is not the current one, so dragging on from the click that created it
    // does not move it.
    if (!isStart && !isEnd)
        currentHandle = nullptr;
}

// Ignores null, edge handles and handles the list does not own. Without undo the handle is
// destroyed here, so the caller's pointer must not be used afterwards.
void TableEditor::deleteHandle(DragPoint* dp, bool undoable)
{
    if (dp == nullptr || dp->isEdge() || !handles.contains(dp))
        return;

    if (undoable)
    {
        if (auto* um = getUndoManager(true))
        {
            const auto c = dp->getBounds().getCentre();
            // Records the centre and the curve, which is what undo needs to create an equal
            // handle.
            um->perform(new TableAction(this, TableAction::Delete, -1, -1, -1, c.x, c.y, -1.0f, dp->getCurve()));
            return;
        }
    }

    if (currentHandle.getComponent() == dp)
        currentHandle = nullptr;

    handles.removeObject(dp);
    writeHandlesToTable(true);
    rebuildCurvePath();
}

void TableEditor::moveHandle(int index, int px, int py, bool undoable)
{
    // OwnedArray answers null for an index outside the list, which makes such a call do nothing.
    auto* dp = handles[index];

    if (dp == nullptr)
        return;

    if (undoable)
    {
        if (auto* um = getUndoManager(true))
        {
            const auto c = dp->getBounds().getCentre();
            um->perform(new TableAction(this, TableAction::Move, index, px, py, c.x, c.y, 0.0f, 0.0f));
            return;
        }
    }

    dp->moveTo({px, py});
    // Stores the points without a refill, which keeps dragging cheap; mouseUp writes once more and
    // refills.
    writeHandlesToTable(false);
    rebuildCurvePath();
}

// Changes the curve of the segment under px. The value belongs to the right handle, as a point's
// curve describes the segment leading to it.
void TableEditor::bendSegment(int px, int py, float amount, bool undoable)
{
    DragPoint* left = nullptr;
    DragPoint* right = nullptr;

    for (int i = 0; i < handles.size() - 1; ++i)
    {
        if (handles[i]->getX() <= px && px <= handles[i + 1]->getX())
        {
            left = handles[i];
            right = handles[i + 1];
            break;
        }
    }

    if (right == nullptr)
        return;

    if (undoable)
    {
        if (auto* um = getUndoManager(true))
        {
            um->perform(new TableAction(this, TableAction::Bend, -1, px, py, px, py, amount, -amount));
            return;
        }
    }

    // On a falling segment the sign is reversed, so the same drag direction changes the curve
    // value the opposite way from a rising one.
    if (left != nullptr && left->getNormalisedY() > right->getNormalisedY())
        amount = -amount;

    // An amount of 0.2 moves a straight 0.5 to 0.52 on a rising segment and to 0.48 on a falling
    // one.
    right->setCurve(right->getCurve() + 0.1f * amount);
    writeHandlesToTable(true);
    rebuildCurvePath();
}

TableEditor::DragPoint* TableEditor::findHandleAt(int px, int py) const
{
    DragPoint* best = nullptr;
    // A handle counts when its centre is at most 2 pixels away on both axes. The nearest wins, and
    // on a tie the one further left in the list.
    int bestDistance = 3;

    for (auto* dp : handles)
    {
        const auto c = dp->getBounds().getCentre();
        const auto d = juce::jmax(std::abs(c.x - px), std::abs(c.y - py));

        if (d < bestDistance)
        {
            best = dp;
            bestDistance = d;
        }
    }

    return best;
}

// Compares with the component that got the event, so it needs the original event and not one
// converted with getEventRelativeTo.
TableEditor::DragPoint* TableEditor::handleOf(const juce::MouseEvent& e) const
{
    for (auto* dp : handles)
    {
        if (e.eventComponent == dp)
            return dp;
    }

    return nullptr;
}

void TableEditor::rebuildHandles()
{
    currentHandle = nullptr;
    handles.clear();

    auto* t = editedTable.get();

    if (t == nullptr)
        return;

    // Works on a copy of the points, so the table's list can change while handles are created.
    const auto points = t->copyPoints();
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());

    // Handles sit on whole pixels and take their normalised position from there: at a width of 200
    // an x of 0.333 becomes pixel 66 and then 0.33. The next write stores that rounded value in
    // the table.
    auto addFor = [&](const Table::CurvePoint& p, bool isStart, bool isEnd)
    { insertHandle(static_cast<int>(p.x * w), static_cast<int>((1.0f - p.y) * h), p.curve, isStart, isEnd, false); };

    for (int i = 0; i < points.size(); ++i)
        addFor(points.getReference(i), i == 0, i == points.size() - 1 && i != 0);

    // A single point yields a start and an end handle at the same place, so the list has an edge
    // at both ends.
    if (points.size() == 1)
        addFor(points.getReference(0), false, true);

    if (!handles.isEmpty())
    {
        handles.getFirst()->setFixedValue(fixedStartValue);
        handles.getLast()->setFixedValue(fixedEndValue);
    }
}

// Replaces the table's points with the present handles. With refill off, the points change but the
// lookup data wait for a later call.
void TableEditor::writeHandlesToTable(bool refill)
{
    auto* t = editedTable.get();

    if (t == nullptr)
        return;

    struct ByX
    {
        static int compareElements(const DragPoint* a, const DragPoint* b)
        {
            return a->getNormalisedX() < b->getNormalisedX() ? -1 : (b->getNormalisedX() < a->getNormalisedX() ? 1 : 0);
        }
    };

    ByX sorter;
    // Dragging can carry a handle past its neighbour, so the order is restored here. The sort is
    // stable and keeps handles with an equal x in their order.
    handles.sort(sorter, true);

    juce::Array<Table::CurvePoint> points;
    points.ensureStorageAllocated(handles.size());

    for (auto* dp : handles)
        points.add({dp->getNormalisedX(), dp->getNormalisedY(), dp->getCurve()});

    t->replacePoints(points, points.size(), refill);
}

void TableEditor::rebuildCurvePath()
{
    curvePath.clear();

    if (auto* t = editedTable.get())
    {
        t->buildCurvePath(curvePath, getTableLookAndFeel().closesCurvePath(), true);

        const auto a = getLocalBounds().toFloat();

        // Stretches both axes independently to the editor's bounds. This keeps heights right
        // because the path spans the whole unit square; a flat line alone would have no height to
        // scale from.
        if (!a.isEmpty())
            curvePath.scaleToFit(a.getX(), a.getY(), a.getWidth(), a.getHeight(), false);
    }

    repaint();
}

//==============================================================================
void TableEditor::copyAction()
{
    if (auto* t = editedTable.get())
        juce::SystemClipboard::copyTextToClipboard(t->exportData());
}

void TableEditor::pasteAction()
{
    if (auto* t = editedTable.get())
    {
        // A broken text leaves the table as it was, and the rebuild below then just reloads the
        // same points.
        t->restoreData(juce::SystemClipboard::getTextFromClipboard());
        rebuildHandles();
        rebuildCurvePath();
    }
}

void TableEditor::displayValueChanged(float newPosition)
{
    setRulerPosition(newPosition);
}

void TableEditor::pointsChanged(int)
{
    SafeAsyncCall::callAsyncIfAlive<TableEditor>(*this,
                                                 [](TableEditor& te)
                                                 {
                                                     // Checked when the deferred call runs, not when the
                                                     // event arrives. A rebuild would destroy the handle
                                                     // being dragged, and during a drag the editor's own
                                                     // writes cause these events as well.
                                                     if (te.currentHandle.getComponent() == nullptr)
                                                     {
                                                         te.rebuildHandles();
                                                         te.rebuildCurvePath();
                                                     }
                                                 });
}

//==============================================================================
void TableEditor::mouseMove(const juce::MouseEvent& e)
{
    hoverSpan = {};

    // Events from handles arrive here too, with coordinates relative to the handle; for them the
    // span stays empty.
    if (e.eventComponent == this)
    {
        const auto x = e.getPosition().x;

        for (int i = 0; i < handles.size() - 1; ++i)
        {
            const auto l = handles[i]->getBounds().getCentreX();
            const auto r = handles[i + 1]->getBounds().getCentreX();

            if (l <= x && x <= r)
            {
                hoverSpan = {l, 0, r - l, getHeight()};
                break;
            }
        }
    }

    repaint();
}

void TableEditor::mouseExit(const juce::MouseEvent&)
{
    hoverSpan = {};
    repaint();
}

void TableEditor::mouseDown(const juce::MouseEvent& e)
{
    auto* t = editedTable.get();

    if (!isEnabled() || e.mods.isAltDown() || t == nullptr)
        return;

    grabCopyAndPasteFocus();

    // The event may come from a handle, so its position is converted to editor coordinates.
    const auto ev = e.getEventRelativeTo(this);
    auto* dp = handleOf(e);

    const int keys = juce::ModifierKeys::allKeyboardModifiers;
    const int edit = editModifiers.getRawFlags() & keys;
    // All keys set in editModifiers have to be down. The test for zero matters, as an empty
    // setting would otherwise match every click.
    const bool actsAsRightButton = edit != 0 && (e.mods.getRawFlags() & edit) == edit;

    if (e.mods.isRightButtonDown() || actsAsRightButton)
    {
        if (dp != nullptr && !dp->isEdge())
        {
            deleteHandle(dp, false);
            t->postGraphChange();
        }

        // Start value for bending: mouseDrag measures the vertical way from here.
        lastCurveDragY = ev.y;
    }
    else if (dp != nullptr)
    {
        currentHandle = dp;
        const auto pos = dp->getPosition();
        const auto x = dp->getNormalisedX();
        const auto y = dp->getNormalisedY();
        callEditListeners([&](EditListener& l) { l.handleGrabbed(pos, x, y); });
    }
    else
    {
        hoverSpan = {};
        insertHandle(snapX(ev.x), ev.y, 0.5f, false, false, true);
    }

    writeHandlesToTable(false);
    rebuildCurvePath();
}

void TableEditor::mouseDrag(const juce::MouseEvent& e)
{
    if (!isEnabled() || e.mods.isAltDown() || editedTable.get() == nullptr)
        return;

    const auto ev = e.getEventRelativeTo(this);
    const auto a = getLocalBounds().toFloat();

    if (auto* dp = currentHandle.getComponent())
    {
        // Shift holds x at the place where the button went down, which gives a purely vertical
        // move.
        auto x = e.mods.isShiftDown() ? ev.getMouseDownX() : ev.x;
        // Keeps the pointer a pixel away from both borders before snapping. Edge handles ignore x
        // anyway.
        x = snapX(juce::jmax(1, juce::jmin(static_cast<int>(a.getWidth()) - 1, x)));
        const auto y = juce::jlimit(0, static_cast<int>(a.getHeight()), ev.y);

        moveHandle(handles.indexOf(dp), x, y, true);

        // Fetched again through the weak pointer, since the move ran through the undo manager and
        // the table in between.
        if (auto* moved = currentHandle.getComponent())
        {
            const auto pos = moved->getPosition();
            const auto nx = moved->getNormalisedX();
            const auto ny = moved->getNormalisedY();
            callEditListeners([&](EditListener& l) { l.handleDragged(pos, nx, ny); });
        }
    }
    else if (e.mods.isRightButtonDown() && getHeight() > 0)
    {
        // Upward drags are positive: 10 pixels up in a 200-pixel editor give 0.2. The start value
        // then advances, so each event adds just its own step.
        const auto amount = static_cast<float>(ev.y - lastCurveDragY) / static_cast<float>(getHeight()) * -4.0f;
        lastCurveDragY = ev.y;
        bendSegment(ev.x, ev.y, amount, true);

        // The same test as in bendSegment, so listeners hear of the segment that was bent.
        for (int i = 0; i < handles.size() - 1; ++i)
            if (handles[i]->getX() <= ev.x && ev.x <= handles[i + 1]->getX())
            {
                const auto curve = handles[i + 1]->getCurve();
                const juce::Point<int> pos(ev.x, ev.y);
                callEditListeners([&](EditListener& l) { l.curveBent(pos, curve); });
                break;
            }
    }
}

void TableEditor::mouseUp(const juce::MouseEvent& e)
{
    if (!isEnabled() || e.mods.isAltDown() || editedTable.get() == nullptr)
        return;

    // With no current handle, the event caused by the write below lets pointsChanged reload the
    // handles from the table.
    currentHandle = nullptr;
    // Refills the lookup data that the writes during the drag left untouched.
    writeHandlesToTable(true);
    repaint();
    callEditListeners([](EditListener& l) { l.handleReleased(); });
}

void TableEditor::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (!isEnabled() || editedTable.get() == nullptr)
        return;

    if (auto* dp = handleOf(e); dp != nullptr && !dp->isEdge())
    {
        if (currentHandle.getComponent() == dp)
            currentHandle = nullptr;

        handles.removeObject(dp);
        writeHandlesToTable(true);
    }

    writeHandlesToTable(false);
    rebuildCurvePath();
}

//==============================================================================
void TableEditor::paint(juce::Graphics& g)
{
    if (editedTable.get() == nullptr)
    {
        g.setFont(labelFont);
        g.setColour(juce::Colours::white.withAlpha(0.5f));
        g.drawText("No table", getLocalBounds(), juce::Justification::centred);
        return;
    }

    auto& l = getTableLookAndFeel();
    const auto a = getLocalBounds().toFloat();

    l.paintEditorBackground(g, *this, a, getRulerPosition());
    l.paintCurve(g, *this, curvePath, a, lineThickness);

    if (auto* dp = currentHandle.getComponent())
    {
        const auto text = valueLabelText ? valueLabelText(dp->getNormalisedX(), dp->getNormalisedY()) : juce::String();
        const auto w = labelFont.getStringWidthFloat(text) + 10.0f;
        const auto h = labelFont.getHeight() + 10.0f;
        const auto c = dp->getBounds().getCentre().toFloat();

        auto x = c.x - w * 0.5f;
        // Keeps the label inside the editor: 60 pixels wide around x 190 in a 200-pixel editor, it
        // would start at 160 and is moved to 140.
        x = x < a.getX() ? a.getX() : juce::jmin(x, a.getRight() - w);

        auto y = c.y - 20.0f;
        y = y < a.getY() ? a.getY() : juce::jmin(y, a.getBottom() - h);

        l.paintValueLabel(g, *this, labelFont, text, {x, y, w, h});
    }

    g.setOpacity(isEnabled() ? 1.0f : 0.2f);
}

void TableEditor::paintOverChildren(juce::Graphics& g)
{
    paintOutlineIfSelected(g);
}

void TableEditor::resized()
{
    if (editedTable.get() == nullptr)
        return;

    ruler->setBounds(0, 0, getWidth(), getHeight());

    // At a size of zero the handles would collapse onto one pixel and lose their positions, so
    // they are rebuilt once there is an area.
    if (getWidth() > 0 && getHeight() > 0)
    {
        rebuildHandles();
        rebuildCurvePath();
    }
}

} // namespace runa
