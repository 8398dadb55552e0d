#pragma once

#include "core/valuetree/PropertyListener.h"
#include "scripting/objects/ScriptingObject.h"
#include "weavenet/hosting/FrameData.h"
#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/PrepareSpecs.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/node/DynamicBase.h"
#include "weavenet/node/HelpManager.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>

namespace juce
{
class Component;
}

namespace runa
{
class RunaEvent;
}

namespace runtime_target
{
struct connection;
}

namespace weavenet
{

class CloneNode;
class DspNetwork;
class Parameter;

/** The base of every node of a network: the live counterpart of one "Node"
    tree. Identity, bypass state, properties and parameter values live in the
    tree; the node follows it through synchronous listeners and adds the
    run-time state (last prepare settings, parameters, parent and network
    links, editor values). */
class NodeBase : public runa::ConstScriptingObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<NodeBase>;
    using List = juce::ReferenceCountedArray<NodeBase>;
    using Visitor = std::function<bool(NodeBase*)>;

    /** The owning list of nodes: the network, or a temporary holder while
        nodes are built away from the network's own list. */
    class Holder
    {
    public:
        virtual ~Holder();

        Ptr root;
        List nodes;

        JUCE_DECLARE_WEAK_REFERENCEABLE(Holder)
    };

    /** The bypass target a "Bypassed" connection drives: values from 0.5 to
        1.0 enable the node, anything else (NaN included) bypasses it. */
    class DynamicBypassParameter : public parameter::dynamic_base
    {
    public:
        explicit DynamicBypassParameter(NodeBase* n);
        ~DynamicBypassParameter() override;

        void call(double value) override;

        bool bypassed = false;
        juce::WeakReference<NodeBase> node;
        double enabledStart = 0.5;
        double enabledEnd = 1.0;
        juce::String savedBypassSource;
    };

    /** Removes the properties of older node trees from one tree. */
    class LegacyPropertyCleaner
    {
    public:
        LegacyPropertyCleaner(void* owner, juce::ValueTree nodeTree);
    };

    /** Measures a block's processing time while the network profiles. */
    class ScopedProfiler
    {
    public:
        ScopedProfiler(NodeBase& n, int numSamples) noexcept;
        ~ScopedProfiler();

    private:
        NodeBase& node;
        const int numSamples;
        const bool profiling;
        double start = 0.0;
    };

    NodeBase(DspNetwork* network, juce::ValueTree nodeTree);
    ~NodeBase() override;

    juce::Identifier objectTypeId() const override { return "Node"; }

    //==========================================================================
    // The contract of every node type

    virtual void process(ProcessData& data) = 0;
    virtual void prepare(PrepareSpecs specs);
    virtual void processFrame(FrameData& data) = 0;

    /** Calls the function with this node; containers visit their children. */
    virtual bool forEach(const Visitor& f) { return f(this); }

    virtual void processMonoFrame(float& sample);
    virtual void connectToRuntimeTarget(bool add, const runtime_target::connection& c);
    virtual void processStereoFrame(float& left, float& right);
    virtual bool isProcessingRunaEvent() const { return false; }
    virtual void handleRunaEvent(runa::RunaEvent& e);
    virtual void reset() = 0;

    /** A new editor component; the caller owns it. */
    virtual juce::Component* createComponent();

    virtual juce::String getNodeDescription() const { return {}; }
    virtual juce::Rectangle<int> getPositionInCanvas(juce::Point<int> topLeft) const;
    virtual ParameterDescriptionList createInternalParameterList() { return {}; }
    virtual juce::var addModulationConnection(const juce::var& source, Parameter* target);
    virtual void updateProcessStatistics(double milliseconds, int numSamples);
    virtual void setBypassed(bool shouldBeBypassed);
    virtual bool isPolyphonic() const { return false; }
    virtual juce::Rectangle<int> getExtraComponentBounds() const { return {}; }
    virtual int getNumChannelsToDisplay() const { return lastSpecs.numChannels; }

    //==========================================================================
    // Identity and network

    juce::ValueTree getValueTree() const { return v_data; }
    juce::String getId() const;
    DspNetwork* getRootNetwork() const;
    Holder* getParentHolder() const;
    juce::UndoManager* getUndoManager(bool evenWhileUndoing = false) const;
    void checkValid() const;

    /** A node type as its "FactoryPath" names it, with "." read as "::":
        the namespace parts and the final id. */
    struct TypePath
    {
        static TypePath fromFactoryPath(const juce::String& factoryPath);

        /** The parts and the id joined by "::". */
        juce::String toString() const;

        juce::StringArray namespaces;
        juce::String id;
    };

    TypePath getTypePath() const;

    /** The family and the node name of "FactoryPath", joined by "::". */
    juce::String getPath() const;
    /** The node name after the family. */
    juce::String getFactoryName() const;

    juce::String getCachedId() const { return cachedId; }
    void setCachedId(const juce::String& id) { cachedId = id; }

    //==========================================================================
    // Tree position

    NodeBase* getParentNode() const;
    void setParentNode(NodeBase* newParent);

    /** The nearest clone container above the node; null when there is none. */
    CloneNode* findParentCloneNode() const;
    bool isActive(bool recursive) const;
    int getIndexInParent() const;
    bool isBeingReparented() const;
    bool isBeingMoved() const;

    bool reparenting = false;
    bool moving = false;

    //==========================================================================
    // Parameters

    int getNumParameters() const { return parameters.size(); }
    Parameter* getParameterFromIndex(int index) const;
    Parameter* getParameterFromName(const juce::String& name) const;
    void addParameter(Parameter* p);
    void removeParameter(int index);
    void removeParameter(const juce::String& name);
    juce::ValueTree getParameterTree();

    //==========================================================================
    // Node properties ("Property" children of "Properties")

    juce::ValueTree getPropertyTree();
    juce::var getNodeProperty(const juce::Identifier& id);
    void setNodeProperty(const juce::Identifier& id, const juce::var& value);
    bool hasNodeProperty(const juce::Identifier& id) const;
    juce::Value getNodePropertyAsValue(const juce::Identifier& id);
    void setTreeProperty(const juce::Identifier& id, const juce::var& value);
    void setDefaultTreeProperty(const juce::Identifier& id, const juce::var& value);

    //==========================================================================
    // Bypass and connections

    bool isBypassed() const;

    /** Makes (with a source description) or removes (without) the connection
        that drives the bypass state. */
    void connectToBypass(const juce::var& source);

    /** Connects a source description to a target parameter's script object. */
    juce::var connectTo(const juce::var& target, const juce::var& source);

    //==========================================================================
    // Script methods

    /** Writes a node property and a property of the node tree of that id,
        undoable; an id that is neither changes nothing. */
    void set(const juce::String& id, const juce::var& value);

    /** The value of the node property of that id, or undefined. */
    juce::var get(const juce::String& id);

    /** Moves the node into a container (the network's object means its
        root) at index; connections survive the move. An unknown parent
        detaches the node. */
    void setParent(const juce::var& parent, int index);

    /** The parameter's script object by id or index; a container adds a
        missing named parameter (0 to 1, value 1). */
    juce::var getParameter(const juce::var& nameOrIndex);

    /** Writes "Index" of a data slot entry; false when the slot does not exist. */
    bool setComplexDataIndex(const juce::String& dataType, int slot, int index);

    /** The children's script objects, depth first when recursive. */
    juce::var getChildNodes(bool recursive);

    /** The source of the connection that drives the bypass state. */
    juce::String getDynamicBypassSource(bool refresh);

    /** Throws error 1 unless the node sits where MIDI events reach it. */
    static void checkMidiContext(NodeBase* n);

    //==========================================================================
    // Embedded network

    void setEmbeddedNetwork(DspNetwork* n);
    DspNetwork* getEmbeddedNetwork() const;

    //==========================================================================
    // Editor values

    juce::Rectangle<int> getBoundsToDisplay(juce::Rectangle<int> box) const;
    juce::Rectangle<int> getBoundsWithoutHelp(juce::Rectangle<int> box) const;
    bool isVisibleInGraph() const;
    juce::Colour getColour() const;
    juce::String getCpuUsageText() const;
    void setLevelValues(const float* values, int numValues, int row);
    float getLevelValue(int channel, int row) const;
    int getLastSampleCount() const noexcept { return lastSampleCount.load(std::memory_order_relaxed); }
    double getProcessTime() const noexcept { return processTime.load(std::memory_order_relaxed); }

    /** Stores the peak of every channel of the block as input (row 0) or
        output (row 1) level; the editor shows them while the network's
        signal display is on. */
    void storePeakLevels(const ProcessData& d, int row) noexcept;

    /** The size rule of a node shown as a grid of parameter knobs, with an
        optional extra component above them: the rectangle at the top-left
        point, or for a given column count at (-10, -10). */
    static juce::Rectangle<int> getParameterGridBounds(const NodeBase& n, juce::Point<int> topLeft);
    static juce::Rectangle<int> getParameterGridBoundsForColumns(const NodeBase& n, int numColumns);
    static int getParameterGridColumns(int numParameters);
    HelpManager& getHelpManager() { return helpManager; }

    /** The display name: "Name" when not empty, else "ID". */
    juce::String getDisplayName() const;

    /** Width of a text in the editor's font of that height. */
    static float getEditorTextWidth(const juce::String& text, float height = 14.0f);

    /** The graph editor's text font: the framework's global bold typeface
        (runa::getCurrentBoldFont). */
    static juce::Font getEditorFont(float height = 14.0f);

    const PrepareSpecs& getLastSpecs() const noexcept { return lastSpecs; }

    /** The parameters as a list, in tree order. */
    const juce::ReferenceCountedArray<Parameter>& getParameterList() const { return parameters; }

protected:
    juce::ValueTree v_data;
    PrepareSpecs lastSpecs;
    std::atomic<bool> bypassState{false};

    JUCE_DECLARE_WEAK_REFERENCEABLE(NodeBase)

private:
    juce::Rectangle<int> getHelpBox() const;
    bool commentGoesBelow() const;

    // written by the audio thread, read by the editor: relaxed atomics
    std::atomic<float> levelValues[2][16] = {};
    std::atomic<int> lastSampleCount{0};
    juce::String bypassSourceText;
    runa::valuetree::PropertyListener frozenListener;
    runa::valuetree::PropertyListener bypassListener;
    juce::WeakReference<DspNetwork> embeddedNetwork;
    juce::WeakReference<Holder> rootNetwork;
    juce::WeakReference<Holder> creatingHolder;
    DspNetwork* rootNetworkPtr = nullptr;
    std::atomic<double> processTime{0.0};
    juce::String cachedId;
    HelpManager helpManager;
    juce::ReferenceCountedArray<Parameter> parameters;
    juce::WeakReference<NodeBase> parentNode;

    friend class DynamicBypassParameter;
    friend class ScopedProfiler;

    JUCE_DECLARE_NON_COPYABLE(NodeBase)
};

/** Reads a colour-valued property as 32-bit ARGB: an integer is the value, a
    text beginning with "0x" is hexadecimal, other text decimal, anything
    else (doubles and booleans too) 0. */
juce::int64 parseIntFromVar(const juce::var& v);

} // namespace weavenet
