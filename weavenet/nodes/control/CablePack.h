/*
 * Turns an incoming value into outputs by way of a table or slider pack. New data and new values
 * share one path: the descriptor is swapped under the write lock, the lock is released, and the
 * last value is looked up again, so the outputs follow a change of data without a new input.
 * Lookups read the descriptor through a PackReader on the same lock and send nothing when it is
 * not ok or there is no data. The slider bank also listens to its pack, to resend the one output
 * whose slider was edited.
 */
#pragma once

#include "core/util/RelaxedAtomic.h"
#include "core/util/StoredNumber.h"
#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/node/DynamicBase.h"
#include "weavenet/node/DynamicData.h"
#include "weavenet/node/DynamicList.h"
#include "weavenet/nodes/control/PackReader.h"
#include "weavenet/templates/DataBase.h"
#include "weavenet/templates/DeferredBusCalls.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/ParameterNodeBase.h"

namespace weavenet
{
namespace control
{

/** The shared part of the nodes that look "Value" up in their data: the
    descriptor, guarded by a lock of the node, and the last value. */
struct data_lookup_base : public data::base
{
    void setExternalData(const kolt::ExternalData& d, int index) override
    {
        runa::ReadWriteSpinLock::ScopedWriteLock sl(descriptorLock);
        data::base::setExternalData(d, index);
    }

    // Guards the inherited externalData against a swap during a lookup; value is atomic by itself
    // and does not depend on this lock.
    runa::ReadWriteSpinLock descriptorLock;
    runa::RelaxedAtomic<double> value{0.0};
};

/** "control.cable_pack": sends slider[i] of its pack, i the integer part
    of "Value" × the slider count, and shows i as the pack's position. */
template <class ParameterType>
struct cable_pack : public data_lookup_base,
                    public pimpl::no_processing,
                    public pimpl::parameter_node_base<ParameterType>
{
    static constexpr bool isNormalisedModulation = true;

    cable_pack() : pimpl::parameter_node_base<ParameterType>("cable_pack") {}

    void setExternalData(const kolt::ExternalData& d, int index) override
    {
        data_lookup_base::setExternalData(d, index);

        // Resends the last value for the new pack; an empty one has no slider to look up.
        if (d.numSamples > 0)
            setParameter<0>(value);
    }

    template <int P>
    void setParameter(double v)
    {
        // Stored before the checks, so a value that arrives while there is no data is sent once a
        // pack is set.
        value = v;
        PackReader r(descriptorLock, externalData);
        const int n = externalData.numSamples;

        // A NaN would pass through jlimit unchanged, and converting it to an int is undefined.
        if (!r.ok || n <= 0 || externalData.data == nullptr || std::isnan(v))
            return;

        // With 4 sliders a value of 0.6 gives 2.4 and so index 2; 1.0 gives 4, which the limit
        // brings back to the last index, 3.
        const auto i = static_cast<int>(juce::jlimit(0.0, static_cast<double>(n - 1), static_cast<double>(n) * v));
        const auto s = static_cast<double>(PackReader::load(externalData.data, i));
        externalData.setDisplayedValue(static_cast<double>(i));
        this->getParameter().call(s);
    }

    void createParameters(ParameterDescriptionList& list)
    {
        NodeParameters::add(list, "Value", {0.0, 1.0}, NodeParameters::linear(), 0.0, this,
                            StaticCallbacks::setParameter<cable_pack, 0>);
    }
};

/** "control.cable_table": sends the 512-point table interpolated at
    "Value" and shows "Value" as the table's position. */
template <class ParameterType>
struct cable_table : public data_lookup_base,
                     public pimpl::no_processing,
                     public pimpl::parameter_node_base<ParameterType>
{
    static constexpr bool isNormalisedModulation = true;
    static constexpr int TableSize = 512;

    cable_table() : pimpl::parameter_node_base<ParameterType>("cable_table") {}

    void setExternalData(const kolt::ExternalData& d, int index) override
    {
        data_lookup_base::setExternalData(d, index);
        setParameter<0>(value);
    }

    template <int P>
    void setParameter(double v)
    {
        PackReader r(descriptorLock, externalData);

        // Fewer than 512 points are refused, since the lookup can reach index 511 whatever the
        // actual length.
        if (!r.ok || externalData.data == nullptr || externalData.numSamples < TableSize || std::isnan(v))
            return;

        value = v;
        // For v = 0.3 scaled is 153.6, so k is 153 and the result lies 60% of the way from point
        // 153 to point 154. At v = 1 k is 512 and both indices are limited to 511, which gives the
        // last point.
        const auto scaled = juce::jlimit(-1.0, static_cast<double>(TableSize), v * TableSize);
        const auto k = static_cast<int>(scaled);
        const auto a = PackReader::load(externalData.data, juce::jlimit(0, TableSize - 1, k));
        const auto b = PackReader::load(externalData.data, juce::jlimit(0, TableSize - 1, k + 1));
        const auto out = a + (b - a) * static_cast<float>(scaled - static_cast<double>(k));
        externalData.setDisplayedValue(v);
        this->getParameter().call(static_cast<double>(out));
    }

    void createParameters(ParameterDescriptionList& list)
    {
        NodeParameters::add(list, "Value", {0.0, 1.0}, NodeParameters::linear(), 0.0, this,
                            StaticCallbacks::setParameter<cable_table, 0>);
    }
};

/** The slider-pack slot of the slider bank: its sliders follow the number
    of outputs ("NumParameters" and the children of "SwitchTargets"). */
class sliderbank_pack : public data::dynamic::sliderpack, private juce::ValueTree::Listener
{
public:
    using sliderpack::sliderpack;
    ~sliderbank_pack() override { switchTargets.removeListener(this); }

    void initialise(NodeBase* parent) override;

private:
    void followTargets();
    // JUCE reports changes below the direct children here too, so the count is read afresh and not
    // stepped up or down.
    void valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&) override { followTargets(); }
    void valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int) override { followTargets(); }

    juce::ValueTree switchTargets;
};

/** "control.sliderbank": sends slider[i] × "Value" to output i, for the
    first eight outputs that have a slider; a slider edit resends its output. */
template <class ParameterType>
struct sliderbank : public data_lookup_base,
                    public pimpl::parameter_node_base<ParameterType>,
                    public pimpl::no_processing,
                    public runa::ComplexDataUIUpdaterBase::EventListener
{
    static constexpr bool isNormalisedModulation = true;
    static constexpr int MaxOutputs = 8;

    sliderbank() : pimpl::parameter_node_base<ParameterType>("sliderbank") {}

    ~sliderbank() override
    {
        // The reference is weak: data that was deleted first needs no removal.
        if (auto* o = listened.get())
            o->getUpdater().removeEventListener(this);
    }

    void initialise(NodeBase* n) { pimpl::parameter_node_base<ParameterType>::initialise(n); }

    void setExternalData(const kolt::ExternalData& d, int index) override
    {
        data_lookup_base::setExternalData(d, index);
        // Data without samples counts as no source, so the bank stops listening.
        runa::ComplexDataUIBase* next = d.numSamples > 0 ? d.obj : nullptr;
        juce::WeakReference<runa::ComplexDataUIBase> previous = listened;
        listened = next;

        if (previous.get() != next)
        {
            // moving the listener locks the buses: held back while a host
            // links this node under the write lock
            data::DeferredBusCalls::defer(
                [this, previous, next = juce::WeakReference<runa::ComplexDataUIBase>(next)]
                {
                    // Both ends are weak references, as either data object may be gone by the time
                    // this runs.
                    if (auto* p = previous.get())
                        p->getUpdater().removeEventListener(this);

                    if (auto* o = next.get())
                        o->getUpdater().addEventListener(this);
                });
        }

        sendAll();
    }

    template <int P>
    void setParameter(double v)
    {
        value = v;
        sendAll();
    }

    void onComplexDataEvent(runa::ComplexDataUIUpdaterBase::EventType t, juce::var index) override
    {
        if (t != runa::ComplexDataUIUpdaterBase::EventType::IndexChange)
            return;

        const int s = runa::StoredNumber::toInt(index);

        // Sends the range from s up to but without s + 1, which is one output; a negative index or
        // one from 8 on is ignored.
        if (juce::isPositiveAndBelow(s, MaxOutputs))
            send(s, s + 1);
    }

    void createParameters(ParameterDescriptionList& list)
    {
        NodeParameters::add(list, "Value", {0.0, 1.0}, NodeParameters::linear(), 0.0, this,
                            StaticCallbacks::setParameter<sliderbank, 0>);
    }

private:
    void sendAll() { send(0, MaxOutputs); }

    void send(int first, int last)
    {
        PackReader r(descriptorLock, externalData);

        if (!r.ok || externalData.data == nullptr)
            return;

        auto& outputs = this->getParameter();
        // With 5 sliders and 3 outputs n is 3: sendAll() reaches outputs 0 to 2, and for an edit
        // of slider 4 the loop starts past its end and sends nothing.
        const int n = juce::jmin(last, externalData.numSamples, outputs.getNumParameters());
        // Read once, so a value that changes meanwhile cannot give the outputs of one pass
        // different factors.
        const double v = value;

        for (int i = first; i < n; ++i)
            outputs.call(i, static_cast<double>(PackReader::load(externalData.data, i)) * v);
    }

    juce::WeakReference<runa::ComplexDataUIBase> listened;
};

} // namespace control
} // namespace weavenet
