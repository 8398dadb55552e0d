#pragma once

#include "modules/core/Chain.h"
#include "modules/data/LookupTableProcessor.h"

#include <atomic>

namespace runa
{

class GlobalModulatorContainer;
class Modulator;

/** The connection of a modulator that reads the values a source modulator
    computes inside a GlobalModulatorContainer, with a table and an inversion
    option. The four global modulator types derive from their base modulator
    and from this, in that order.

    The connection text is the container id and the source id joined by ":".
    Connections change on the message or script thread under the audio lock,
    so an evaluation on the audio thread always meets a complete pair. A
    source that its container's chain removes is dropped when the chain
    announces the removal, before the chain takes the audio lock to take it
    out and deletes it: the audio thread never meets a source being deleted.
    A container being deleted lets go of its readers under the audio lock.
*/
class GlobalModulator : public LookupTableProcessor, public Chain::Handler::Listener
{
public:
    enum Parameters
    {
        UseTable = 0,
        Inverted,
        numParameters
    };

    enum ModulatorType
    {
        VoiceStart = 0,
        TimeVariant,
        StaticTimeVariant,
        Envelope
    };

    /** self is the modulator this is a part of (constructed already). Watches
        the chains of the containers of the tree. */
    GlobalModulator(MainController* mc, Modulator* self);

    /** Unwatches the containers and disconnects. */
    ~GlobalModulator() override;

    /** Connects to the named container and source; true when both exist. An
        empty text changes nothing and returns true. */
    bool connectToGlobalModulator(const juce::String& text);

    void disconnect();

    /** The container is being deleted: its values are not read any more.
        Called by the container under the audio lock. */
    void containerDeleted(GlobalModulatorContainer* c) noexcept;

    /** Connects with a restored text that could not be resolved yet. */
    void retryPendingConnection();

    /** The retry for every global modulator below root, once a whole tree
        is built or restored. */
    static void retryPendingConnections(Processor* root);

    GlobalModulatorContainer* getConnectedContainer() const;
    Modulator* getSourceModulator() const;

    /** "container id:source id", empty when either is null. */
    static juce::String getConnectionText(const Processor* container, const Processor* source);

    /** The text of the current connection. */
    juce::String getConnectionText() const;

    const juce::String& getPendingConnection() const noexcept { return pendingConnection; }

    void linkedDataChanged(DataType t, int index) override;

    virtual ModulatorType getModulatorType() const = 0;

    void handlerChanged(EventType t, Processor* p) override;

    bool isUsingTable() const noexcept { return useTable; }
    bool isInverted() const noexcept { return inverted; }

protected:
    /** 1.0 or 0.0 for the two options, -1.0 for other indexes. */
    float getGlobalAttribute(int index) const;

    /** "UseTable" turns on for any value but 0 unless strictThreshold, then
        above 0.5 like "Inverted". */
    void setGlobalAttribute(int index, float value, bool strictThreshold);

    void saveGlobalState(juce::ValueTree& v) const;
    void loadGlobalState(const juce::ValueTree& v);

    /** The value through the table (when used) and the inversion (when
        set). */
    float applyTableAndInversion(float value);

    /** Writes the table's values of the source samples into destination and
        posts the first as display position. */
    void applyTable(const float* source, float* destination, int numSamples) const;

    /** The source block into destination: through the table when used, else
        copied (and inverted when set and invertCopy), or the neutral value
        without a source. Returns the first value written. */
    float writeSourceBlock(const float* source, float* destination, int numSamples, float neutral,
                           bool invertCopy) const;

    SampleLookupTable* table = nullptr;
    bool useTable = false;
    bool inverted = false;

private:
    Modulator* const self;
    juce::String pendingConnection;
    juce::WeakReference<Processor> connectedContainer;
    juce::WeakReference<Processor> sourceModulator;

    // what the audio thread reads first: null once the source is announced
    // as removed, so its weak reference is not read while it is deleted
    std::atomic<GlobalModulatorContainer*> liveContainer{nullptr};
    std::atomic<Modulator*> liveSource{nullptr};

    /** Under the audio lock: the new container (or none) to read from. */
    void setLiveContainer(GlobalModulatorContainer* c);

    juce::Array<juce::WeakReference<Processor>> watchedContainers;

    JUCE_DECLARE_NON_COPYABLE(GlobalModulator)
};

} // namespace runa
