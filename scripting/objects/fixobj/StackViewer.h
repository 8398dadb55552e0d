#pragma once

#include "core/threads/PooledUIUpdater.h"
#include "scripting/objects/ComponentForDebugInformation.h"
#include "scripting/objects/fixobj/Array.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{
class MainController;
}

namespace runa::fixobj
{

/** The stack as a table for the debugger: a header with the member names
    and one row per element slot, dimmed beyond the stack's size. A value
    that changed at the last refresh (one per tick of the UI clock) lights
    its cell, which fades over 20 refreshes. It follows the stack's
    expression across recompilations and reads it only with one try of the
    compile lock. */
class Stack::Viewer : public juce::Component, public ComponentForDebugInformation, public PooledUIUpdater::SimpleTimer
{
public:
    static constexpr int RowHeight = 24;
    static constexpr int IndexWidth = 32;
    static constexpr int ColumnWidth = 100;

    /** One element slot as read at the last refresh. */
    struct Row
    {
        juce::Array<int> types;
        bool used = false;
        int index = 0;
        juce::Array<juce::var> values;
        juce::Array<float> levels;

        /** Draws the index and the member values into the band. */
        void paint(juce::Graphics& g, juce::Rectangle<float> band, const juce::Font& codeFont) const;
    };

    /** Reads the stack at once; the timer runs on the updater while the
        viewer lives. The controller gives the fonts (defaults without one);
        with a holder the viewer finds the stack again after a compile. */
    Viewer(Stack* stack, PooledUIUpdater* updater, MainController* mc, ApiProviderBase::Holder* holder = nullptr);

    /** Reads every slot again: changed values light up, the others fade. */
    void refresh();

    /** A stack found anew gets rows of its own layout. */
    void objectChanged() override;

    void timerCallback() override { refresh(); }
    void paint(juce::Graphics& g) override;

    int getNumRows() const noexcept { return rows.size(); }
    const Row& getRow(int index) const { return *rows[index]; }

private:
    void buildRows(Stack* s);
    void readStack(Stack& s);

    MainController* const mc;
    juce::Array<juce::Identifier> memberNames;
    juce::OwnedArray<Row> rows;

    JUCE_DECLARE_NON_COPYABLE(Viewer)
};

} // namespace runa::fixobj
