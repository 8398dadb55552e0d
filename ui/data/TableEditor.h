#pragma once

#include "core/data/ComplexDataUIBase.h"
#include "core/gui/CopyPasteTarget.h"
#include "ui/data/Table.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace runa
{

/** Shows and edits a Table: the filled curve, one square handle per point, a
    ruler at the table's display position and, while a handle is dragged, a
    value label.

    A click on empty space adds a handle, a drag moves it (edge handles only
    vertically), a right-button or ctrl click deletes it, a right-button drag
    bends the segment under the pointer. Adding, moving and bending go
    through the table's undo manager when it has one. The table is held
    weakly: once it is gone the editor paints "No table" and does nothing.
*/
class TableEditor : public juce::Component,
                    public juce::SettableTooltipClient,
                    public CopyPasteTarget,
                    public Table::Listener,
                    public ComplexDataUIBase::EditorBase
{
public:
    enum ColourIds
    {
        bgColour = 1024,
        lineColour = 1025,
        fillColour = 1026,
        rulerColour = 1027,
        overlayTextId = 1028,
        overlayBgColour = 1029
    };

    /** Told about handle drags; the handle position is the handle's top-left
        corner in the editor. */
    class EditListener
    {
    public:
        virtual ~EditListener();

        virtual void handleGrabbed(juce::Point<int> position, float x, float y) {}
        virtual void handleReleased() {}
        virtual void handleDragged(juce::Point<int> position, float x, float y) {}

        /** Never sent by the editor. */
        virtual void curveBent(juce::Point<int> position, float curve) {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(EditListener)
    };

    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods();

        virtual bool closesCurvePath() { return true; }
        virtual void paintEditorBackground(juce::Graphics& g, TableEditor& te, juce::Rectangle<float> area,
                                           double rulerPosition);
        virtual void paintCurve(juce::Graphics& g, TableEditor& te, const juce::Path& p, juce::Rectangle<float> area,
                                float lineThickness);
        virtual void paintHandle(juce::Graphics& g, TableEditor& te, juce::Rectangle<float> handleArea, bool isEdge,
                                 bool isHovered, bool isDragged);
        virtual void paintRuler(juce::Graphics& g, TableEditor& te, juce::Rectangle<float> area, float lineThickness,
                                double rulerPosition);
        virtual void paintValueLabel(juce::Graphics& g, TableEditor& te, const juce::Font& f, const juce::String& text,
                                     juce::Rectangle<float> labelArea);
    };

    class RunaTableLookAndFeel : public juce::LookAndFeel_V3, public LookAndFeelMethods
    {
    };

    /** One handle per table point, centred at (x * graph width, (1 - y) *
        graph height). */
    class DragPoint : public juce::Component
    {
    public:
        DragPoint(bool isStart, bool isEnd);

        /** 20 (edges) or 14 pixels on the desktop, 50 or 35 on other devices. */
        static int getSizeFor(bool isEdge);

        void setGraphSize(int width, int height);
        void setNormalisedPosition(float x, float y);

        /** Inner handles take the x, free handles the y; then re-centred. */
        void moveTo(juce::Point<int> pixelPosition);

        void setCurve(float c) { curve = juce::jlimit(0.0f, 1.0f, c); }
        float getCurve() const noexcept { return curve; }
        float getNormalisedX() const noexcept { return normalisedX; }
        float getNormalisedY() const noexcept { return normalisedY; }

        /** A value of 0 or more pins y there; -1 frees it. */
        void setFixedValue(float v);
        bool isEdge() const noexcept { return isStart || isEnd; }
        bool isStartHandle() const noexcept { return isStart; }
        bool isEndHandle() const noexcept { return isEnd; }
        bool isHovered() const noexcept { return hover; }

        void mouseEnter(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;
        void paint(juce::Graphics& g) override;
        void resized() override {}

    private:
        void updateCentre();

        int graphWidth = 0;
        int graphHeight = 0;
        bool hover = false;
        float fixedValue = -1.0f;
        const bool isStart;
        const bool isEnd;
        float normalisedX = 0.0f;
        float normalisedY = 0.0f;
        float curve = 0.5f;
    };

    /** The vertical line at the display position. */
    class Ruler : public juce::Component
    {
    public:
        Ruler();

        /** Repaints asynchronously when the value changes. */
        void setValue(float newValue);
        float getValue() const noexcept { return value.load(); }

        void paint(juce::Graphics& g) override;

    private:
        std::atomic<float> value{0.0f};
    };

    /** One undoable edit: 0 add, 1 delete, 2 move, 3 bend. Does nothing once
        the editor is gone. */
    class TableAction : public juce::UndoableAction
    {
    public:
        enum Kind
        {
            Add = 0,
            Delete,
            Move,
            Bend
        };

        TableAction(TableEditor* editor, Kind kind, int index, int x, int y, int oldX, int oldY, float value,
                    float oldValue);

        bool perform() override;
        bool undo() override;

    private:
        bool apply(bool forward);

        juce::Component::SafePointer<TableEditor> editor;
        const Kind kind;
        const int index;
        const int x, y, oldX, oldY;
        const float value, oldValue;
    };

    /** A 200 x 200 panel for the current handle: a bar slider for its curve
        and a "Delete" button, shown only for inner handles. Owners create
        it; the editor keeps it in its slot. */
    class TouchOverlay : public juce::Component, public juce::Button::Listener, public juce::Slider::Listener
    {
    public:
        explicit TouchOverlay(TableEditor* editor);
        ~TouchOverlay() override;

        juce::Slider& getCurveSlider() noexcept { return curveSlider; }
        juce::Button& getDeleteButton() noexcept { return deleteButton; }

        void resized() override;
        void buttonClicked(juce::Button* b) override;
        void sliderValueChanged(juce::Slider* s) override;

    private:
        juce::Component::SafePointer<TableEditor> editor;
        juce::Slider curveSlider;
        juce::ShapeButton deleteButton;
    };

    using ValueLabelFunction = std::function<juce::String(float x, float y)>;

    /** Edits the table (or an own one); a given undo manager becomes the
        table's. */
    TableEditor(juce::UndoManager* undoManager = nullptr, Table* table = nullptr);
    ~TableEditor() override;

    /** Null detaches. */
    void attachTable(Table* t);
    Table* getAttachedTable() const { return editedTable.get(); }

    /** Takes tables; other data objects are ignored. */
    void setComplexDataUIBase(ComplexDataUIBase* newData) override;

    void setUseFlatDesign(bool shouldUse);
    bool isUsingFlatDesign() const noexcept { return flatDesign; }
    void setCurveLineWidth(float w);
    float getCurveLineWidth() const noexcept { return lineThickness; }
    void setLabelFont(const juce::Font& f) { labelFont = f; }

    /** The x positions (0..1) clicks and drags snap to; a value that is not
        an array changes nothing. */
    void setSnapPositions(const juce::var& positions);

    /** The keys that make a left press act as the right button (deleting a
        handle, starting a bend); Ctrl by default. Editors inside the graph,
        where Ctrl-clicks select, use Shift plus Ctrl. */
    void setEditModifiers(juce::ModifierKeys m) noexcept { editModifiers = m; }
    juce::ModifierKeys getEditModifiers() const noexcept { return editModifiers; }

    void setShowsValueLabel(bool shouldShow) noexcept { showValueLabel = shouldShow; }
    bool showsValueLabel() const noexcept { return showValueLabel; }
    ValueLabelFunction valueLabelText;

    /** The table's x text, " | ", the table's y text. */
    juce::String defaultValueLabelText(float x, float y) const;

    void setRulerPosition(float position);
    float getRulerPosition() const noexcept { return juce::jlimit(0.0f, 1.0f, rulerPosition.load()); }

    juce::Rectangle<int> getHoverSpan() const noexcept { return hoverSpan; }
    juce::UndoManager* getUndoManager(bool wanted) const;

    /** Pins the y of the first and the last handle. */
    void fixEdgeValues(float startValue, float endValue);

    /** Owns the overlay (null removes it) and shows it as a child. */
    void setTouchOverlay(std::unique_ptr<TouchOverlay> overlay);
    TouchOverlay* getTouchOverlay() const noexcept { return touchOverlay.get(); }

    void addEditListener(EditListener* l);
    void removeEditListener(EditListener* l);

    int getNumHandles() const noexcept { return handles.size(); }
    DragPoint* getHandle(int index) const noexcept { return handles[index]; }
    DragPoint* getCurrentHandle() const { return currentHandle.getComponent(); }

    /** The pixel x of the first snap position within 10 pixels, else px. */
    int snapX(int px) const;

    void insertHandle(int px, int py, float curve, bool isStart, bool isEnd, bool undoable);
    void deleteHandle(DragPoint* dp, bool undoable);
    void moveHandle(int index, int px, int py, bool undoable);
    void bendSegment(int px, int py, float amount, bool undoable);

    void rebuildHandles();
    void writeHandlesToTable(bool refill);
    void rebuildCurvePath();

    LookAndFeelMethods& getTableLookAndFeel();

    //==========================================================================
    juce::String getObjectTypeName() override { return "Table Data"; }
    void copyAction() override;
    void pasteAction() override;

    void displayValueChanged(float newPosition) override;
    void pointsChanged(int pointIndex) override;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

private:
    DragPoint* findHandleAt(int px, int py) const;
    DragPoint* handleOf(const juce::MouseEvent& e) const;
    void callEditListeners(const std::function<void(EditListener&)>& f);

    juce::WeakReference<Table> editedTable;
    SampleLookupTable::Ptr ownTable;
    juce::OwnedArray<DragPoint> handles;
    juce::Component::SafePointer<DragPoint> currentHandle;
    std::unique_ptr<Ruler> ruler;
    std::unique_ptr<TouchOverlay> touchOverlay;
    juce::Path curvePath;
    juce::Rectangle<int> hoverSpan;
    int lastCurveDragY = 0;
    int pressX = 0;
    std::atomic<float> rulerPosition{0.0f};
    float fixedStartValue = -1.0f;
    float fixedEndValue = -1.0f;
    juce::ModifierKeys editModifiers{juce::ModifierKeys::ctrlModifier};
    bool showValueLabel = true;
    bool flatDesign = false;
    float lineThickness = 2.0f;
    juce::Array<float> snapPositions;
    juce::Font labelFont;
    juce::CriticalSection editListenerLock;
    juce::Array<juce::WeakReference<EditListener>> editListeners;
    RunaTableLookAndFeel defaultLaf;

    JUCE_DECLARE_NON_COPYABLE(TableEditor)
};

} // namespace runa
