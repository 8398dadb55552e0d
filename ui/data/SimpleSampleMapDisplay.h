#pragma once

#include "ui/data/MultiChannelAudioBuffer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** The mapped samples of an audio buffer as a small key-by-velocity map: one
    rounded box per item over its key range (left to right) and velocity range
    (bottom to top). A double click unloads the buffer. */
class SimpleSampleMapDisplay : public ComplexDataUIBase::EditorBase,
                               public ComplexDataUIUpdaterBase::EventListener,
                               public juce::Component
{
public:
    SimpleSampleMapDisplay();
    ~SimpleSampleMapDisplay() override;

    void setComplexDataUIBase(ComplexDataUIBase* newData) override;
    void onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var newValue) override;

    void resized() override;
    void paint(juce::Graphics& g) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    /** The box of an item of the buffer; empty outside the list. */
    juce::Rectangle<float> getItemBounds(const MultiChannelAudioBuffer::XYZItem& item) const;

    MultiChannelAudioBuffer* getBuffer() const { return buffer.get(); }
    const juce::Path& getMapPath() const noexcept { return mapPath; }
    juce::Rectangle<float> getArea() const noexcept { return area; }

    /** Builds the map from the buffer's items (message thread). */
    void rebuildMap();

private:
    juce::Rectangle<float> area;
    juce::Path mapPath;
    juce::WeakReference<MultiChannelAudioBuffer> buffer;

    JUCE_DECLARE_WEAK_REFERENCEABLE(SimpleSampleMapDisplay)
    JUCE_DECLARE_NON_COPYABLE(SimpleSampleMapDisplay)
};

} // namespace runa
