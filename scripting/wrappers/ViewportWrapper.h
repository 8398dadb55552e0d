#pragma once

#include "scripting/graphics/ScriptTableListModel.h"
#include "scripting/wrappers/ScriptCreatedComponentWrapper.h"

namespace runa
{

namespace ScriptCreatedComponentWrappers
{

/** Shows a script viewport: its table model as a table, else a list of its
    `items` when `useList` is set, else a plain viewport over a 4000 x 4000
    area; the mode is fixed when built. The scroll position follows
    `viewPositionX` / `viewPositionY` both ways. */
class ViewportWrapper : public ScriptCreatedComponentWrapper, public juce::ScrollBar::Listener
{
public:
    enum class Mode
    {
        List = 0,
        Table,
        Plain
    };

    /** The rows of list mode. */
    class ColumnListBoxModel : public juce::ListBoxModel, public juce::MouseListener
    {
    public:
        explicit ColumnListBoxModel(ViewportWrapper& parent) : parent(parent) {}

        int getNumRows() override { return items.size(); }
        void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
        void listBoxItemClicked(int row, const juce::MouseEvent& e) override;
        void returnKeyPressed(int row) override;

        void mouseMove(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;
        void mouseDown(const juce::MouseEvent& e) override;

        /** Lies over a row without taking its clicks and repaints the row
            when the mouse enters or leaves it. */
        class Repainter : public juce::Component
        {
        public:
            explicit Repainter(juce::ListBox& box) : listBox(box) { setInterceptsMouseClicks(false, false); }

            void mouseEnter(const juce::MouseEvent&) override { listBox.repaintRow(row); }
            void mouseExit(const juce::MouseEvent&) override { listBox.repaintRow(row); }

            juce::ListBox& listBox;
            int row = -1;
        };

        juce::Component* refreshComponentForRow(int row, bool selected, juce::Component* existing) override;

        int getHoverRow() const noexcept { return hoverRow; }

        juce::Justification justification = juce::Justification::centredLeft;
        juce::Colour bgColour, itemColour, itemColour2, textColour;
        juce::Font font{14.0f, juce::Font::bold};
        juce::StringArray items;

    private:
        void repaintHoverRows();
        void select(int row);

        ViewportWrapper& parent;
        int previousHoverRow = -1;
        int hoverRow = -1;
    };

    ViewportWrapper(ScriptContentComponent* content, int index);
    ~ViewportWrapper() override;

    void refreshWidget(int propertyIndex, const juce::var& newValue) override;
    void refreshWidget() override;
    void refreshWidgetValue(const juce::var& newValue) override;

    void scrollBarMoved(juce::ScrollBar* bar, double newRangeStart) override;

    Mode getMode() const noexcept { return mode; }
    juce::ListBox* getListBox() const;
    juce::TableListBox* getTableListBox() const;
    juce::Viewport* getObservedViewport() const { return observed.getComponent(); }
    ColumnListBoxModel* getListModel() const noexcept { return listModel.get(); }

private:
    void updateFont();
    void updateColours();
    void updateItems();
    void selectValue(const juce::var& v);
    void scrollTo(double x, double y);

    Mode mode = Mode::Plain;
    juce::Component::SafePointer<juce::Viewport> observed;
    std::unique_ptr<ColumnListBoxModel> listModel;
    juce::ReferenceCountedObjectPtr<ScriptTableListModel> tableModel;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ViewportWrapper)
};

} // namespace ScriptCreatedComponentWrappers

} // namespace runa
