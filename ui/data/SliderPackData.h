#pragma once

#include "core/data/ComplexDataUIBase.h"
#include "core/threads/SafeChangeBroadcaster.h"
#include "modules/dsp/VariantBuffer.h"

#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

/** An ordered array of float values with a range, a step size and a default
    value, shared by DSP code, editors and scripts.

    Values are written in place under the read side of the data lock, so the
    audio thread never waits; only a change of the value buffer itself (a new
    size, a restored state) takes the write side, and it is always followed
    by a content event so that holders of the raw value pointer re-point.
    The buffer handed to scripts is the pack's own buffer, not a copy.
*/
class SliderPackData : public SafeChangeBroadcaster, public ComplexDataUIBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SliderPackData>;

    /** An undoable change of one value or of the whole array. */
    class SliderPackAction : public juce::UndoableAction
    {
    public:
        /** A single-value change. */
        SliderPackAction(SliderPackData* data, int index, float oldValue, float newValue, juce::NotificationType n);

        /** A whole-array change; the old values are copied from the pack now. */
        SliderPackAction(SliderPackData* data, const juce::Array<float>& newValues, juce::NotificationType n);

        bool perform() override;
        bool undo() override;

    private:
        juce::WeakReference<SliderPackData> pack;
        int index = -1;
        float oldValue = 0.0f;
        float newValue = 0.0f;
        juce::NotificationType notification;
        bool isWholeArray = false;
        juce::Array<float> oldValues;
        juce::Array<float> newValues;
    };

    /** Index events become valueChanged(), content events numSlidersChanged()
        and display values displayedIndexChanged(). */
    class Listener : public ComplexDataUIUpdaterBase::EventListener
    {
    public:
        void onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var v) override;

        virtual void valueChanged(SliderPackData* d, int index) = 0;
        virtual void numSlidersChanged(SliderPackData* d) {}
        virtual void displayedIndexChanged(SliderPackData* d, int index) {}

    private:
        friend class SliderPackData;
        juce::WeakReference<SliderPackData> connectedPack;
    };

    SliderPackData(juce::UndoManager* undoManager = nullptr, PooledUIUpdater* updater = nullptr);
    ~SliderPackData() override;

    /** Restores the values from the text state; false (nothing changed) for a
        text that is broken or holds no complete value. */
    bool fromBase64String(const juce::String& b64) override { return fromBase64(b64); }
    juce::String toBase64String() const override { return toBase64(); }

    int getNumSliders() const;

    /** Keeps the existing values; counts of 0 or less and the current count
        change nothing. */
    void setNumSliders(int numSliders);

    /** The value, or the default value outside 0 .. count-1. */
    float getValue(int index) const;

    /** Sanitised write in place; always sends an index event. */
    void setValue(int index, float value, juce::NotificationType n = juce::sendNotification, bool useUndo = false);

    /** Copies (and sanitises in place) as many values as both hold. */
    void setFromFloatArray(juce::Array<float>& values, juce::NotificationType n = juce::sendNotification,
                           bool useUndo = false);

    /** A script array becomes a new value buffer; a script buffer is used as
        the value buffer itself. Other values change nothing. */
    void assignValues(const juce::var& value, bool notify);

    void appendValuesTo(juce::Array<float>& target) const;

    /** The current value storage. Re-read it after every content event. */
    float* getDataArray() const noexcept;

    /** The value buffer object itself, shared with scripts. It stays the
        same through value writes and restores of the same count; another
        count installs another buffer and sends a content event. */
    juce::var getDataBuffer() const;

    void setRange(double minValue, double maxValue, double step);
    juce::Range<double> getRange() const noexcept { return range; }
    double getStepSize() const noexcept { return stepSize; }

    void setDefaultValue(float v) noexcept { defaultValue = v; }
    float getDefaultValue() const noexcept { return defaultValue; }

    /** Stores the index and posts it as display value. */
    void setDisplayedIndex(int index);
    int getDisplayedIndex() const noexcept { return displayedIndex; }

    void setFlashActive(bool shouldBeActive) noexcept { flashActive = shouldBeActive; }
    bool isFlashActive() const noexcept { return flashActive; }
    void setShowValueOverlay(bool shouldShow) noexcept { showValueOverlay = shouldShow; }
    bool isValueOverlayShown() const noexcept { return showValueOverlay; }

    void sendValueChangeMessage(int index, juce::NotificationType n);

    /** A length above 0 fixes the value storage to a block of that many
        floats, so the buffer object handed out never changes; 0 or less
        returns to an owned buffer holding the current values. */
    void setUsePreallocatedLength(int length);

    juce::String toBase64() const;

    /** An empty text is ignored (true while the pack has values). A state of
        the current count is written into the value buffer in place. */
    bool fromBase64(const juce::String& b64);

    void addListener(Listener* l);
    void removeListener(Listener* l);

    /** The text state of a script array of numbers. */
    static juce::String base64FromValueArray(const juce::var& valueArray);

    /** The numbers of a text state; an empty array for an empty or broken text. */
    static juce::var valueArrayFromBase64(const juce::String& b64);

private:
    static bool decodeValues(const juce::String& b64, juce::MemoryBlock& mb);

    void swapBuffer(juce::VariantBuffer::Ptr newBuffer, bool notify);

    bool flashActive = true;
    bool showValueOverlay = true;
    juce::VariantBuffer::Ptr dataBuffer;
    juce::SpinLock bufferPointerLock;
    int displayedIndex = -1;
    juce::Range<double> range{0.0, 1.0};
    juce::HeapBlock<float> preallocatedData;
    int preallocatedLength = 0;
    double stepSize = 0.01;
    float defaultValue = 1.0f;

    JUCE_DECLARE_WEAK_REFERENCEABLE(SliderPackData)
    JUCE_DECLARE_NON_COPYABLE(SliderPackData)
};

} // namespace runa
