#pragma once

#include "modules/midi/MidiPlayerBaseType.h"
#include "ui/data/Table.h"
#include "ui/data/TableEditor.h"
#include "ui/display_panels/SimpleMidiViewer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** The piano roll with lanes over it that show the controller curves of the
    player's current sequence; the left strip adds and removes lanes. */
class SimpleCCViewer : public juce::Component, public MidiPlayerBaseType
{
public:
    /** One controller's curve, kept for the viewer's life. */
    struct CCTable : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<CCTable>;

        explicit CCTable(int number) : controllerNumber(number) {}

        const int controllerNumber;
        SampleLookupTable table;
    };

    explicit SimpleCCViewer(MidiPlayer* player);
    ~SimpleCCViewer() override;

    int getPreferredHeight() const override { return 200; }

    void sequenceLoaded(RunaMidiSequence::Ptr) override { rebuildCCTables(); }
    void sequencesCleared() override { rebuildCCTables(); }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;

    /** Removes the lane of the table at the position, or adds one. */
    void toggleLane(int tableIndex);

    int getNumCCTables() const { return tables.size(); }
    CCTable* getCCTable(int index) const { return tables[index].get(); }
    int getNumLanes() const { return lanes.size(); }
    TableEditor* getLane(int index) const { return lanes[index]; }
    SimpleMidiViewer& getNoteViewer() noexcept { return viewer; }

private:
    void rebuildCCTables();
    int laneIndexOf(const CCTable* t) const;
    int stripWidth() const { return juce::jmin(getWidth(), 30); }

    SimpleMidiViewer viewer;
    juce::ReferenceCountedArray<CCTable> tables;
    juce::OwnedArray<TableEditor> lanes;
};

} // namespace runa
