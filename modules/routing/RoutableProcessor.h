#pragma once

#include "core/threads/ReadWriteSpinLock.h"
#include "core/threads/SafeChangeBroadcaster.h"
#include "modules/core/RestorableObject.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>

namespace juce
{
template <typename Type>
class AudioBuffer;
}

namespace runa
{

class Processor;

/** Mix-in of modules that route their internal channels to output channels.

    The owner inherits this next to Processor and reads the connections of its
    matrix while it renders; the matrix tells it when the channel counts or
    the connections change.
*/
class RoutableProcessor
{
public:
    /** Up to 16 source channels, each with one connection and one send
        target, the channel meters of the matrix editor and the
        "RoutingMatrix" state. */
    class MatrixData : public RestorableObject, public SafeChangeBroadcaster
    {
    public:
        static constexpr int NumMaxChannels = 16;

        /** Connection presets of loadPreset(). */
        enum Preset
        {
            AllChannels = 10000,
            FirstStereo = 10001,
            SecondStereo = 10002,
            ThirdStereo = 10003,
            AllChannelsToStereo = 10004
        };

        explicit MatrixData(RoutableProcessor* owner);
        ~MatrixData() override;

        juce::ValueTree saveToValueTree() const override;

        /** Reads only a "RoutingMatrix" tree; unreadable values count as
            missing. */
        void loadFromValueTree(const juce::ValueTree& v) override;

        //======================================================================
        // Connections. Every edit answers whether it changed anything.

        bool addConnection(int source, int destination);
        bool removeConnection(int source, int destination);
        bool toggleConnection(int source, int destination);

        /** Toggles source -> the destination with the same number. */
        bool toggleEnabling(int source);

        bool addSendConnection(int source, int destination);
        bool removeSendConnection(int source, int destination);
        bool toggleSendConnection(int source, int destination);
        bool toggleSendEnabling(int source);

        /** The destination of the source, or -1 when the source is out of
            range or the stored destination is not a destination channel. */
        int getConnectedDestination(int source) const noexcept;

        /** The send destination, with the same filtering. */
        int getSendDestination(int source) const noexcept;

        /** In range and with a connection or a send. */
        bool isSourceConnected(int source) const noexcept;

        /** Sources 0 and 1 to destinations 0 and 1, nothing else, meters 0. */
        void resetToDefault();
        void clearAllConnections();
        void loadPreset(int presetId);

        //======================================================================
        // Channel counts (1..16).

        void setNumSourceChannels(int count, juce::NotificationType n = juce::sendNotification);
        void setNumDestinationChannels(int count, juce::NotificationType n = juce::sendNotification);

        int getNumSourceChannels() const noexcept { return numSourceChannels.load(std::memory_order_relaxed); }

        int getNumDestinationChannels() const noexcept
        {
            return numDestinationChannels.load(std::memory_order_relaxed);
        }

        /** Exactly 2 keeps at most one connected source of each parity; any
            other value keeps every connection independent. */
        void setChannelLimit(int newLimit) noexcept { channelLimit.store(newLimit); }
        int getChannelLimit() const noexcept { return channelLimit.load(); }

        void setAllowResizing(bool shouldAllow) noexcept { resizingAllowed = shouldAllow; }
        bool isResizingAllowed() const noexcept { return resizingAllowed; }

        //======================================================================
        // Meters.

        /** Peak levels of the metered channels of both buffers (the output
            only with includeOutput); nothing while no editor listens. */
        void handleDisplayValues(const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                                 bool includeOutput);

        /** One value per source (or destination) channel, smoothed unless
            attack and release are both 1. */
        void setGainValues(const float* values, bool isSource);

        /** 0 for a channel outside the count. */
        float getGainValue(int channel, bool isSource) const noexcept;

        /** Counts editors in (add) or out of the listed channels' meters and
            empties the list. */
        void setMeterListeners(juce::Array<int>& channels, bool add);

        void setMeterSmoothing(float attack, float release);

        bool areMetersEnabled() const noexcept { return metersEnabled.load(); }

        /** Guards edits and meter updates; re-entrant for its writer. */
        ReadWriteSpinLock& getLock() noexcept { return lock; }

        //======================================================================
        // Names.

        /** The owner's ID, or "Input" when the owner is no module. */
        juce::String getSourceName() const;

        /** "Output" when the owner is no module, the target's ID when one is
            set, else "Runa Output". */
        juce::String getDestinationName() const;

        void setTargetProcessor(Processor* p);

        /** Null means the owner itself. Resets the matrix to default. */
        void setOwnerProcessor(Processor* p);

    private:
        using ChannelArray = std::array<std::atomic<int>, NumMaxChannels>;
        using ValueArray = std::array<std::atomic<float>, NumMaxChannels>;

        Processor* getOwnerProcessor() const noexcept;
        bool ownerIsMasterChain() const noexcept;

        bool isSourceInRange(int source) const noexcept;
        bool isDestinationInRange(int destination, bool allowMasterOutput) const noexcept;

        static int countConnected(const ChannelArray& a, int numSources) noexcept;
        static int filter(const ChannelArray& a, int source, int numSources, int numDestinations) noexcept;

        /** The edit steps without the checks and the recomputation. */
        void connect(ChannelArray& a, int source, int destination) noexcept;
        void disconnect(ChannelArray& a, int source, bool keepStereoPair) noexcept;

        bool addTo(ChannelArray& a, int source, int destination, bool allowMasterOutput);
        bool removeFrom(ChannelArray& a, int source, int destination, bool keepStereoPair);

        void clearArrays() noexcept;
        void setDefaultArrays() noexcept;

        /** Recomputes the owner's stereo channels; with notify it tells the
            owner and sends a change message. Under the write lock. */
        void refreshStereoChannels(bool notify);

        struct Snapshot
        {
            int connections[NumMaxChannels];
            int sends[NumMaxChannels];

            bool operator==(const Snapshot& other) const noexcept;
        };

        Snapshot takeSnapshot() const noexcept;

        std::atomic<int> channelLimit{-1};
        std::atomic<int> numSourceChannels{2};
        std::atomic<int> numDestinationChannels{2};

        std::atomic<bool> metersEnabled{false};
        std::atomic<float> attack{1.0f};
        std::atomic<float> release{0.97f};

        ReadWriteSpinLock lock;

        juce::WeakReference<Processor> targetProcessor;

        RoutableProcessor* const owner;
        Processor* ownerProcessor = nullptr;

        bool resizingAllowed = false;

        std::array<std::atomic<int>, NumMaxChannels> meterListenerCounts;
        ValueArray sourceGainValues;
        ValueArray destinationGainValues;

        ChannelArray connections;
        ChannelArray sends;

        JUCE_DECLARE_NON_COPYABLE(MatrixData)
    };

    RoutableProcessor();
    virtual ~RoutableProcessor();

    virtual void numSourceChannelsChanged() = 0;
    virtual void numDestinationChannelsChanged() = 0;

    /** Called by the matrix under its write lock after every edit. */
    virtual void connectionChanged() {}

    MatrixData& getMatrix() noexcept { return matrix; }
    const MatrixData& getMatrix() const noexcept { return matrix; }

    /** The first and second connected source channel and their destinations,
        -1 when none. Read without locking while rendering. */
    int getLeftSourceChannel() const noexcept { return leftSourceChannel.load(std::memory_order_relaxed); }
    int getRightSourceChannel() const noexcept { return rightSourceChannel.load(std::memory_order_relaxed); }

    int getLeftDestinationChannel() const noexcept { return leftDestinationChannel.load(std::memory_order_relaxed); }

    int getRightDestinationChannel() const noexcept { return rightDestinationChannel.load(std::memory_order_relaxed); }

private:
    // Declared before the matrix, which sets them while it is constructed.
    std::atomic<int> leftSourceChannel{-1};
    std::atomic<int> rightSourceChannel{-1};
    std::atomic<int> leftDestinationChannel{-1};
    std::atomic<int> rightDestinationChannel{-1};

    MatrixData matrix;

    JUCE_DECLARE_NON_COPYABLE(RoutableProcessor)
};

} // namespace runa
