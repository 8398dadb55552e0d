/*
 * Hosts plain C++ structs inside opaque nodes and records what the host does to them. A factory
 * callback creates the node with fillTemplate<T>, which constructs the T in the node's own memory,
 * points the function table at T's methods and hands over T's parameters. Calls on the node then
 * arrive in the struct, where TemplateBase counts them and the derived templates add gain,
 * modulation, a cable or data slots. TemplateTest registers the factory before a test body runs
 * and gives tests typed access to the struct.
 */
#pragma once

// Small node templates hosted through opaque nodes, in the family "tpl":
// an audio gain, a modulation source, a cable with a parameter holder and
// a node with several outputs.

#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "ui/data/SliderPackData.h"
#include "ui/data/Table.h"
#include "weavenet/hosting/ExternalDataHolder.h"
#include "weavenet/node/DynamicData.h"
#include "weavenet/node/InterpretedNode.h"

#include <map>
#include <new>

namespace weavenet
{
namespace test
{

/** Fills an opaque node with a T: every table entry, parameters from
    T::createParameters. */
template <class T>
void fillTemplate(OpaqueNode* n)
{
    // The space must be allocated before the object is constructed in it, and the object must
    // exist before its parameters are listed, because their callbacks keep pointers into it.
    n->allocateObjectSpace(static_cast<std::int32_t>(sizeof(T)));
    auto* obj = new (n->getObjectPtr()) T();

    // Every entry casts the untyped pointer back to T, so the call picks T's own method where T
    // hides one of TemplateBase. That is why those methods need not be virtual.
    n->destructFunc = [](void* o) { static_cast<T*>(o)->~T(); };
    n->prepareFunc = [](void* o, PrepareSpecs* ps) { static_cast<T*>(o)->prepare(*ps); };
    n->resetFunc = [](void* o) { static_cast<T*>(o)->reset(); };
    n->processFunc = [](void* o, ProcessData& d) { static_cast<T*>(o)->process(d); };
    // Both frame sizes end in the same method, which is told the channel count: 1 here, 2 for the
    // stereo entry.
    n->monoFrameFunc = [](void* o, OpaqueNode::MonoFrame& f) { static_cast<T*>(o)->frame(f.data(), 1); };
    n->stereoFrameFunc = [](void* o, OpaqueNode::StereoFrame& f) { static_cast<T*>(o)->frame(f.data(), 2); };
    n->eventFunc = [](void* o, runa::RunaEvent& e) { static_cast<T*>(o)->handleEvent(e); };
    n->initFunc = [](void* o, NodeBase* host) { static_cast<T*>(o)->initialise(host); };
    n->modFunc = [](void* o, double& v) -> std::int32_t { return static_cast<T*>(o)->handleModulation(v); };
    n->externalDataFunc = [](void* o, const kolt::ExternalData& d, std::int32_t i)
    { static_cast<T*>(o)->setExternalData(d, i); };
    // These flags are the same for every template. One without its own handleModulation returns 0
    // from the base version, so its modulation output never reports a new value.
    n->processesEvents = true;
    n->hasModOutput = true;
    n->numChannels = -1;
    n->description = T::getDescription();

    // Copies the number of slots per data type. Templates that own their slots keep the zeros of
    // TemplateBase; DeclaredDataTemplate brings its own counts.
    for (int t = 0; t < OpaqueNode::NumDataTypes; ++t)
        n->numDataObjects[t] = T::DataCounts[t];

    ParameterDescriptionList list;
    obj->createParameters(list);
    n->fillParameterList(list);
}

/** What every test template counts. */
struct TemplateBase
{
    void prepare(PrepareSpecs ps)
    {
        // Counted before the rate is checked, so a prepare that throws is counted too.
        ++numPrepares;

        if (ps.sampleRate == FailingSampleRate)
            Error::throwError(Error::SampleRateMismatch, 44100, static_cast<int>(ps.sampleRate));
    }

    void reset() { ++numResets; }
    void process(ProcessData&) { ++numBlocks; }
    void frame(float*, int) { ++numFrames; }
    void handleEvent(runa::RunaEvent&) { ++numEvents; }
    void initialise(NodeBase* host) { initialisedWith = host; }
    std::int32_t handleModulation(double&) { return 0; }
    void createParameters(ParameterDescriptionList&) {}

    /** Records the object a slot of that kind and index was given. */
    void setExternalData(const kolt::ExternalData& d, int index)
    {
        // Packs type and index into one key: type 1 with index 1 gives 101. Keys stay distinct as
        // long as an index is below 100. A later call for the same slot replaces the earlier
        // object.
        received[static_cast<int>(d.dataType) * 100 + index] = d.obj;
        ++numDataCalls;
    }

    runa::ComplexDataUIBase* getReceived(kolt::ExternalData::DataType t, int index) const
    {
        auto it = received.find(static_cast<int>(t) * 100 + index);
        // Null means either that the slot was never given anything or that it was last given a
        // null object; numDataCalls helps to tell the two apart.
        return it != received.end() ? it->second : nullptr;
    }

    // A whole number, so it is held exactly: the comparison in prepare is exact, and the cast to
    // int for the error loses nothing.
    static constexpr double FailingSampleRate = 12345.0;
    // All zero by default. A derived template declares a member of the same name to hide it, and
    // fillTemplate reads T::DataCounts.
    static constexpr int DataCounts[OpaqueNode::NumDataTypes] = {};

    // Plain pointers that do not keep the objects alive; compare them while their owner still
    // exists.
    std::map<int, runa::ComplexDataUIBase*> received;

    int numPrepares = 0, numResets = 0, numBlocks = 0, numFrames = 0, numEvents = 0, numDataCalls = 0;
    NodeBase* initialisedWith = nullptr;
};

/** Multiplies by "Gain" (0 to 2, default 1); "Frequency" only stores. */
struct GainTemplate : public TemplateBase
{
    static juce::String getDescription() { return "a test gain"; }

    void process(ProcessData& d)
    {
        // The base version has to be called by hand to keep the block count, since this method
        // hides it. The same goes for frame below.
        TemplateBase::process(d);

        for (int c = 0; c < d.numChannels; ++c)
            juce::FloatVectorOperations::multiply(d.data[c], static_cast<float>(gain), d.numSamples);
    }

    void frame(float* f, int numChannels)
    {
        TemplateBase::frame(f, numChannels);

        for (int c = 0; c < numChannels; ++c)
            f[c] *= static_cast<float>(gain);
    }

    void createParameters(ParameterDescriptionList& list)
    {
        ParameterDescription g("Gain", runa::ParameterRange(0.0, 2.0));
        g.index = 0;
        g.defaultValue = 1.0f;
        // Hands over the member's address, so the callback writes the gain without knowing the
        // template. The template must not move while the parameter exists.
        g.setCallback(&gain, [](void* o, double v) { *static_cast<double*>(o) = v; });
        list.add(g);

        ParameterDescription f("Frequency", runa::ParameterRange(20.0, 20000.0));
        f.index = 1;
        f.defaultValue = 1000.0f;
        f.setCallback(&frequency, [](void* o, double v) { *static_cast<double*>(o) = v; });
        list.add(f);
    }

    double gain = 1.0;
    // Starts below the parameter's range of 20 to 20000. Only the callback writes it, so any value
    // other than 0 shows that the parameter has been sent.
    double frequency = 0.0;
};

/** Reports "next" as a new modulation value once after each block when
    "pending" is set. */
struct ModTemplate : public TemplateBase
{
    static juce::String getDescription() { return "a test modulation source"; }

    std::int32_t handleModulation(double& v)
    {
        if (!pending)
            return 0;

        // Cleared before reporting, so each setting of the flag yields one new value. While it is
        // false, v is left untouched and 0 tells the caller that there is nothing to send.
        pending = false;
        v = next;
        return 1;
    }

    bool pending = false;
    double next = 0.0;
};

/** Sends its "Value" parameter through its output holder. */
struct CableTemplate : public TemplateBase
{
    static juce::String getDescription() { return "a test cable"; }

    void createParameters(ParameterDescriptionList& list)
    {
        ParameterDescription p("Value", runa::ParameterRange(0.0, 1.0));
        p.index = 0;
        // Setting the parameter calls the holder on the spot, which passes the value on to
        // whatever is connected there.
        p.setCallback(this, [](void* o, double v) { static_cast<CableTemplate*>(o)->holder->call(v); });
        list.add(p);
    }

    // Gives the cable node the holder inside the opaque object. It returns a plain pointer; the
    // template keeps its own reference.
    static parameter::dynamic_base_holder* getHolder(void* o) { return static_cast<CableTemplate*>(o)->holder.get(); }

    parameter::dynamic_base_holder::Ptr holder{new parameter::dynamic_base_holder()};
};

/** A template that owns data slots and records what they are given. */
struct SlotOwningTemplate : public TemplateBase, public data::base
{
    // Both bases have a method of this name, so without this one a call on a derived template
    // would be ambiguous. The slots take the data first, then the call is recorded.
    void setExternalData(const kolt::ExternalData& d, int index) override
    {
        data::base::setExternalData(d, index);
        TemplateBase::setExternalData(d, index);
    }
};

/** Owns one table and two slider-pack slots. */
struct DataTemplate : public SlotOwningTemplate
{
    static juce::String getDescription() { return "a node with data slots"; }

    void initialise(NodeBase* host)
    {
        // Hides the base version, so that one is called here to keep initialisedWith set. Each
        // slot then gets the host node as well.
        TemplateBase::initialise(host);
        table.initialise(host);
        pack0.initialise(host);
        pack1.initialise(host);
    }

    // Slots are bound to this object by an index that counts per data type, so the table and the
    // first pack both use 0.
    data::dynamic::table table{*this, 0};
    data::dynamic::sliderpack pack0{*this, 0};
    data::dynamic::sliderpack pack1{*this, 1};
};

/** Owns one audio-file slot. */
struct AudioTemplate : public SlotOwningTemplate
{
    static juce::String getDescription() { return "a node with an audio file"; }

    void initialise(NodeBase* host)
    {
        TemplateBase::initialise(host);
        audio.initialise(host);
    }

    data::dynamic::audiofile audio{*this, 0};
};

/** Declares one table and two slider packs for a library holder to supply. */
struct DeclaredDataTemplate : public TemplateBase
{
    static juce::String getDescription() { return "a node that declares data"; }
    static constexpr int DataCounts[OpaqueNode::NumDataTypes] = {1, 2, 0, 0, 0};
};

/** Registers the templates as "tpl.gain", "tpl.mod", "tpl.cable", "tpl.data",
    "tpl.audio" and "tpl.declared" (with a library data holder). */
class TemplateFactory : public NodeFactory
{
public:
    explicit TemplateFactory(DspNetwork* n) : NodeFactory(n)
    {
        registerMonoNode("gain", [](DspNetwork* net, juce::ValueTree d)
                         { return InterpretedNode::create(net, d, fillTemplate<GainTemplate>); });
        registerMonoNode("mod", [](DspNetwork* net, juce::ValueTree d)
                         { return InterpretedModNode::create(net, d, fillTemplate<ModTemplate>); });
        registerMonoNode(
            "cable", [](DspNetwork* net, juce::ValueTree d)
            { return InterpretedCableNode::create(net, d, fillTemplate<CableTemplate>, CableTemplate::getHolder); });
        registerMonoNode("data", [](DspNetwork* net, juce::ValueTree d)
                         { return InterpretedNode::create(net, d, fillTemplate<DataTemplate>); });
        registerMonoNode("audio", [](DspNetwork* net, juce::ValueTree d)
                         { return InterpretedNode::create(net, d, fillTemplate<AudioTemplate>); });
        registerMonoNode("declared",
                         [](DspNetwork* net, juce::ValueTree d)
                         {
                             auto* n = InterpretedNode::create(net, d, fillTemplate<DeclaredDataTemplate>);
                             // The declared slots need a holder to supply their data, so it is
                             // created before the node is returned to the network.
                             dynamic_cast<InterpretedNode*>(n)->createDataHolder();
                             return n;
                         });
    }

    juce::Identifier getId() const override { return "tpl"; }
};

/** The network fixture with the family "tpl" registered as well. */
/** A network holder that shares two tables and three slider packs. */
class SharingHolder : public TestHolder, public kolt::ExternalDataHolderWithForcedUpdate
{
public:
    SharingHolder()
    {
        for (int i = 0; i < 2; ++i)
            tables.add(new runa::SampleLookupTable());

        for (int i = 0; i < 3; ++i)
            packs.add(new runa::SliderPackData());
    }

    int getNumDataObjects(kolt::ExternalData::DataType t) const override
    {
        // Data types that are not shared report 0, in line with the null pointers their getters
        // return.
        return t == kolt::ExternalData::DataType::Table        ? tables.size()
               : t == kolt::ExternalData::DataType::SliderPack ? packs.size()
                                                               : 0;
    }

    // An index out of range gives null, because the array checks its bounds.
    runa::Table* getTable(int i) override { return tables[i].get(); }
    runa::SliderPackData* getSliderPack(int i) override { return packs[i].get(); }
    runa::MultiChannelAudioBuffer* getAudioFile(int) override { return nullptr; }
    runa::FilterDataObject* getFilterData(int) override { return nullptr; }
    runa::SimpleRingBuffer* getDisplayBuffer(int) override { return nullptr; }
    bool removeDataObject(kolt::ExternalData::DataType, int) override { return true; }

    juce::ReferenceCountedArray<runa::SampleLookupTable> tables;
    juce::ReferenceCountedArray<runa::SliderPackData> packs;
};

// Makes the "tpl" nodes available to a test. The family is registered in the constructor, before a
// derived fixture or a test body can create a network.
class TemplateTest : public NetworkTest
{
protected:
    TemplateTest()
    {
        NodeFactory::addAdditionalFactory("tpl", [](DspNetwork* n) { return new TemplateFactory(n); });
    }

    ~TemplateTest() override
    {
        // Lets go of the network holder while the family is still registered, and only then
        // removes the factory.
        holder = nullptr;
        NodeFactory::removeAdditionalFactory("tpl");
    }

    template <class T>
    static T& object(NodeBase* n)
    {
        // T is not checked: it must be the template that the node was filled with. The node must
        // be an interpreted one, as the cast otherwise gives null and is dereferenced.
        return *static_cast<T*>(dynamic_cast<InterpretedNodeBase*>(n)->getOpaqueNode().getObjectPtr());
    }
};

} // namespace test
} // namespace weavenet
