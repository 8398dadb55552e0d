#pragma once

#include "resources/files/PoolReference.h"

#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

class ModulatorSampler;
class ModulatorSamplerSound;

/** The sample map of a sampler: a "samplemap" tree with one "sample" child per
    sound, its reference and the release-start options its sounds share. */
class SampleMap : private juce::ValueTree::Listener
{
public:
    /** How a voice fades into the release part of a sample. */
    struct ReleaseStartOptions : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<ReleaseStartOptions>;

        enum class GainMatchingMode
        {
            None,
            Volume,
            Offset
        };

        static juce::StringArray getGainMatchingModeNames() { return {"None", "Volume", "Offset"}; }

        /** The options of the object's keys; a missing key keeps its default. */
        static Ptr fromJSON(const juce::var& obj);

        /** The keys in order, the gamma clamped to 0.125..4. */
        juce::var toJSON() const;

        int releaseFadeTime = 4096;
        float fadeGamma = 1.0f;
        bool useAscendingZeroCrossing = false;
        GainMatchingMode gainMatchingMode = GainMatchingMode::None;
        float peakSmoothing = 0.96f;
    };

    /** Told of a map's changes on the thread that makes them. */
    class Listener
    {
    public:
        virtual ~Listener() { masterReference.clear(); }

        /** A map was loaded (with its reference) or cleared (empty reference). */
        virtual void onSampleMapChanged(const PoolReference& newMap) = 0;
        virtual void onSamplePropertyChanged(ModulatorSamplerSound* sound, const juce::Identifier& id,
                                             const juce::var& newValue)
        {
            juce::ignoreUnused(sound, id, newValue);
        }
        virtual void onSampleCountChanged() {}
        virtual void onSampleMapCleared() {}

        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    explicit SampleMap(ModulatorSampler& owner);
    ~SampleMap();

    /** Takes the tree as the map and gives the sampler one sound per sample child. */
    void load(const juce::ValueTree& v);

    /** Removes every sound and empties the tree. */
    void clear(bool sendNotification);

    /** Sample maps are not written by this build: false. */
    bool save(const juce::File& target) const;

    const juce::ValueTree& getValueTree() const noexcept { return data; }
    juce::String getId() const;
    bool isEmpty() const { return data.getNumChildren() == 0; }

    void setReference(const PoolReference& r) { reference = r; }
    const PoolReference& getReference() const noexcept { return reference; }

    /** Adding a listener twice keeps one entry; deleted listeners are skipped. */
    void addListener(Listener* l);
    void removeListener(Listener* l);

    ReleaseStartOptions::Ptr getReleaseStartOptions() const { return releaseStart; }
    void setReleaseStartOptions(ReleaseStartOptions::Ptr newOptions);

private:
    /** Calls every live listener under the listener lock. */
    template <typename F>
    void sendToListeners(F&& f);

    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& id) override;
    void valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    ModulatorSampler& sampler;
    juce::ValueTree data{"samplemap"};
    PoolReference reference;
    ReleaseStartOptions::Ptr releaseStart;

    void sendMapChanged();

    juce::CriticalSection listenerLock;
    juce::Array<juce::WeakReference<Listener>> listeners;

    JUCE_DECLARE_NON_COPYABLE(SampleMap)
    JUCE_DECLARE_WEAK_REFERENCEABLE(SampleMap)
};

} // namespace runa
