#pragma once

#include "modules/midi/MidiPlayerBaseType.h"
#include "ui/laf/BlackTextButtonLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** Loop length, add, clear and undo controls over a piano roll that also
    shows the notes of the running recording pass. */
class MidiLooper : public juce::Component,
                   public MidiPlayerBaseType,
                   private juce::Timer,
                   private juce::ComboBox::Listener,
                   private juce::Button::Listener
{
public:
    explicit MidiLooper(MidiPlayer* player);
    ~MidiLooper() override;

    int getPreferredHeight() const override { return 92; }

    void sequenceLoaded(RunaMidiSequence::Ptr) override { repaint(); }
    void sequencesCleared() override { repaint(); }

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::ComboBox& getLengthSelector() noexcept { return loopLength; }
    juce::TextButton& getAddButton() noexcept { return addButton; }
    juce::TextButton& getClearButton() noexcept { return clearButton; }
    juce::TextButton& getUndoButton() noexcept { return undoButton; }

    /** The piano-roll area below the top row. */
    juce::Rectangle<float> getRollArea() const;

    /** The recorded notes drawn over the sequence's notes (notesIn() of the roll area). */
    juce::RectangleList<float> getVisibleRecordedNotes(const RunaMidiSequence& seq,
                                                       const juce::RectangleList<float>& notes) const;

private:
    void timerCallback() override;
    void comboBoxChanged(juce::ComboBox* c) override;
    void buttonClicked(juce::Button* b) override;

    static void setLength(RunaMidiSequence& s, int numBarsOf4);

    BlackTextButtonLookAndFeel buttonLaf;
    juce::ComboBox loopLength{"Loop Length"};
    juce::TextButton clearButton{"Clear"}, addButton{"Add"}, undoButton{"Undo"};
    int nextLoopNumber = 1;
};

} // namespace runa
