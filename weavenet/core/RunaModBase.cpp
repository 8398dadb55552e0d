/*
 * Feeds modulation values from the hosting processor tree into a network, with one read position
 * and one output per voice. An initialise() call stores the node and looks up the source, then
 * prepare() sets the source's block length and its rate relative to the network. After that,
 * step() advances the current voice's position for the samples processed, asks the derived class
 * for the value there and flags the output when it differs. Initialise has to come before prepare,
 * which uses the source found there and reports an error if there is none.
 */
#include "weavenet/core/RunaModBase.h"

#include "frontend/MainController.h"
#include "modules/core/ProcessorIterator.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/modulators/VoiceStartModulator.h"
#include "modules/synth/GlobalModulatorContainer.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/modules/JavascriptSynthesiser.h"
#include "ui/data/ModPlotter.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/templates/DeferredBusCalls.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/NodePropertyRegistry.h"

#include <cmath>

namespace weavenet
{
namespace core
{

runa_mod_base::~runa_mod_base() = default;

void runa_mod_base::prepare(PrepareSpecs ps)
{
    display_buffer_base::prepare(ps);
    outputs.prepare(ps);
    uptimes.prepare(ps);

    for (auto& u : uptimes)
        u = 0.0;
}

void runa_mod_base::handleRunaEvent(runa::RunaEvent& e)
{
    // The timestamp counts network samples while positions count source samples, hence the
    // scaling: a stamp of 128 at a delta of 0.5 starts the voice at 64.
    if (e.isNoteOn())
        uptimes.get() = static_cast<double>(e.getTimeStamp()) * uptimeDelta.load(std::memory_order_relaxed);
}

void runa_mod_base::initialise(NodeBase* n)
{
    // Stored first, since getHostProcessor() reaches the network through this reference.
    node = n;

    // the node owns this object: a notice only reaches it while the node lives
    if (n != nullptr)
        if (auto* p = getHostProcessor())
            if (auto* mc = p->getMainController())
                mc->getBlocksizeBroadcaster().addListener(*n, [this](NodeBase&, int size) { blockSizeChanged(size); });
}

// Sizes of 0 or below are ignored, so the last length stays in force.
void runa_mod_base::blockSizeChanged(int newBlockSize) noexcept
{
    // the rate stays: reading goes on over the new block length
    if (newBlockSize > 0)
        uptimeLength.store(static_cast<double>(newBlockSize), std::memory_order_relaxed);
}

// Does nothing when the node is gone or has no root network, so a message raised before
// initialise() is dropped.
void runa_mod_base::reportError(const juce::String& message)
{
    if (auto* n = node.get())
        if (auto* network = n->getRootNetwork())
            network->getErrorHandler().addError(n, Error(Error::ContextError, 0, 0), message);
}

void runa_mod_base::setSourceRate(double sourceRate, int sourceBlockSize, double networkRate) noexcept
{
    // Without a positive network rate there is no usable quotient, so both values keep their last
    // state. A 22050 Hz source in a 44100 Hz network gives a delta of 0.5.
    if (networkRate > 0.0)
    {
        uptimeLength.store(static_cast<double>(sourceBlockSize), std::memory_order_relaxed);
        uptimeDelta.store(sourceRate / networkRate, std::memory_order_relaxed);
    }
}

runa::Processor* runa_mod_base::getHostProcessor() const
{
    if (auto* n = node.get())
        if (auto* network = n->getRootNetwork())
            return network->getProcessor();

    return nullptr;
}

void runa_mod_base::step(int numSamples) noexcept
{
    auto& u = uptimes.get();
    const bool firstVoice = uptimes.getVoiceIndex() <= 0;

    const auto length = uptimeLength.load(std::memory_order_relaxed);
    const auto delta = uptimeDelta.load(std::memory_order_relaxed);
    // The position moves before the read and wraps at the block length: 448 + 128 * 1.0 over a
    // length of 512 gives 64. A block as long as the source's wraps from 0 back to 0. A length of
    // 0 pins the position to 0 and keeps fmod away from a zero divisor.
    u = length > 0.0 ? std::fmod(u + numSamples * delta, length) : 0.0;
    const auto v = getModulationValue(static_cast<int>(std::round(u)));
    auto& o = outputs.get();

    // Compared as float because the stored value is one; a double that float cannot hold exactly
    // would otherwise count as a change each time. The flag stays set until handleModulation()
    // collects it.
    if (static_cast<float>(v) != o.value)
        o = {true, static_cast<float>(v)};

    // Voices above index 0 stay out of the display buffer, so it shows one continuous signal
    // instead of several interleaved ones.
    if (firstVoice)
        updateBuffer(v, numSamples);
}

//==============================================================================
extra_mod::extra_mod()
{
    NodePropertyRegistry::addNodeId("extra_mod", "UncompileableNode");
}

void extra_mod::createParameters(ParameterDescriptionList& list)
{
    // The callback gets back the pointer passed here as void*, so its cast has to name the same
    // type as this.
    NodeParameters::addNamed(list, "Index", {"Extra 1", "Extra 2"}, 0.0, this,
                             [](void* o, double v) { static_cast<extra_mod*>(o)->setIndex(v); });
}

// Rounds to the nearest choice: 0.4 selects Extra 1 and 0.6 selects Extra 2. A value that rounds
// to anything else keeps the current chain.
void extra_mod::setIndex(double v)
{
    const auto i = juce::roundToInt(v);

    if (i == 0 || i == 1)
        chainIndex = i == 0 ? runa::JavascriptSynthesiser::Extra1Chain : runa::JavascriptSynthesiser::Extra2Chain;
}

void extra_mod::initialise(NodeBase* n)
{
    runa_mod_base::initialise(n);
    // Any other kind of host leaves this null, which prepare() reports and getModulationValue()
    // answers with 0.
    synth = dynamic_cast<runa::JavascriptSynthesiser*>(getHostProcessor());
}

void extra_mod::prepare(PrepareSpecs ps)
{
    runa_mod_base::prepare(ps);

    // The rate is set here rather than in initialise() because it needs the network's sample rate
    // from the specs.
    if (auto* s = synth.get())
        setSourceRate(s->getSampleRate(), s->getBlockSize(), ps.sampleRate);
    else
        reportError("the extra_mod node must only be used in a weavenet synthesiser");
}

double extra_mod::getModulationValue(int sampleIndex) const
{
    // The static cast relies on initialise() having stored only a pointer that passed the dynamic
    // cast to this type.
    if (auto* s = static_cast<runa::JavascriptSynthesiser*>(synth.get()))
        return s->getModulationValueForNode(chainIndex, sampleIndex);

    return 0.0;
}

//==============================================================================
pitch_mod::pitch_mod()
{
    NodePropertyRegistry::addNodeId("pitch_mod", "UncompileableNode");
}

void pitch_mod::initialise(NodeBase* n)
{
    runa_mod_base::initialise(n);
    auto* p = getHostProcessor();
    auto* s = dynamic_cast<runa::ModulatorSynth*>(p);

    // A host that is not a sound generator itself may sit inside one, so its parent gets a try. If
    // that fails too, the source stays null.
    if (s == nullptr && p != nullptr)
        s = dynamic_cast<runa::ModulatorSynth*>(p->getParentProcessor(false));

    synth = s;
}

void pitch_mod::prepare(PrepareSpecs ps)
{
    runa_mod_base::prepare(ps);
    auto* s = synth.get();

    // A container passes the cast in initialise() as well, so it needs its own test before the
    // rate is taken.
    if (s == nullptr)
        reportError("the pitch_mod node must only be used in a sound generator with a pitch chain");
    else if (dynamic_cast<runa::ModulatorSynthChain*>(s) != nullptr)
        reportError("the pitch_mod node cannot be used in a container");
    else
    {
        setSourceRate(s->getSampleRate(), s->getBlockSize(), ps.sampleRate);
        // The end is exclusive: a block size of 512 admits the indices 0 to 511, and a size of 0
        // admits none.
        validRange = {0, juce::jmax(0, s->getBlockSize())};
    }
}

double pitch_mod::getModulationValue(int sampleIndex) const
{
    auto* s = static_cast<runa::ModulatorSynth*>(synth.get());

    if (s == nullptr)
        return 0.0;

    // Keeps the read inside the source's block. The -1 that reset() passes falls outside, and so
    // ends at the constant pitch value, as does a missing buffer.
    if (validRange.contains(sampleIndex))
        if (const auto* values = s->getVoicePitchValues())
            return static_cast<double>(values[sampleIndex]);

    return static_cast<double>(s->getConstantPitchValue());
}

void pitch_mod::registerPropertyObject(runa::SimpleRingBuffer::Ptr b)
{
    runa_mod_base::registerPropertyObject(b);

    if (b == nullptr)
        return;

    // the plotter's property object is made now so that it takes the transform;
    // under a host's open write scope that waits until the scope ends, as resizes do
    const auto install = [b]
    {
        // The refresh has to precede the cast below, which looks at the property object the buffer
        // holds afterwards. The captured pointer is a copy, so a deferred call still has its
        // buffer.
        b->refreshPropertyObject();

        // The cached pair starts consistent, as a ratio of 1 maps to (0 + 1) * 0.5 = 0.5. A ratio
        // of 2 gives 1, and 0.5 gives 0. Ratios of 0 or below skip the logarithm and show as 0.
        if (auto* plotter = dynamic_cast<runa::ModPlotter::ModPlotterPropertyObject*>(b->getPropertyObject().get()))
            plotter->transformFunction = [lastIn = 1.0f, lastOut = 0.5f](float* data, int numSamples) mutable
            {
                for (int i = 0; i < numSamples; ++i)
                {
                    // computed again only where the ratio changes
                    if (data[i] != lastIn)
                    {
                        lastIn = data[i];
                        lastOut = lastIn > 0.0f ? (std::log2(lastIn) + 1.0f) * 0.5f : 0.0f;
                    }

                    data[i] = lastOut;
                }
            };
    };

    if (data::DeferredBusCalls::isOpen())
        data::DeferredBusCalls::defer(install);
    else
        install();
}

//==============================================================================
global_mod::global_mod()
{
    NodePropertyRegistry::addNodeId("global_mod", "UncompileableNode");
}

void global_mod::createParameters(ParameterDescriptionList& list)
{
    NodeParameters::add(list, "Index", {0.0, 16.0, 1.0}, NodeParameters::linear(), 0.0, this,
                        [](void* o, double v) { static_cast<global_mod*>(o)->setIndex(v); });
}

// Needs the container from initialise(). An index past the chain's children, such as 5 with three
// children, or a child that is no modulator keeps the previous choice.
void global_mod::setIndex(double v)
{
    if (auto* c = static_cast<runa::GlobalModulatorContainer*>(container.get()))
    {
        auto* chain = c->getGlobalModulatorChain();
        const auto i = juce::roundToInt(v);

        if (chain != nullptr && i >= 0 && i < chain->getNumChildren())
            if (auto* m = dynamic_cast<runa::Modulator*>(chain->getChild(i)))
                modulator = m;
    }

    // Worked out once per index change so that reading a value needs no dynamic cast. With no
    // modulator the cast yields null and the flag is false.
    isVoiceStart = dynamic_cast<runa::VoiceStartModulator*>(modulator.get()) != nullptr;
}

void global_mod::initialise(NodeBase* n)
{
    runa_mod_base::initialise(n);

    if (auto* p = getHostProcessor())
        if (auto* mc = p->getMainController())
        {
            // Takes the first container the iterator hands out; further ones are not considered.
            runa::ProcessorIterator<runa::GlobalModulatorContainer> it(mc->getMainSynthChain(), false);
            container = it.getNextProcessor();
        }
}

void global_mod::prepare(PrepareSpecs ps)
{
    runa_mod_base::prepare(ps);
    noteNumbers.prepare(ps);

    if (auto* c = container.get())
    {
        setSourceRate(c->getSampleRate(), c->getBlockSize(), ps.sampleRate);
        validRange = {0, juce::jmax(0, c->getBlockSize())};
    }
    else
        reportError("You need a global modulator container in your signal path");
}

void global_mod::handleRunaEvent(runa::RunaEvent& e)
{
    runa_mod_base::handleRunaEvent(e);

    // Kept per voice for voice-start modulators, whose value is looked up by note. Note 60 with a
    // transpose of 12 is stored as 72.
    if (e.isNoteOn())
        noteNumbers.get() = e.getNoteNumber() + e.getTransposeAmount();
}

double global_mod::getModulationValue(int sampleIndex) const
{
    auto* c = static_cast<const runa::GlobalModulatorContainer*>(container.get());
    auto* m = modulator.get();

    if (c == nullptr || m == nullptr)
        return 0.0;

    if (isVoiceStart)
    {
        // The const_cast only serves to call get() from a const method; the stored note is not
        // modified.
        const auto note = const_cast<PolyData<int, NumVoices>&>(noteNumbers).get();
        return static_cast<double>(c->getConstantVoiceValue(m, note));
    }

    // The pointer already stands at the requested sample, so it is dereferenced without an index.
    // The -1 from reset() is raised to 0 here.
    if (const auto* values = c->getModulationValues(m, juce::jmax(0, sampleIndex)))
        return static_cast<double>(*values);

    return 0.0;
}

} // namespace core
} // namespace weavenet
