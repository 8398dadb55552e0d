#pragma once

#include "core/data/ComplexDataUIUpdaterBase.h"
#include "core/threads/SuspendableTimer.h"
#include "ui/data/RingBufferComponentBase.h"
#include "ui/data/SimpleRingBuffer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace runa
{

class Processor;

/** Draws one table of a module's periodic shape as a line across its width,
    scaled by the normalisation the module hands out with the table. */
class WaveformComponent : public juce::Component, public RingBufferComponentBase
{
public:
    class Panel;

    /** The module side: hands out its tables and refreshes the components
        that show them at most every 30 ms after its data changed. */
    class Broadcaster : public SuspendableTimer::Manager
    {
    public:
        /** Coalesces data events into one refresh per 30 ms tick. */
        class Updater : public SuspendableTimer, public ComplexDataUIUpdaterBase::EventListener
        {
        public:
            explicit Updater(Broadcaster& parent);

            /** Anything but a display-value event marks a refresh pending. */
            void onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var newValue) override;
            void timerCallback() override;

            void setPending() noexcept { pending.store(1); }
            bool isPending() const noexcept { return pending.load() != 0; }

        private:
            std::atomic<int> pending{0};
            Broadcaster& parent;
        };

        /** Makes a ring buffer show the broadcaster's table 0 (128 values). */
        class BroadcasterPropertyObject : public SimpleRingBuffer::PropertyObject
        {
        public:
            explicit BroadcasterPropertyObject(Broadcaster* b);

            bool validateInt(const juce::Identifier& id, int& value) const override;
            void transformReadBuffer(juce::AudioSampleBuffer& b) override;
            juce::Path createPath(juce::Range<int> sampleRange, juce::Range<float> valueRange,
                                  juce::Rectangle<float> targetBounds, double startValue) const override;

        private:
            juce::WeakReference<Broadcaster> broadcaster;
        };

        Broadcaster();
        ~Broadcaster() override;

        void suspendStateChanged(bool shouldBeSuspended) override;

        /** Writes the table's first value, its size and the normalisation. */
        virtual void getWaveformTableValues(int tableIndex, const float*& tableValues, int& numValues,
                                            float& normalise) = 0;

        virtual int getNumTables() const { return 1; }

        void addDisplay(WaveformComponent* c);
        void removeDisplay(WaveformComponent* c);

        /** Hands every table to the components that show it and redraws them. */
        void pushTablesToDisplays();

        void attachToDataObject(ComplexDataUIBase* data, bool attach);

        /** Marks the tables changed; the next 30 ms tick refreshes. */
        void triggerTableUpdate() noexcept { updater.setPending(); }

        Updater& getUpdater() noexcept { return updater; }

        void setValueTransform(std::function<float(float)> f) { valueTransform = std::move(f); }
        float transformValue(float v) const { return valueTransform ? valueTransform(v) : v; }

        void setInterpolationMode(int m) noexcept { interpolationMode = m; }
        int getInterpolationMode() const noexcept { return interpolationMode; }

        int getNumDisplays() const noexcept { return displays.size(); }

    private:
        std::function<float(float)> valueTransform;
        int interpolationMode = 1;
        Updater updater;
        juce::Array<juce::WeakReference<WaveformComponent>> displays;

        JUCE_DECLARE_WEAK_REFERENCEABLE(Broadcaster)
        JUCE_DECLARE_NON_COPYABLE(Broadcaster)
    };

    /** Registers with the module when it is a broadcaster; the first
        resize builds the line. */
    WaveformComponent(Processor* p, int tableIndex = 0);
    ~WaveformComponent() override;

    void setTable(const float* values, int numValues, float normalise);
    void refreshPath();
    void setBypassedState(bool shouldBeBypassed);

    void paint(juce::Graphics& g) override;
    void resized() override { refreshPath(); }

    /** Shows channel 0 of the attached ring buffer's read buffer. */
    void refresh() override;

    int getTableIndex() const noexcept { return tableIndex; }
    const juce::Path& getPath() const noexcept { return path; }
    bool isBypassed() const noexcept { return bypassed; }

    /** 1 sine, 2 triangle, 3 saw, 4 square, 5 noise; empty otherwise. */
    static juce::Path makeBasicWaveformPath(int type);

private:
    friend class Broadcaster;

    bool bypassed = false;
    const int tableIndex;
    juce::Path path;
    juce::WeakReference<Processor> processor;
    const float* tableValues = nullptr;
    int tableLength = 0;
    float normalizeValue = 1.0f;
    juce::WeakReference<Broadcaster> broadcaster;

    JUCE_DECLARE_WEAK_REFERENCEABLE(WaveformComponent)
    JUCE_DECLARE_NON_COPYABLE(WaveformComponent)
};

} // namespace runa
