#pragma once

#include "modules/midi/MidiPlayerBaseType.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** A piano-roll strip of the player's current sequence with a position line
    that seeks while dragged. */
class SimpleMidiViewer : public juce::Component, public MidiPlayerBaseType, private juce::Timer
{
public:
    explicit SimpleMidiViewer(MidiPlayer* player);
    ~SimpleMidiViewer() override;

    int getPreferredHeight() const override { return 80; }

    void sequenceLoaded(RunaMidiSequence::Ptr) override { rebuildRectangles(); }
    void sequencesCleared() override { rebuildRectangles(); }

    void paint(juce::Graphics& g) override;
    void resized() override { rebuildRectangles(); }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    const juce::RectangleList<float>& getNoteRectangles() const noexcept { return noteRectangles; }

    /** The x of the mouse over the width while dragging, else -1. */
    double getDragPosition() const noexcept { return dragPosition; }

    /** The player's position without its whole part, 0 when it is no number
        or there is no player. */
    static double getNormalisedPosition(MidiPlayer* p);

private:
    void timerCallback() override { repaint(); }
    void rebuildRectangles();
    void setDragPosition(const juce::MouseEvent& e);

    juce::RectangleList<float> noteRectangles;
    double dragPosition = -1.0;
    bool wasPlaying = false;
};

} // namespace runa
