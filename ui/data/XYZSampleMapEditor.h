#pragma once

#include "ui/data/MultiChannelAudioBuffer.h"
#include "ui/data/SimpleSampleMapDisplay.h"
#include "ui/laf/WeavenetComboBoxLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** The editor of an audio-file slot that maps samples: the key-by-velocity
    map of the loaded set, and one way to choose what to load. The sample-map
    form offers the loaded sample maps in a list; the SFZ form a drop zone that
    takes one SFZ file (one undo step) or opens a file chooser. Choosing sets
    the buffer's reference text to the provider's wildcard and the choice. */
class XYZSampleMapEditor : public ComplexDataUIBase::EditorBase,
                           public juce::Component,
                           public ComplexDataUIUpdaterBase::EventListener,
                           public juce::ComboBox::Listener
{
public:
    /** The SFZ form's drop zone. */
    class DropTarget : public juce::Component, public juce::FileDragAndDropTarget
    {
    public:
        DropTarget();

        void paint(juce::Graphics& g) override;
        void mouseDown(const juce::MouseEvent& e) override;

        /** One absolute path of an existing ".sfz" file (any case). */
        bool isInterestedInFileDrag(const juce::StringArray& files) override;
        void fileDragEnter(const juce::StringArray& files, int x, int y) override;
        void fileDragExit(const juce::StringArray& files) override;
        void filesDropped(const juce::StringArray& files, int x, int y) override;

        static constexpr const char* text = "Drop SFZ file or right click to open browser";

        bool isOver = false;
    };

    /** wildcard: the provider's "{XYZ::Name}"; loadedMaps: the sample-map
        form's list entries. */
    XYZSampleMapEditor(bool acceptsSfzFiles, const juce::String& wildcard, const juce::StringArray& loadedMaps = {});
    ~XYZSampleMapEditor() override;

    void setComplexDataUIBase(ComplexDataUIBase* newData) override;
    void onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var newValue) override;
    void comboBoxChanged(juce::ComboBox* box) override;

    /** Loads the file as one undo step. */
    void loadSfzFile(const juce::File& file);

    void resized() override;

    bool acceptsSfzFiles() const noexcept { return sfzDrops; }

    SimpleSampleMapDisplay& getDisplay() noexcept { return display; }
    juce::ComboBox& getMapSelector() noexcept { return mapSelector; }
    DropTarget& getDropTarget() noexcept { return dropTarget; }

private:
    /** Shows the buffer's sample map in the list without loading it again. */
    void refreshSelection();

    const bool sfzDrops;
    const juce::String wildcard;
    WeavenetComboBoxLookAndFeel comboLaf;
    SimpleSampleMapDisplay display;
    juce::ComboBox mapSelector;
    DropTarget dropTarget;
    juce::WeakReference<MultiChannelAudioBuffer> buffer;

    JUCE_DECLARE_WEAK_REFERENCEABLE(XYZSampleMapEditor)
    JUCE_DECLARE_NON_COPYABLE(XYZSampleMapEditor)
};

} // namespace runa
