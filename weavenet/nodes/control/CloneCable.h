/*
 * Sends values to the clones of a clone container, one call of callEachClone() per clone.
 * clone_cable computes each value through its logic class, clone_forward repeats one value, and
 * clone_pack scales slider values. A new count arrives from the "NumClones" parameter or, through
 * numClonesChanged(), from the container. Parameter changes, note-ons and slider edits end in the
 * nodes' send loops, which read the settings back from the stored atomics, so a setter stores
 * first and sends second.
 */
#pragma once

#include "core/events/RunaEvent.h"
#include "core/util/RelaxedAtomic.h"
#include "core/util/StoredNumber.h"
#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/containers/CloneNode.h"
#include "weavenet/core/RandomSource.h"
#include "weavenet/node/DynamicBase.h"
#include "weavenet/node/DynamicData.h"
#include "weavenet/nodes/control/ModeSelector.h"
#include "weavenet/nodes/control/PackReader.h"
#include "weavenet/templates/DataBase.h"
#include "weavenet/templates/DeferredBusCalls.h"
#include "weavenet/templates/Mothernode.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/ParameterNodeBase.h"
#include "weavenet/wrappers/Data.h"

#include <cmath>

namespace weavenet
{
namespace duplilogic
{

/** How the clone cable spreads one value over the clones, chosen by
    "Mode"; an unknown text gives 0 to every clone. */
class dynamic
{
public:
    enum Mode
    {
        Spread,
        Scale,
        Harmonics,
        Random,
        Triangle,
        Fixed,
        Nyquist,
        Ducker,
        Toggle
    };

    class editor;

    dynamic();

    static juce::StringArray getModes();

    void initialise(NodeBase* n) { mode.initialise(n); }
    int getMode() const noexcept { return mode.getMode(); }

    /** The value of clone i of n for input x and gamma g; r is the uniform
        random number the "Random" mode uses. */
    static double getValue(int modeIndex, int i, int n, double x, double g, double r) noexcept;

    /** Whether a note-on sets the value from its frequency. */
    static bool usesNoteFrequency(int modeIndex) noexcept
    {
        return modeIndex == Harmonics || modeIndex == Fixed || modeIndex == Nyquist;
    }

    control::ModeSelector mode;
};

} // namespace duplilogic

namespace control
{

/** The count handling the three clone controllers share: "NumClones" and
    the clone container's count, truncated and clamped to 1..128 (NaN
    ignored); an unchanged count sends nothing. The output joins the count
    listeners of the clone container its target lies in. */
struct clone_count_base : public wrap::clone_manager::Listener
{
    static constexpr int MaxClones = 128;

    /** The count from a parameter value; -1 for NaN. */
    static int toCount(double v) noexcept
    {
        // Clamping in double first keeps huge inputs out of the int cast: 3.9 gives 3, 0 gives 1,
        // 500 gives 128. The -1 lies outside this range, so a test for n < 1 can tell NaN apart.
        return std::isnan(v) ? -1 : static_cast<int>(juce::jlimit(1.0, static_cast<double>(MaxClones), v));
    }

    void follow(parameter::clone_holder& h)
    {
        // The callback captures this, so each node's destructor sets it back to null before the
        // listener base is destroyed.
        h.onCloneContainer = [this](wrap::clone_manager& m) { m.addListener(this); };
    }

    // 0 means no count yet: the first count, 1 included, is a change and gets sent. clone_pack
    // starts at 1 instead.
    runa::RelaxedAtomic<int> numClones{0};
};

/** "control.clone_cable": a value per clone from "Value", "Gamma" and the
    clone index by the mode; note-ons set the value in the frequency modes
    and draw again in "Random". */
template <class ParameterType, class LogicType>
struct clone_cable : public pimpl::no_processing,
                     public pimpl::parameter_node_base<ParameterType>,
                     public mothernode,
                     public clone_count_base,
                     public pimpl::templated_mode
{
    static constexpr bool isNormalisedModulation = true;
    static constexpr bool isProcessingRunaEvent = true;

    clone_cable()
        : pimpl::parameter_node_base<ParameterType>("clone_cable"), pimpl::templated_mode("clone_cable", "duplilogic"),
          random(core::RandomSource::create())
    {
        NodePropertyRegistry::addNodeId("clone_cable", "IsCloneCableNode");
        NodePropertyRegistry::addNodeId("clone_cable", "IsProcessingRunaEvent");
        follow(this->getParameter());
    }

    ~clone_cable() override { this->getParameter().onCloneContainer = nullptr; }

    void initialise(NodeBase* n) { logic.initialise(n); }

    template <int P>
    void setParameter(double v)
    {
        if constexpr (P == 0)
            setNumClones(toCount(v));
        else
        {
            if (std::isnan(v))
                return;

            if constexpr (P == 1)
                value = v;
            else
                gamma = juce::jlimit(0.0, 1.0, v);

            sendAll();
        }
    }

    void numClonesChanged(int n) override
    {
        // In "Toggle" the container's count is ignored and "NumClones" alone sets n, the divisor
        // of the switching thresholds i / n.
        if (logic.getMode() != LogicType::Toggle)
            setNumClones(toCount(static_cast<double>(n)));
    }

    void handleRunaEvent(runa::RunaEvent& e)
    {
        if (!e.isNoteOn())
            return;

        const auto m = logic.getMode();

        if (LogicType::usesNoteFrequency(m))
        {
            // Overwrites what the "Value" parameter set, until its next change. A note of 440 Hz
            // gives 0.022, from which "Harmonics" sends 0.022, 0.044, 0.066 and so on.
            value = e.getFrequency() / 20000.0;
            sendAll();
        }
        else if (m == LogicType::Random)
            sendAll();
    }

    void createParameters(ParameterDescriptionList& list)
    {
        using N = NodeParameters;
        N::add(list, "NumClones", {1.0, 16.0, 1.0}, N::linear(), 1.0, this,
               StaticCallbacks::setParameter<clone_cable, 0>);
        N::add(list, "Value", {0.0, 1.0}, N::linear(), 0.0, this, StaticCallbacks::setParameter<clone_cable, 1>);
        N::add(list, "Gamma", {0.0, 1.0}, N::linear(), 0.0, this, StaticCallbacks::setParameter<clone_cable, 2>);
    }

    void sendAll()
    {
        // Read once ahead of the loop, so one pass uses the same settings for every clone even if
        // a parameter changes meanwhile. With a count of 0 nothing is sent.
        const int n = numClones;
        const int m = logic.getMode();
        const double x = value, g = gamma;
        auto& h = this->getParameter();

        for (int i = 0; i < n; ++i)
        {
            // A fresh number per clone, drawn in "Random" alone; hence every resend in that mode,
            // also after a "Gamma" change, scatters the clones anew.
            const auto r = m == LogicType::Random ? random.nextDouble() : 0.0;
            h.callEachClone(i, LogicType::getValue(m, i, n, x, g, r));
        }
    }

    runa::RelaxedAtomic<double> value{0.0};
    runa::RelaxedAtomic<double> gamma{0.0};
    LogicType logic;

private:
    void setNumClones(int n)
    {
        if (n < 1 || n == numClones.get())
            return;

        // Stored first since sendAll() reads it. All clones are resent as their values can depend
        // on n: in "Spread" with value 1 and gamma 0, going from 2 to 3 clones moves clone 1 from
        // 1.0 to 0.5.
        numClones = n;
        sendAll();
    }

    juce::Random random;
};

/** "control.clone_forward": the same unscaled value to every clone. */
template <class ParameterType>
struct clone_forward : public pimpl::no_processing,
                       public pimpl::parameter_node_base<ParameterType>,
                       public mothernode,
                       public clone_count_base
{
    static constexpr bool isNormalisedModulation = false;

    clone_forward() : pimpl::parameter_node_base<ParameterType>("clone_forward")
    {
        NodePropertyRegistry::addNodeId("clone_forward", "IsCloneCableNode");
        // A temporary: clone_forward does not derive from this class and uses just the effect of
        // its constructor.
        pimpl::no_mod_normalisation("clone_forward", {"Value"});
        follow(this->getParameter());
    }

    ~clone_forward() override { this->getParameter().onCloneContainer = nullptr; }

    template <int P>
    void setParameter(double v)
    {
        if constexpr (P == 0)
            setNumClones(toCount(v));
        else if (!std::isnan(v))
        {
            value = v;
            sendAll();
        }
    }

    void numClonesChanged(int n) override { setNumClones(toCount(static_cast<double>(n))); }

    void createParameters(ParameterDescriptionList& list)
    {
        using N = NodeParameters;
        N::add(list, "NumClones", {1.0, 16.0, 1.0}, N::linear(), 1.0, this,
               StaticCallbacks::setParameter<clone_forward, 0>);
        N::add(list, "Value", {0.0, 1.0}, N::linear(), 0.0, this, StaticCallbacks::setParameter<clone_forward, 1>);
    }

    runa::RelaxedAtomic<double> value{0.0};

private:
    void setNumClones(int n)
    {
        if (n < 1 || n == numClones.get())
            return;

        numClones = n;
        sendAll();
    }

    void sendAll()
    {
        const int n = numClones;
        const double v = value;

        for (int i = 0; i < n; ++i)
            this->getParameter().callEachClone(i, v);
    }
};

/** "control.clone_pack": slider i × "Value" to clone i, for the clones
    that have a slider; a slider edit resends its clone, a growing count
    sends the added clones. */
template <class ParameterType>
struct clone_pack : public data::base,
                    public pimpl::no_processing,
                    public clone_count_base,
                    public pimpl::parameter_node_base<ParameterType>,
                    public runa::ComplexDataUIUpdaterBase::EventListener
{
    static constexpr bool isNormalisedModulation = true;

    clone_pack() : pimpl::parameter_node_base<ParameterType>("clone_pack")
    {
        NodePropertyRegistry::addNodeId("clone_pack", "IsCloneCableNode");
        // The pack starts with one clone, so a first count of 4 sends clones 1 to 3; clone 0 is
        // served by "Value", a slider edit or new data.
        numClones = 1;
        follow(this->getParameter());
    }

    ~clone_pack() override
    {
        this->getParameter().onCloneContainer = nullptr;

        // The weak reference is empty if the data object died first, and then there is nothing to
        // leave.
        if (auto* o = listened.get())
            o->getUpdater().removeEventListener(this);
    }

    void setExternalData(const kolt::ExternalData& d, int index) override
    {
        {
            // The lock covers just the swap of the descriptor. It has to be released before
            // setParameter() at the end, because send() hands the same lock to its PackReader.
            runa::ReadWriteSpinLock::ScopedWriteLock sl(descriptorLock);
            data::base::setExternalData(d, index);
        }

        juce::WeakReference<runa::ComplexDataUIBase> previous = listened;
        listened = d.obj;

        // The same object keeps its registration. Otherwise the listener moves in a deferred call,
        // which holds both objects weakly as either may be gone by the time it runs.
        if (previous.get() != d.obj)
            data::DeferredBusCalls::defer(
                [this, previous, next = juce::WeakReference<runa::ComplexDataUIBase>(d.obj)]
                {
                    if (auto* p = previous.get())
                        p->getUpdater().removeEventListener(this);

                    if (auto* o = next.get())
                        o->getUpdater().addEventListener(this);
                });

        // Stores the same value again and thereby sends the clones the contents of the new data.
        setParameter<1>(value);
    }

    template <int P>
    void setParameter(double v)
    {
        if (std::isnan(v))
            return;

        if constexpr (P == 0)
        {
            const int n = toCount(v);
            const int old = numClones;

            if (n == old)
                return;

            numClones = n;
            // A clone's value does not depend on the count, so the present clones need nothing.
            // From 4 to 6 this sends clones 4 and 5; from 6 to 4 the range is empty.
            send(old, n);
        }
        else
        {
            value = v;
            send(0, numClones);
        }
    }

    void numClonesChanged(int n) override { setParameter<0>(static_cast<double>(n)); }

    void onComplexDataEvent(runa::ComplexDataUIUpdaterBase::EventType t, juce::var index) override
    {
        if (t != runa::ComplexDataUIUpdaterBase::EventType::IndexChange)
            return;

        const int s = runa::StoredNumber::toInt(index);

        // Sliders past the clone count have no receiver and are ignored.
        if (s >= 0 && s < numClones.get())
            send(s, s + 1);
    }

    void createParameters(ParameterDescriptionList& list)
    {
        using N = NodeParameters;
        N::add(list, "NumClones", {1.0, 16.0, 1.0}, N::linear(), 1.0, this,
               StaticCallbacks::setParameter<clone_pack, 0>);
        N::add(list, "Value", {0.0, 1.0}, N::linear(), 1.0, this, StaticCallbacks::setParameter<clone_pack, 1>);
    }

    runa::RelaxedAtomic<double> value{0.0};

private:
    // Covers the clones from first up to but not including last. Nothing is sent when the reader
    // is not ok or no data is attached.
    void send(int first, int last)
    {
        PackReader r(descriptorLock, externalData);

        if (!r.ok || externalData.data == nullptr)
            return;

        // Clones beyond the last slider keep what they had: with 8 clones and 5 sliders the loop
        // serves 0 to 4.
        const int n = juce::jmin(last, externalData.numSamples);
        const double v = value;

        for (int i = first; i < n; ++i)
            this->getParameter().callEachClone(i, static_cast<double>(PackReader::load(externalData.data, i)) * v);
    }

    // Guards externalData between setExternalData(), which writes it, and send(), which reads it.
    runa::ReadWriteSpinLock descriptorLock;
    juce::WeakReference<runa::ComplexDataUIBase> listened;
};

/** The clone pack with its slider-pack slot. */
struct dynamic_dupli_pack : public wrap::data<clone_pack<parameter::clone_holder>, data::dynamic::sliderpack>
{
};

} // namespace control
} // namespace weavenet
