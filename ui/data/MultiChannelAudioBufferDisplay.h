#pragma once

#include "core/data/ComplexDataUIBase.h"
#include "ui/data/AudioDisplayComponent.h"
#include "ui/data/MultiChannelAudioBuffer.h"

namespace runa
{

/** The editor of an audio slot: its waveform with the used range as area, the file name, loop markers and
    a play ruler. A file drop, the file chooser (right or control click) and a double-click clear each load
    as one undo step. */
class MultiChannelAudioBufferDisplay : public AudioDisplayComponent,
                                       public juce::FileDragAndDropTarget,
                                       public juce::DragAndDropTarget,
                                       public ComplexDataUIBase::EditorBase,
                                       public MultiChannelAudioBuffer::Listener,
                                       public AudioDisplayComponent::Listener
{
public:
    struct BufferLookAndFeel : public juce::LookAndFeel_V3, public RunaAudioThumbnail::LookAndFeelMethods
    {
    };

    static constexpr const char* hintText = "Drop audio file or Right click to open browser";

    MultiChannelAudioBufferDisplay();
    ~MultiChannelAudioBufferDisplay() override;

    void setComplexDataUIBase(ComplexDataUIBase* newData) override;
    void setSpecialLookAndFeel(juce::LookAndFeel* l, bool shouldOwn) override;
    void setAudioFile(MultiChannelAudioBuffer* newBuffer);

    void setShowFileName(bool shouldShow);
    void setShowLoop(bool shouldShow);
    bool isShowingLoop() const noexcept { return showLoop; }

    /** True when the loop is not empty, starts before the range ends and
        covers less than the whole range: the loop markers are shown then. */
    static bool isStrictPartOf(juce::Range<int> loop, juce::Range<int> range) noexcept;

    /** An absolute path of an existing file with an extension one of the audio formats reads. */
    static bool isAudioFile(const juce::String& text);

    /** The shown name of a reference: after the last "}" and the last "/" (or "\"). */
    static juce::String getFileNameToShow(const juce::String& reference);

    void updateRanges(SampleArea* areaToSkip) override;
    double getSampleRate() const override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;

    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    void bufferWasLoaded() override;
    void bufferWasModified() override;
    void playbackIndexChanged(int sampleIndex) override;
    void rangeChanged(AudioDisplayComponent* display, int changedArea) override;

    bool loadWithLeftClick = false;

private:
    void loadWithUndo(const juce::String& reference);
    void refreshFromBuffer();
    void repaintAsync();

    juce::WeakReference<MultiChannelAudioBuffer> buffer;
    bool dragOver = false;
    bool showLoop = false;
    bool showFileName = true;
    juce::Path loopIcon;
    float loopStartX = 0.0f, loopEndX = 0.0f;
    juce::Colour bgColour{0xff555555};
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE(MultiChannelAudioBufferDisplay)
    JUCE_DECLARE_NON_COPYABLE(MultiChannelAudioBufferDisplay)
};

/** A row of provider choices ("Single Sample" and one per XYZ provider) above the active provider's editor
    or an audio display. */
class XYZMultiChannelAudioBufferEditor : public ComplexDataUIBase::EditorBase,
                                         public juce::Component,
                                         public juce::Button::Listener
{
public:
    static constexpr int radioGroup = 912451;

    void setComplexDataUIBase(ComplexDataUIBase* newData) override;
    void paint(juce::Graphics&) override {}
    void resized() override;
    void buttonClicked(juce::Button* b) override;

    const juce::OwnedArray<juce::TextButton>& getButtons() const noexcept { return buttons; }
    juce::Component* getInnerEditor() const noexcept { return currentEditor.get(); }

private:
    void rebuildButtons();
    void rebuildEditor();
    void addButton(const juce::Identifier& name, const juce::Identifier& currentId);

    juce::OwnedArray<juce::TextButton> buttons;
    std::unique_ptr<juce::Component> currentEditor;
    juce::WeakReference<MultiChannelAudioBuffer> buffer;
};

} // namespace runa
