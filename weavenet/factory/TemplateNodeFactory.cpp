/*
 * Builds ready-made sub-networks by writing child trees below the tree a creator receives and then
 * letting the network build the result. Each creator turns that tree into a container, adds nodes
 * by index, connects and styles them, and ends with create(). Connections and property edits
 * depend on parameters and slots that the network writes, so those Builder methods flush the nodes
 * concerned before they look anything up. The constructor at the end registers the creators, some
 * of them once per band or switch count.
 */
#include "weavenet/factory/TemplateNodeFactory.h"

#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"

#include <cmath>

namespace weavenet
{

using Builder = TemplateNodeFactory::Builder;

// Collects the ids of used and unused nodes alike, so that new names can avoid both. A ValueTree
// is a shared handle, so everything written below index 0 lands in the caller's tree.
TemplateNodeFactory::Builder::Builder(DspNetwork* n, juce::ValueTree templateTree) : network(n)
{
    if (n != nullptr)
    {
        usedIds = n->getListOfUsedNodeIds();
        usedIds.addArray(n->getListOfUnusedNodeIds());
    }

    nodes.add(templateTree);
}

TemplateNodeFactory::Builder::~Builder()
{
    nodes.clear();
    usedIds.clear();
    network = nullptr;
}

// Returns the index by which later calls refer to the node. The final id can differ from the
// requested one, so read it from the tree. An index of -1 appends, which makes the order of calls
// the order of the children.
int TemplateNodeFactory::Builder::addNode(int parent, const juce::String& path, const juce::String& id, int index)
{
    const auto newId = network != nullptr ? network->getNonExistentId(id, usedIds) : id;
    // Recorded here because the network has not built this node yet and the next addNode() has to
    // see its id.
    usedIds.addIfNotAlreadyThere(newId);

    juce::ValueTree t(PropertyIds::Node);
    t.setProperty(PropertyIds::ID, newId, nullptr);
    t.setProperty(PropertyIds::FactoryPath, path, nullptr);

    if (auto p = getTree(parent); p.isValid())
        p.getOrCreateChildWithName(PropertyIds::Nodes, nullptr).addChild(t, index, nullptr);

    nodes.add(t);
    return nodes.size() - 1;
}

// Appends the parameter, so on a container without parameters the first call creates slot 0 and
// the second slot 1. connect() needs the slot to exist, so this has to be called before it.
void TemplateNodeFactory::Builder::addParameter(int node, const juce::String& name, const runa::ParameterRange& range)
{
    auto t = getTree(node);

    if (!t.isValid())
        return;

    t.setProperty(PropertyIds::ShowParameters, true, nullptr);

    juce::ValueTree p(PropertyIds::Parameter);
    runa::ParameterRange::storeToValueTree(p, range, nullptr);
    p.setProperty(PropertyIds::ID, name, nullptr);
    t.getOrCreateChildWithName(PropertyIds::Parameters, nullptr).addChild(p, -1, nullptr);
}

// Adds a connection from an output of the source to a parameter of the target, or to its bypass
// state when the index is -1. A source without the requested kind or slot gets no connection and
// reports nothing.
void TemplateNodeFactory::Builder::connect(int source, const juce::Identifier& kind, int slot, int target,
                                           int targetParameterIndex)
{
    // Both ends are filled first: the source may get its output slots from the network, and the
    // target its parameter list.
    flush(source);
    flush(target);

    auto s = getTree(source);
    auto t = getTree(target);

    if (!s.isValid() || !t.isValid())
        return;

    auto c = s.getChildWithName(kind);

    // Modulation targets are taken as a whole and ignore the slot. Other kinds choose a child by
    // it: slot 1 of SwitchTargets is the second switch output.
    if (kind != PropertyIds::ModulationTargets)
        c = c.getChild(slot);

    if (!c.isValid())
        return;

    juce::ValueTree con(PropertyIds::Connection);
    con.setProperty(PropertyIds::NodeId, t[PropertyIds::ID], nullptr);

    // Bypassing is addressed by a fixed id and has no entry in the parameter list, so nothing is
    // marked as automated.
    if (targetParameterIndex == -1)
        con.setProperty(PropertyIds::ParameterId, PropertyIds::Bypassed.toString(), nullptr);
    else
    {
        auto p = t.getChildWithName(PropertyIds::Parameters).getChild(targetParameterIndex);
        // The index serves only for the lookup; the connection itself stores the parameter's id.
        con.setProperty(PropertyIds::ParameterId, p[PropertyIds::ID], nullptr);

        if (p.isValid())
            p.setProperty(PropertyIds::Automated, true, nullptr);
    }

    c.getOrCreateChildWithName(PropertyIds::Connections, nullptr).addChild(con, -1, nullptr);
}

// Joins the final ids of the targets with semicolons, such as "a;b", in the "Connection" property.
// The ids come from the trees because addNode() may have changed the requested names.
void TemplateNodeFactory::Builder::setConnectionTargets(int node, const List& targets)
{
    juce::StringArray ids;

    for (auto i : targets)
        ids.add(getTree(i)[PropertyIds::ID].toString());

    setNodeProperty({node}, {{"Connection", ids.joinIntoString(";")}});
}

void TemplateNodeFactory::Builder::setNodeColour(const List& list, juce::Colour c)
{
    // Stored as 64 bits because an opaque colour exceeds a signed 32-bit integer: white is
    // 4294967295.
    setNodeTreeProperty(list, PropertyIds::NodeColour, static_cast<juce::int64>(c.getARGB()));
}

void TemplateNodeFactory::Builder::setNodeTreeProperty(const List& list, const juce::Identifier& id,
                                                       const juce::var& value)
{
    for (auto i : list)
        if (auto t = getTree(i); t.isValid())
            t.setProperty(id, value, nullptr);
}

void TemplateNodeFactory::Builder::setNodeProperty(const List& list, const juce::NamedValueSet& values)
{
    for (auto i : list)
    {
        // Flushing first puts the default properties in place, so the loop below overwrites an
        // existing entry instead of adding a second one with the same id.
        flush(i);
        auto t = getTree(i);

        if (!t.isValid())
            continue;

        auto props = t.getOrCreateChildWithName(PropertyIds::Properties, nullptr);

        for (const auto& nv : values)
        {
            auto p = props.getChildWithProperty(PropertyIds::ID, nv.name.toString());

            if (!p.isValid())
            {
                p = juce::ValueTree(PropertyIds::Property);
                p.setProperty(PropertyIds::ID, nv.name.toString(), nullptr);
                props.addChild(p, -1, nullptr);
            }

            p.setProperty(PropertyIds::Value, nv.value, nullptr);
        }
    }
}

// Finds parameters by name and skips names the node does not have. Containers are not flushed, so
// their parameters must have been added with addParameter() before.
void TemplateNodeFactory::Builder::setParameterValues(const List& list, const juce::StringArray& names,
                                                      const juce::Array<double>& values)
{
    for (auto i : list)
    {
        flush(i);
        auto params = getTree(i).getChildWithName(PropertyIds::Parameters);

        // Names without a value set their parameter to 0.
        for (int k = 0; k < names.size(); ++k)
            if (auto p = params.getChildWithProperty(PropertyIds::ID, names[k]); p.isValid())
                p.setProperty(PropertyIds::Value, k < values.size() ? values[k] : 0.0, nullptr);
    }
}

// Points every slot of the given type to the same index; a node without slots of that type stays
// unchanged.
void TemplateNodeFactory::Builder::setComplexDataIndex(const List& list, kolt::ExternalData::DataType type, int index)
{
    const auto typeName = kolt::ExternalData::getDataTypeName(type, true);

    for (auto i : list)
    {
        flush(i);
        auto slots = getTree(i).getChildWithName(PropertyIds::ComplexData).getChildWithName(typeName);

        for (auto s : slots)
            s.setProperty(PropertyIds::Index, index, nullptr);
    }
}

void TemplateNodeFactory::Builder::setComment(const List& list, const juce::String& text)
{
    setNodeTreeProperty(list, PropertyIds::Comment, text);
}

void TemplateNodeFactory::Builder::setFolded(const List& list)
{
    setNodeTreeProperty(list, PropertyIds::Folded, true);
}

void TemplateNodeFactory::Builder::flush(int node)
{
    auto t = getTree(node);

    // Containers are left out, so their parameters come from addParameter() alone.
    if (!t.isValid() || network == nullptr || t[PropertyIds::FactoryPath].toString().startsWith("container"))
        return;

    if (network->getNodeForValueTree(t, false) != nullptr)
        return;

    // Building the node writes its default parameters, properties and data.
    if (auto* n = network->createFromValueTree(network->isPolyphonic(), t, false))
        network->deleteIfUnused(n->getId());
}

// Call this last: it builds the whole structure from index 0, and edits made through the builder
// are meant to be in the tree by then. Gives null without a network.
NodeBase* TemplateNodeFactory::Builder::create()
{
    if (network == nullptr)
        return nullptr;

    return network->createFromValueTree(network->isPolyphonic(), getTree(0), true);
}

//==============================================================================

juce::Colour TemplateNodeFactory::getRandomColour()
{
    return juce::Colour(juce::Random::getSystemRandom().nextFloat(), 0.33f, 0.6f, 1.0f);
}

namespace
{

Builder makeBuilder(DspNetwork* n, juce::ValueTree d, const char* rootPath)
{
    // Replaces the template path in the caller's own tree. If it stayed, create() would ask the
    // network for the template again instead of a container.
    d.setProperty(PropertyIds::FactoryPath, rootPath, nullptr);
    return Builder(n, d);
}

// The root chain holds the decoder, the splitter and the encoder in this order. The splitter has
// one chain for mid and one for side, each with its own gain.
NodeBase* createMidSide(DspNetwork* n, juce::ValueTree d)
{
    auto b = makeBuilder(n, d, "container.chain");
    b.addNode(0, "routing.ms_decode", "decoder");
    const auto splitter = b.addNode(0, "container.multi", "ms_splitter");
    const auto mid = b.addNode(splitter, "container.chain", "mid_chain");
    b.addNode(mid, "math.mul", "mid_gain");
    const auto side = b.addNode(splitter, "container.chain", "side_chain");
    b.addNode(side, "math.mul", "side_gain");
    b.addNode(0, "routing.ms_encode", "encoder");
    return b.create();
}

// One parameter moves the mixer, whose two switch outputs set the gains of the dry and the wet
// path. The placeholder comes before the wet gain, so processing put in its place is scaled by the
// mix as well.
NodeBase* createDryWet(DspNetwork* n, juce::ValueTree d)
{
    auto b = makeBuilder(n, d, "container.split");
    const auto dry = b.addNode(0, "container.chain", "dry_path");
    const auto mixer = b.addNode(dry, "control.xfader", "dry_wet_mixer");
    const auto dryGain = b.addNode(dry, "core.gain", "dry_gain");
    const auto wet = b.addNode(0, "container.chain", "wet_path");
    const auto dummy = b.addNode(wet, "math.mul", "dummy");
    b.setComment({dummy}, "Add the wet DSP processing here...");
    b.setNodeColour({dummy}, TemplateNodeFactory::getWhite());
    const auto wetGain = b.addNode(wet, "core.gain", "wet_gain");

    b.addParameter(0, "DryWet", {0.0, 1.0, 0.0, 1.0});
    // The chain of control is DryWet to the mixer's first parameter, then switch output 0 to the
    // dry gain and output 1 to the wet gain.
    b.connect(0, PropertyIds::Parameters, 0, mixer, 0);
    b.connect(mixer, PropertyIds::SwitchTargets, 0, dryGain, 0);
    b.connect(mixer, PropertyIds::SwitchTargets, 1, wetGain, 0);

    b.setNodeColour({0, mixer, dryGain, wetGain}, TemplateNodeFactory::getRandomColour());
    b.setFolded({mixer, dryGain, wetGain});
    return b.create();
}

// The loop is closed by name: the send after the delay lists the receive before it as its target,
// so the delayed signal returns to the delay's input.
NodeBase* createFeedbackDelay(DspNetwork* n, juce::ValueTree d)
{
    auto b = makeBuilder(n, d, "container.fix32_block");
    const auto out = b.addNode(0, "routing.receive", "fb_out");
    b.addNode(0, "core.fix_delay", "delay");
    const auto in = b.addNode(0, "routing.send", "fb_in");
    b.setConnectionTargets(in, {out});
    b.setParameterValues({out}, {"Feedback"}, {0.4});
    return b.create();
}

// The signal chain is turned into modulation and measured by the peak node, which drives the
// bipolar node, which in turn drives the pma node. The root's Value and Intensity feed the last
// two.
NodeBase* createBipolarMod(DspNetwork* n, juce::ValueTree d)
{
    auto b = makeBuilder(n, d, "container.modchain");
    const auto signal = b.addNode(0, "container.chain", "mod_signal");
    b.setComment({signal}, "Create a signal between 0...1 here");
    const auto dummy = b.addNode(signal, "core.ramp", "dummy");
    b.setParameterValues({dummy}, {"PeriodTime"}, {1000.0});
    b.setNodeColour({dummy}, TemplateNodeFactory::getWhite());

    const auto sig2mod = b.addNode(0, "math.sig2mod", "sig2mod");
    const auto peak = b.addNode(0, "core.peak", "peak");
    const auto bipolar = b.addNode(0, "control.bipolar", "bipolar");
    const auto pma = b.addNode(0, "control.pma", "pma");
    b.setComment({pma}, "Connect this to the target knob");

    b.connect(peak, PropertyIds::ModulationTargets, 0, bipolar, 0);
    // The modulation goes to the third parameter of pma, since the first one is taken by Value
    // below.
    b.connect(bipolar, PropertyIds::ModulationTargets, 0, pma, 2);
    b.addParameter(0, "Value", {0.0, 1.0, 0.0, 1.0});
    b.connect(0, PropertyIds::Parameters, 0, pma, 0);
    b.addParameter(0, "Intensity", {0.0, 1.0, 0.0, 1.0});
    b.connect(0, PropertyIds::Parameters, 1, bipolar, 1);

    b.setFolded({dummy, sig2mod, peak, bipolar});
    return b.create();
}

// Gives every band its own chain with one filter per crossover, so n bands have n - 1 frequency
// parameters and n * (n - 1) filters. All bands share the root's crossover parameters.
NodeBase* createFreqSplit(DspNetwork* n, juce::ValueTree d, int numBands)
{
    auto b = makeBuilder(n, d, "container.split");

    // Puts 1000 Hz at the middle of the range.
    const auto skew = std::log(0.5) / std::log((1000.0 - 20.0) / (20000.0 - 20.0));
    // The skew comes to about 0.23: 1000 Hz lies at 980 / 19980, or 0.049, of the span, and 0.049
    // to the power of 0.23 is 0.5.
    const runa::ParameterRange range(20.0, 20000.0, 0.0, skew);

    juce::StringArray names;
    juce::Array<double> values;

    // The start values are spread over the skewed range. With three bands, the two crossovers sit
    // at 1/4 and 2/4, the second one being 1000 Hz.
    for (int k = 1; k < numBands; ++k)
    {
        names.add("Band " + juce::String(k));
        values.add(range.convertFrom0to1(static_cast<double>(k) / (numBands + 1), false));
        b.addParameter(0, names[k - 1], range);
    }

    b.setParameterValues({0}, names, values);

    for (int band = 1; band <= numBands; ++band)
    {
        const auto chain = b.addNode(0, "container.chain", "band" + juce::String(band));
        Builder::List crossovers;

        // A band is low-passed at its upper crossover, high-passed at its lower one and all-passed
        // at the others, which keeps the phase of the bands aligned when they are summed. With
        // three bands, the types are 0, 2 for band 1, then 1, 0 for band 2 and 2, 1 for band 3.
        for (int k = 1; k < numBands; ++k)
        {
            const auto lr = b.addNode(chain, "jdsp.jlinkwitzriley", "lr" + juce::String(band) + "_" + juce::String(k));
            crossovers.add(lr);

            // 0 is "LP", 1 "HP", 2 "AP".
            const double type = k == band ? 0.0 : k == band - 1 ? 1.0 : 2.0;
            b.setParameterValues({lr}, {"Type"}, {type});
            b.connect(0, PropertyIds::Parameters, k - 1, lr, 0);
        }

        const auto dummy = b.addNode(chain, "math.mul", "dummy" + juce::String(band));
        b.setNodeColour({dummy}, TemplateNodeFactory::getWhite());
        b.setNodeColour(crossovers, TemplateNodeFactory::getRandomColour());
        b.setFolded(crossovers);
    }

    return b.create();
}

// A stepped parameter selects one of several soft-bypass containers: the switcher has one output
// per container, connected to its bypass state. With three switches the parameter takes the values
// 0, 1 and 2.
NodeBase* createSoftBypassSwitch(DspNetwork* n, juce::ValueTree d, int numSwitches)
{
    auto b = makeBuilder(n, d, "container.chain");
    const auto switcher = b.addNode(0, "control.xfader", "switcher");
    const auto container = b.addNode(0, "container.chain", "sb_container");

    b.addParameter(0, "Switch", {0.0, static_cast<double>(numSwitches - 1), 1.0, 1.0});
    b.connect(0, PropertyIds::Parameters, 0, switcher, 0);

    // The outputs must exist before the loop below, because connect() drops a connection whose
    // slot is missing. Outputs that the network has already written are kept and only the
    // remainder is added.
    auto targets = b.getTree(switcher).getOrCreateChildWithName(PropertyIds::SwitchTargets, nullptr);

    while (targets.getNumChildren() < numSwitches)
        targets.addChild(juce::ValueTree(PropertyIds::SwitchTarget), -1, nullptr);

    b.setNodeProperty({switcher}, {{"NumParameters", numSwitches}, {"Mode", "Switch"}});
    b.flush(switcher);
    b.setNodeProperty({container}, {{"IsVertical", false}});

    Builder::List coloured{switcher, container};

    for (int i = 1; i <= numSwitches; ++i)
    {
        const auto sb = b.addNode(container, "container.soft_bypass", "sb" + juce::String(i));
        const auto dummy = b.addNode(sb, "math.mul", "dummy");
        b.setNodeColour({dummy}, TemplateNodeFactory::getWhite());
        // The -1 selects the bypass state instead of a parameter.
        b.connect(switcher, PropertyIds::SwitchTargets, i - 1, sb, -1);
        coloured.add(sb);
    }

    b.setNodeColour(coloured, TemplateNodeFactory::getRandomColour());
    return b.create();
}

} // namespace

// These names are registered as monophonic only. A polyphonic request still finds them, since
// createNode() falls through to this list, and the builder then takes the polyphony from the
// network. The loops capture the count by value, so each name keeps its own.
TemplateNodeFactory::TemplateNodeFactory(DspNetwork* n) : NodeFactory(n)
{
    registerMonoNode("mid_side", createMidSide);
    registerMonoNode("dry_wet", createDryWet);
    registerMonoNode("feedback_delay", createFeedbackDelay);
    registerMonoNode("bipolar_mod", createBipolarMod);

    for (int i = 2; i <= 5; ++i)
        registerMonoNode("freq_split" + juce::String(i),
                         [i](DspNetwork* net, juce::ValueTree d) { return createFreqSplit(net, d, i); });

    for (int i = 2; i <= 8; ++i)
        registerMonoNode("softbypass_switch" + juce::String(i),
                         [i](DspNetwork* net, juce::ValueTree d) { return createSoftBypassSwitch(net, d, i); });
}

} // namespace weavenet
