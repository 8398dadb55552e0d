#pragma once

#include "core/threads/LockfreeAsyncUpdater.h"
#include "core/util/RelaxedFloatAccess.h"
#include "ui/data/SliderPackData.h"
#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/nodes/control/PackReader.h"
#include "weavenet/templates/DataBase.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/ParameterNodeBase.h"

#include <cmath>

namespace weavenet
{
namespace control
{

/** The shared part of the nodes that change their slider pack: the
    descriptor under a lock of the node, and the pack it names. */
struct pack_data_base : public data::base
{
    void setExternalData(const kolt::ExternalData& d, int index) override
    {
        runa::ReadWriteSpinLock::ScopedWriteLock sl(descriptorLock);
        data::base::setExternalData(d, index);
    }

    /** The bound slider pack, or null. */
    runa::SliderPackData* getPack() const noexcept
    {
        return externalData.dataType == kolt::ExternalData::DataType::SliderPack
                   ? static_cast<runa::SliderPackData*>(externalData.obj)
                   : nullptr;
    }

    runa::ReadWriteSpinLock descriptorLock;
};

/** "control.pack_resizer": sets its pack to "NumSliders" sliders (rounded
    half to even, 1..128). Resizing allocates, so a count set on another
    thread than the message thread is handed to it; the last count wins. */
struct pack_resizer : public pack_data_base,
                      public pimpl::no_parameter,
                      public pimpl::no_processing,
                      private runa::LockfreeAsyncUpdater
{
    static constexpr bool isNormalisedModulation = true;
    static constexpr int MaxSliders = 128;

    template <int P>
    void setParameter(double v)
    {
        if (std::isnan(v))
            return;

        pending.store(static_cast<int>(std::nearbyint(juce::jlimit(1.0, static_cast<double>(MaxSliders), v))),
                      std::memory_order_relaxed);

        if (juce::MessageManager::existsAndIsCurrentThread())
            handleAsyncUpdate();
        else
            triggerAsyncUpdate();
    }

    void createParameters(ParameterDescriptionList& list)
    {
        NodeParameters::add(list, "NumSliders", {0.0, 128.0, 1.0}, NodeParameters::linear(), 0.0, this,
                            StaticCallbacks::setParameter<pack_resizer, 0>);
    }

    /** The count waiting for the message thread; 0 when none. */
    int getPendingCount() const noexcept { return pending.load(std::memory_order_relaxed); }

private:
    void handleAsyncUpdate() override
    {
        const int n = pending.exchange(0, std::memory_order_relaxed);

        if (n <= 0)
            return;

        // the resize hands the slot's new storage back through
        // setExternalData, which takes the descriptor lock as writer
        juce::WeakReference<runa::ComplexDataUIBase> pack;

        {
            runa::ReadWriteSpinLock::ScopedReadLock sl(descriptorLock);
            pack = getPack();
        }

        if (auto* p = dynamic_cast<runa::SliderPackData*>(pack.get()))
            p->setNumSliders(n);
    }

    std::atomic<int> pending{0};
};

/** "control.packN_writer": "Value1" … "ValueN" write sliders 0 … N - 1 of
    its pack (which it sets to N sliders when bound). Writers hold only the
    pack's read side and store each slider as a relaxed atomic; a value that
    is not a normal finite number is stored as 0. */
template <int N>
struct pack_writer : public pack_data_base, public pimpl::no_parameter, public pimpl::no_processing
{
    static constexpr bool isNormalisedModulation = true;

    void setExternalData(const kolt::ExternalData& d, int index) override
    {
        pack_data_base::setExternalData(d, index);

        if (auto* p = getPack())
            p->setNumSliders(N);
    }

    template <int P>
    void setParameter(double v)
    {
        static_assert(P >= 0 && P < N, "one parameter per slider");
        write(P, v);
    }

    void write(int index, double v) noexcept
    {
        PackReader r(descriptorLock, externalData);
        auto* p = getPack();

        if (!r.ok || p == nullptr || externalData.data == nullptr)
            return;

        if (juce::isPositiveAndBelow(index, externalData.numSamples))
        {
            const auto f = static_cast<float>(v);
            runa::RelaxedFloatAccess::store(static_cast<float*>(externalData.data) + index,
                                            std::isnormal(f) ? f : 0.0f);
        }

        p->getUpdater().sendIndexChangeMessage(juce::sendNotificationAsync, index);
    }

    void createParameters(ParameterDescriptionList& list) { addParameters(list, std::make_integer_sequence<int, N>()); }

private:
    template <int... I>
    void addParameters(ParameterDescriptionList& list, std::integer_sequence<int, I...>)
    {
        (NodeParameters::add(list, idOf(I), {0.0, 1.0}, NodeParameters::linear(), 0.0, this,
                             StaticCallbacks::setParameter<pack_writer, I>),
         ...);
    }

    static const char* idOf(int i) noexcept
    {
        static const char* ids[] = {"Value1", "Value2", "Value3", "Value4", "Value5", "Value6", "Value7", "Value8"};
        return ids[i];
    }
};

} // namespace control
} // namespace weavenet
