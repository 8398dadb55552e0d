#include "weavenet/node/DynamicBase.h"

#include <cmath>

namespace weavenet
{
namespace parameter
{

dynamic_base::~dynamic_base()
{
    masterReference.clear();
}

void dynamic_base::updateRange(const juce::ValueTree& parameterTree)
{
    range = runa::ParameterRange::fromValueTree(parameterTree, runa::ParameterRange::NodeParameters);
    range.checkIfIdentity();
}

dynamic_base_holder::~dynamic_base_holder() = default;

void dynamic_base_holder::call(double value)
{
    lastValue.store(value, std::memory_order_relaxed);
    runa::ReadWriteSpinLock::ScopedReadLock sl(lock);

    if (target != nullptr)
        target->call(value);
}

double dynamic_base_holder::getDisplayValue() const
{
    runa::ReadWriteSpinLock::ScopedReadLock sl(lock);
    return target != nullptr ? target->getDisplayValue() : lastValue.load();
}

runa::ParameterRange dynamic_base_holder::getRange() const
{
    runa::ReadWriteSpinLock::ScopedReadLock sl(lock);

    if (target != nullptr)
        return target->getRange();

    return {};
}

void dynamic_base_holder::updateRange(const juce::ValueTree& parameterTree)
{
    if (transparent)
        return;

    if (target != nullptr)
        target->updateRange(parameterTree);
}

void dynamic_base_holder::setParameter(NodeBase*, dynamic_base::Ptr newTarget)
{
    // keeps the old target alive until the lock is released
    dynamic_base::Ptr old = target;

    if (auto* h = dynamic_cast<dynamic_base_holder*>(newTarget.get()); h != nullptr && h->transparent)
        newTarget = h->getTarget();

    const auto carried = getDisplayValue();

    {
        runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);

        if (target != newTarget)
            target = newTarget;
    }

    lastValue.store(carried, std::memory_order_relaxed);

    {
        runa::ReadWriteSpinLock::ScopedReadLock sl(lock);

        if (target != nullptr)
            target->call(carried);
    }

    old = nullptr;
}

template <bool Scaled>
void dynamic_chain<Scaled>::setSourceRange(const juce::ValueTree& sourceParameterTree)
{
    sourceRange = runa::ParameterRange::fromValueTree(sourceParameterTree, runa::ParameterRange::NodeParameters);
    sourceRange.checkIfIdentity();
}

template <bool Scaled>
void dynamic_chain<Scaled>::addTarget(dynamic_base::Ptr t, bool isUnscaled)
{
    if (t != nullptr)
        targets.add({t, isUnscaled});
}

template <bool Scaled>
void dynamic_chain<Scaled>::call(double value)
{
    lastValue.store(value, std::memory_order_relaxed);

    if constexpr (Scaled)
    {
        const auto normalised = sourceRange.convertTo0to1(value, false);

        for (auto& t : targets)
        {
            if (t.unscaled)
                t.target->call(value);
            else
                t.target->call(t.target->getRange().convertFrom0to1(juce::jlimit(0.0, 1.0, normalised), true));
        }
    }
    else
    {
        for (auto& t : targets)
            t.target->call(value);
    }
}

template class dynamic_chain<true>;
template class dynamic_chain<false>;

} // namespace parameter
} // namespace weavenet
