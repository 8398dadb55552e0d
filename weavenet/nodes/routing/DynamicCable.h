#pragma once

#include "core/util/RelaxedAtomic.h"
#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/node/NodeProperty.h"
#include "weavenet/templates/Mothernode.h"

#include <array>
#include <atomic>
#include <vector>

namespace weavenet
{
namespace routing
{
struct base;
}

namespace cable
{

/** The signal a send node hands its receives: a ring of channels x block
    size samples (a frame of up to 16 samples in frame processing), the
    specs of both sides and "Connection", the ids of the connected receives
    joined with ";". Send and receive exchange it without a lock: a receive
    placed after its send in one network hears the same block, else the one
    before. */
struct dynamic
{
    static constexpr int MaxChannels = 16;

    class editor;

    dynamic();
    ~dynamic();

    /** Binds "Connection" to the send node; a stored value connects at the
        send's next prepare. */
    void initialise(NodeBase* n);

    /** Sizes the buffers for the send's specs (grown, never shrunk; zeroed). */
    void prepareSend(const PrepareSpecs& ps);

    void clear() noexcept;
    void write(const ProcessData& d) noexcept;
    void writeFrame(const float* f, int numFrameChannels) noexcept;

    /** Adds gain x the buffer at readPosition (moved on, wrapping). */
    void addTo(ProcessData& d, float gain, int& readPosition) const noexcept;
    void addFrameTo(float* f, int numFrameChannels, float gain) const noexcept;

    /** A block of a network running at block size 1: adds gain x the frame. */
    void addFrameToBlock(ProcessData& d, float gain) const noexcept;

    bool hasBlockBuffer() const noexcept { return !frameMode && blockSize > 0 && numChannels > 0; }

    /** Connects the receives named in "Connection" and lets go of the
        others; each is checked against the send's specs. */
    void connectReceives();

    /** Queues the check of one receive's specs against the send's: error
        3, 7 or 4 is reported on the receive node after the prepare. */
    void checkSpecs(routing::base& receiveObject);

    /** The receives of this cable that still exist go back to their own. */
    void disconnectAll();

    /** Connects a receive (or lets it go) and writes its node's "ID" into
        "Connection" (sorted, unique, no empty entries) with the network's
        undo manager. Runs under the network's write lock, so processing
        skips the block instead of meeting a changing buffer. */
    void connect(routing::base& receiveObject, bool add = true);

    /** "Connection" with id added or removed: split at ";", empty and double
        entries dropped, sorted, joined with ";". */
    static juce::String updateConnectionText(const juce::String& text, const juce::String& id, bool add);

    /** The level the editor shows: the block peak (or the frame value) of
        the first two channels, written by the audio thread. */
    float getDisplayValue(int channel) const noexcept { return displayValues[channel & 1].get(); }

    NodePropertyT<juce::String> connection;
    juce::WeakReference<NodeBase> node;
    PrepareSpecs sendSpecs;
    PrepareSpecs receiveSpecs;
    std::vector<float> blockBuffer;
    std::array<float*, MaxChannels> channels{};
    std::array<float, MaxChannels> frame{};
    int numChannels = 0;
    int blockSize = 0;
    bool frameMode = false;
    int writePosition = 0;
    std::atomic<bool> mismatchPending{false};
    juce::Array<juce::WeakReference<mothernode>> receives;
    std::array<runa::RelaxedAtomic<float>, 2> displayValues{};
};

} // namespace cable

namespace routing
{

/** The part send and receive share: the node they belong to (a receive
    learns it when a send connects). */
struct base : public mothernode
{
    ~base() override;

    juce::WeakReference<NodeBase> owner;
};

/** "routing.send": copies its audio into its cable. */
template <class CableType>
struct send : public base
{
    send();
    ~send() override { cable.disconnectAll(); }

    void initialise(NodeBase* n)
    {
        owner = n;
        cable.initialise(n);
    }

    void prepare(const PrepareSpecs& ps)
    {
        cable.prepareSend(ps);
        cable.connectReceives();
    }

    void reset() noexcept { cable.clear(); }
    void process(ProcessData& d) noexcept { cable.write(d); }

    template <size_t C>
    void processFrame(std::array<float, C>& f) noexcept
    {
        cable.writeFrame(f.data(), static_cast<int>(C));
    }

    CableType cable;
};

/** "routing.receive": adds "Feedback" times the connected send's signal to
    its own; unconnected it reads its own empty cable and changes nothing. */
template <class CableType>
struct receive : public base
{
    static const char* getDescription() { return "A signal target for a send node with adjustable feedback"; }

    receive();

    void prepare(const PrepareSpecs& ps)
    {
        cable.receiveSpecs = ps;
        readPosition = 0;

        if (source != &cable)
        {
            source->receiveSpecs = ps;
            source->checkSpecs(*this);
        }
    }

    void process(ProcessData& d) noexcept
    {
        if (source->hasBlockBuffer())
            source->addTo(d, feedback.load(std::memory_order_relaxed), readPosition);
        else if (source->frameMode && source != &cable)
            source->addFrameToBlock(d, feedback.load(std::memory_order_relaxed));
    }

    template <size_t C>
    void processFrame(std::array<float, C>& f) noexcept
    {
        if (source != &cable)
            source->addFrameTo(f.data(), static_cast<int>(C), feedback.load(std::memory_order_relaxed));
    }

    template <int P>
    void setParameter(double v) noexcept
    {
        static_assert(P == 0, "receive has one parameter");
        feedback.store(static_cast<float>(juce::jlimit(0.0, 1.0, std::isnan(v) ? 0.0 : v)), std::memory_order_relaxed);
    }

    void createParameters(ParameterDescriptionList& list)
    {
        ParameterDescription p("Feedback");
        p.index = 0;
        p.setCallback(this, StaticCallbacks::setParameter<receive, 0>);
        list.add(p);
    }

    CableType cable;
    CableType* source = &cable;
    std::atomic<float> feedback{0.0f};
    int readPosition = 0;
};

extern template struct send<cable::dynamic>;
extern template struct receive<cable::dynamic>;

} // namespace routing
} // namespace weavenet
