#pragma once

#include "modules/midi/MidiPlayerBaseType.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** A drop box that loads MIDI files and pool items into the player and drags
    its current track out to other applications as a MIDI file. */
class MidiFileDragAndDropper : public juce::Component,
                               public MidiPlayerBaseType,
                               public juce::FileDragAndDropTarget,
                               public juce::DragAndDropContainer,
                               public juce::DragAndDropTarget
{
public:
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;
        virtual void drawMidiDropper(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
                                     MidiFileDragAndDropper& d);
    };

    explicit MidiFileDragAndDropper(MidiPlayer* player);
    ~MidiFileDragAndDropper() override;

    int getPreferredHeight() const override { return 40; }

    void sequenceLoaded(RunaMidiSequence::Ptr sequence) override;
    void sequencesCleared() override;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;

    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray&, int, int) override { setHover(true); }
    void fileDragExit(const juce::StringArray&) override { setHover(false); }
    void filesDropped(const juce::StringArray& files, int, int) override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails&) override { setHover(true); }
    void itemDragExit(const SourceDetails&) override { setHover(false); }
    void itemDropped(const SourceDetails& details) override;

    /** One name whose extension (from the last dot) contains "mid". */
    static bool isMidiFileName(const juce::String& path);

    juce::String getText() const;
    bool isHovered() const noexcept { return hover; }
    RunaMidiSequence::Ptr getCurrentSequence() const { return currentSequence; }

    /** The current track alone as a MIDI file in the temporary folder, a
        missing file without a sequence. */
    juce::File writeCurrentTrackToTempFile() const;

private:
    void setHover(bool shouldHover);
    void load(const juce::String& path);
    void setSequence(RunaMidiSequence::Ptr s);

    bool hover = false;
    bool externalDrag = false;
    RunaMidiSequence::Ptr currentSequence;
    juce::Identifier currentSequenceName;
    LookAndFeelMethods defaultLaf;
    std::unique_ptr<juce::FileChooser> chooser;
};

} // namespace runa
