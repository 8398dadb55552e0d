#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "core/valuetree/ChildListener.h"
#include "core/valuetree/PropertyListener.h"
#include "core/valuetree/RecursivePropertyListener.h"
#include "core/valuetree/RecursiveTypedChildListener.h"
#include "weavenet/containers/NodeContainer.h"
#include "weavenet/wrappers/CloneBase.h"

#include <atomic>
#include <vector>

namespace weavenet
{

namespace wrap
{

/** Tells nodes inside clones how many clones run. */
class clone_manager
{
public:
    class Listener
    {
    public:
        virtual ~Listener();
        virtual void numClonesChanged(int numActiveClones) = 0;

        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    virtual ~clone_manager();

    /** Keeps one entry per listener and tells it the active count at every call. */
    virtual void addListener(Listener* l);
    virtual int getTotalNumClones() const = 0;

    int getNumActiveClones() const noexcept { return activeClones.load(std::memory_order_relaxed); }

protected:
    void sendNumClones();

    // read by the audio thread at the start of each call
    std::atomic<int> activeClones{1};
    juce::Array<juce::WeakReference<Listener>> listeners;
};

} // namespace wrap

/** "container.clone": identical sub-graphs, run one after another
    ("Serial"), side by side on silence ("Parallel") or on copies of the
    input ("Copy"). Edits of one clone are repeated in all others. */
class CloneNode : public SerialNode, public wrap::clone_manager
{
public:
    using Mode = wrap::clone_base::Mode;

    CloneNode(DspNetwork* n, juce::ValueTree d);
    ~CloneNode() override;

    /** Attaches the sync listeners and creates the first clone when there is none. */
    void initCloneListeners();

    bool hasFixedParameters() const override { return true; }
    ParameterDescriptionList createInternalParameterList() override;

    void prepare(PrepareSpecs specs) override;
    void process(ProcessData& d) override;
    void processFrame(FrameData&) override {}
    void handleRunaEvent(runa::RunaEvent& e) override;
    bool isProcessingRunaEvent() const override { return true; }
    void reset() override;
    juce::Colour getContainerColour() const override { return juce::Colour(0xFF949494); }
    juce::String getNodeDescription() const override { return "An array of equal nodes with dynamic resizing"; }

    int getTotalNumClones() const override { return getNodeList().size(); }

    void setNumClones(double v);
    void setSplitSignal(double v);
    Mode getMode() const noexcept { return clones.getMode(); }

    bool isCloneDisplayed(int index) const;

    /** The tree at the same place as t in every clone but the one holding
        it, in clone order; empty when t lies outside the clones. */
    juce::Array<juce::ValueTree> getTreesInOtherClones(const juce::ValueTree& t) const;

    /** The tree at the same place as t in every clone, its own included, in
        clone order; empty when t lies outside the clones. */
    juce::Array<juce::ValueTree> getTreesInEveryClone(const juce::ValueTree& t) const;

    /** The number of active clones: the live value of the first parameter,
        or its stored "Value" when it has no live parameter. */
    int getCloneCount() const;

    /** Sent with the container after every structure check. */
    runa::LambdaBroadcaster<CloneNode*> cloneBroadcaster;

private:
    class ConnectionSync;

    void syncProperty(juce::ValueTree& t, const juce::Identifier& id);
    void syncConnection(juce::ValueTree& list, juce::ValueTree& connection, int removedIndex);
    void checkStructure(bool wasAdded);
    void updateDisplayedClones();
    void updateMaxClones();

    /** The child indices from the "Nodes" tree down to t; empty when t lies
        outside the clones. */
    juce::Array<int> getPathBelowNodes(juce::ValueTree t) const;
    static juce::ValueTree followPath(juce::ValueTree start, const juce::Array<int>& path, int from);

    wrap::clone_base clones;

    juce::BigInteger displayedClones;
    runa::valuetree::ChildListener cloneListListener;
    runa::valuetree::RecursivePropertyListener valueSyncListener;
    runa::valuetree::RecursiveTypedChildListener structureListener;
    runa::valuetree::RecursivePropertyListener displaySyncListener;
    std::unique_ptr<ConnectionSync> connectionListener;
    runa::valuetree::PropertyListener displayListener;
    runa::valuetree::RecursivePropertyListener dataSyncListener;
    juce::Array<juce::Identifier> idsBeingSynced;
    bool connectionSyncRunning = false;
    bool initialised = false;
};

} // namespace weavenet
