#pragma once

#include "ui/data/MultiChannelAudioBuffer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** The editor of an audio-file slot that maps samples: each mapped sample as
    a box over its key range (left to right) and velocity range (bottom to
    top), with the map's name. The SFZ form also takes a dropped SFZ file,
    loaded as one undo step. */
class XYZSampleMapEditor : public juce::Component,
                           public ComplexDataUIBase::EditorBase,
                           public MultiChannelAudioBuffer::Listener,
                           public juce::FileDragAndDropTarget
{
public:
    explicit XYZSampleMapEditor(bool acceptsSfzFiles);
    ~XYZSampleMapEditor() override;

    void setComplexDataUIBase(ComplexDataUIBase* newData) override;

    void bufferWasLoaded() override { repaintAsync(); }
    void bufferWasModified() override { repaintAsync(); }

    /** One absolute path of an existing ".sfz" file, in the SFZ form only. */
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    bool acceptsSfzFiles() const noexcept { return sfzDrops; }

    /** The box of a mapped sample in the editor; empty outside the list. */
    juce::Rectangle<float> getItemBounds(int itemIndex) const;

    /** The name drawn in the corner, or the hint when nothing is mapped. */
    juce::String getTextToShow() const;

    void paint(juce::Graphics& g) override;

private:
    void repaintAsync();

    const bool sfzDrops;
    juce::WeakReference<MultiChannelAudioBuffer> buffer;

    JUCE_DECLARE_WEAK_REFERENCEABLE(XYZSampleMapEditor)
    JUCE_DECLARE_NON_COPYABLE(XYZSampleMapEditor)
};

} // namespace runa
