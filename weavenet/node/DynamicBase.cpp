/*
 * Carries parameter values from a source to the callbacks they drive, and lets the targets be
 * swapped while values keep arriving. A holder forwards to its current target under a read lock;
 * setParameter exchanges the target under the write lock and then resends the carried value. A
 * chain fans one value out and, where scaling applies, maps it from the source range into the
 * range of each target. The clone variant derives one chain per clone from its single target and
 * swaps the whole set under the same lock. Its per-clone values are stored apart from the targets,
 * so they survive a rebuild and can be sent again.
 */
#include "weavenet/node/DynamicBase.h"

#include "weavenet/containers/CloneNode.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"

#include <cmath>

namespace weavenet
{
namespace parameter
{

dynamic_base::~dynamic_base()
{
    // Cleared first, so that weak references to this target read null before its members go away.
    masterReference.clear();
}

void dynamic_base::updateRange(const juce::ValueTree& parameterTree)
{
    range = runa::ParameterRange::fromValueTree(parameterTree, runa::ParameterRange::NodeParameters);
    // The identity flag belongs to the limits just read, so it has to be recomputed whenever the
    // range is replaced.
    range.checkIfIdentity();
}

dynamic_base_holder::~dynamic_base_holder() = default;

void dynamic_base_holder::call(double value)
{
    // Stored before the lock is taken and even without a target, so that a target installed later
    // can start from this value.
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

    // An empty holder reports a default range, the same one fromNormalised falls back to.
    return {};
}

double dynamic_base_holder::fromNormalised(double normalised) const
{
    runa::ReadWriteSpinLock::ScopedReadLock sl(lock);
    return target != nullptr ? target->fromNormalised(normalised)
                             : runa::ParameterRange().convertFrom0to1(normalised, true);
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

    // Only one level is unwrapped, and the inner target is taken as it is now: re-pointing the
    // inner holder later does not reach this one.
    if (auto* h = dynamic_cast<dynamic_base_holder*>(newTarget.get()); h != nullptr && h->transparent)
        newTarget = h->getTarget();

    // Must be read before the swap, as it comes from the old target, or from lastValue if there
    // was none. It takes the read lock itself, so it has to stay outside the write lock below.
    const auto carried = getDisplayValue();

    {
        runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);

        if (target != newTarget)
            target = newTarget;
    }

    lastValue.store(carried, std::memory_order_relaxed);

    {
        // The callback runs under the shared read lock, not the write lock, so other callers can
        // go on sending values meanwhile.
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
    // Null targets are dropped here, which lets call() use the entries without a check. The list
    // has no lock of its own, so fill a chain before values are sent through it.
    if (t != nullptr)
        targets.add({t, isUnscaled});
}

template <bool Scaled>
void dynamic_chain<Scaled>::call(double value)
{
    lastValue.store(value, std::memory_order_relaxed);

    if constexpr (Scaled)
    {
        // With linear ranges, a value of 5 in a 0..10 source becomes 0.5 and reaches a 100..200
        // target as 150. The limit below pins values outside the source range to the ends of the
        // target range; unscaled targets still get the raw value.
        const auto normalised = sourceRange.convertTo0to1(value, true);

        for (auto& t : targets)
        {
            if (t.unscaled)
                t.target->call(value);
            else
                t.target->call(t.target->fromNormalised(juce::jlimit(0.0, 1.0, normalised)));
        }
    }
    else
    {
        for (auto& t : targets)
            t.target->call(value);
    }
}

//==============================================================================

clone_holder::clone_holder() : cloneFollower(std::make_unique<CloneFollower>(*this)) {}

clone_holder::~clone_holder() = default;

void clone_holder::setParameter(NodeBase* node, dynamic_base::Ptr newTarget)
{
    connectedNode = node;

    // The follower leaves the former container before anything else changes, otherwise reports
    // from that container would go on rebuilding this holder.
    if (auto* previous = dynamic_cast<CloneNode*>(followedClones.get()))
        previous->cloneBroadcaster.removeListener(cloneFollower.get());

    followedClones = nullptr;

    if (node != nullptr && node->findParentCloneNode() == nullptr)
    {
        if (auto* network = node->getRootNetwork())
            network->getErrorHandler().addError(node, Error(Error::CloneMismatch, 0, 0),
                                                "Can't connect clone source to uncloned node");

        // With a null target the base call below empties the holder and the rebuild then empties
        // the per-clone set, so nothing of the former connection stays active.
        newTarget = nullptr;
    }

    dynamic_base_holder::setParameter(node, newTarget);
    rebuildPerCloneTargets();

    if (auto* clones = node != nullptr ? node->findParentCloneNode() : nullptr)
    {
        // clones added or changed later get their targets from the container's report
        if (newTarget != nullptr)
        {
            followedClones = clones;
            clones->cloneBroadcaster.addListener(
                *cloneFollower, [](CloneFollower& f, CloneNode*) { f.holder.rebuildPerCloneTargets(); }, false);
        }

        // Also runs when newTarget is null, as long as the node sits in a clone container.
        if (onCloneContainer)
            onCloneContainer(*clones);
    }
}

// Works in three steps: list what the current target drives, note where those parameters sit
// inside a clone, then look up the same places in each clone and build a chain from them. All of
// this happens on local arrays; the lock is held only for the final swap.
void clone_holder::rebuildPerCloneTargets()
{
    auto* node = connectedNode.get();
    auto* clones = node != nullptr ? node->findParentCloneNode() : nullptr;

    // the parameters the current target drives, found again inside each
    // clone; a chain's unscaled mark goes with its entry
    juce::Array<dynamic_base*> driven;
    juce::Array<bool> drivenUnscaled;

    if (auto* t = getTarget().get())
    {
        if (auto* scaled = dynamic_cast<dynamic_chain<true>*>(t))
        {
            for (int i = 0; i < scaled->getNumTargets(); ++i)
            {
                driven.add(scaled->getTarget(i));
                drivenUnscaled.add(scaled->isUnscaled(i));
            }
        }
        else if (auto* plain = dynamic_cast<dynamic_chain<false>*>(t))
        {
            for (int i = 0; i < plain->getNumTargets(); ++i)
            {
                driven.add(plain->getTarget(i));
                drivenUnscaled.add(plain->isUnscaled(i));
            }
        }
        else
        {
            driven.add(t);
            drivenUnscaled.add(false);
        }
    }

    juce::Array<dynamic_base::Ptr> newTargets;

    if (clones != nullptr && !driven.isEmpty())
    {
        // each driven parameter, found by its place below its clone: its
        // counterpart in every clone drives that clone, whether or not the
        // connection was copied into the other clones
        struct Place
        {
            juce::Array<int> path;
            juce::String parameterId;
            bool unscaled = false;
        };

        juce::Array<Place> places;
        const auto clonesTree = clones->getValueTree().getChildWithName(PropertyIds::Nodes);

        clones->forEach(
            [&](NodeBase* n)
            {
                for (auto* p : n->getParameterList())
                {
                    auto d = p->getDynamicParameter();
                    // Parameters are matched by the identity of their run-time object, so a driven
                    // target that belongs to no parameter in the clones adds no place.
                    const int drivenIndex = d != nullptr ? driven.indexOf(d.get()) : -1;

                    if (drivenIndex < 0)
                        continue;

                    Place place{{}, p->getId(), drivenUnscaled[drivenIndex]};

                    // Collects child indexes from the node up to its clone, leaving out the index
                    // of the clone itself. For a node that is child 2 of a list that is child 0 of
                    // clone 1, the path is {0, 2}; it then leads to the counterpart in clone 3 as
                    // well. A node that is itself the clone gets an empty path.
                    for (auto t = n->getValueTree(); t.isValid() && t.getParent() != clonesTree; t = t.getParent())
                        place.path.insert(0, t.getParent().indexOf(t));

                    // If the connection was copied into several clones, the same place turns up
                    // once per copy. Without this check the chains would call such a parameter
                    // several times for one value.
                    bool known = false;

                    for (const auto& other : places)
                        known |= other.path == place.path && other.parameterId == place.parameterId;

                    if (!known)
                        places.add(place);
                }

                return false;
            });

        auto* network = node->getRootNetwork();

        for (int k = 0; k < clonesTree.getNumChildren(); ++k)
        {
            // A chain is added even if it ends up empty, because the position in newTargets has to
            // equal the clone index.
            dynamic_base::Ptr chain = normalisedInput ? static_cast<dynamic_base*>(new dynamic_chain<true>())
                                                      : static_cast<dynamic_base*>(new dynamic_chain<false>());

            for (const auto& place : places)
            {
                auto t = clonesTree.getChild(k);

                for (int i : place.path)
                    t = t.getChild(i);

                auto* target =
                    t.isValid() && network != nullptr ? network->getNodeWithId(t[PropertyIds::ID].toString()) : nullptr;
                auto* p = target != nullptr ? target->getParameterFromName(place.parameterId) : nullptr;
                auto d = p != nullptr ? p->getDynamicParameter() : nullptr;

                // A clone whose structure differs at this place simply lacks this target; its
                // other places are still connected.
                if (d == nullptr)
                    continue;

                if (auto* scaled = dynamic_cast<dynamic_chain<true>*>(chain.get()))
                    scaled->addTarget(d, place.unscaled);
                else
                    static_cast<dynamic_chain<false>*>(chain.get())->addTarget(d, place.unscaled);
            }

            newTargets.add(chain);
        }
    }

    {
        runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);
        perCloneTargets.swapWith(newTargets);
    }

    // the old targets die here, outside the lock; then every clone hears its value
    newTargets.clear();

    // Has to follow the write lock's scope, since callEachClone takes the read lock itself.
    // Indexes below the highest one called that were never set themselves send their initial 0.
    for (int i = 0; i < numValues.load(); ++i)
        callEachClone(i, perCloneValues[static_cast<size_t>(i)].load(std::memory_order_relaxed));
}

void clone_holder::callEachClone(int cloneIndex, double value)
{
    if (!juce::isPositiveAndBelow(cloneIndex, MaxClones))
        return;

    perCloneValues[static_cast<size_t>(cloneIndex)].store(value, std::memory_order_relaxed);

    // Raises the count to cloneIndex + 1 but never lowers it, even when several threads call at
    // once: a failed exchange reloads n and the condition is tested again. With a count of 3,
    // index 5 makes it 6 and index 1 leaves it at 3.
    for (int n = numValues.load(); n <= cloneIndex && !numValues.compare_exchange_weak(n, cloneIndex + 1);)
    {
    }

    runa::ReadWriteSpinLock::ScopedReadLock sl(lock);

    // An index past the end of the array yields a null pointer, so only the value is kept. The
    // read lock keeps the target alive during the call. The chain's own range and its source range
    // both stay at their defaults, so the two conversions cancel out and the normalised value
    // reaches the mapping into the driven ranges.
    if (auto* t = perCloneTargets[cloneIndex].get())
        t->call(normalisedInput ? t->fromNormalised(value) : value);
}

int clone_holder::getNumCloneTargets() const
{
    runa::ReadWriteSpinLock::ScopedReadLock sl(lock);
    return perCloneTargets.size();
}

double clone_holder::getCloneValue(int index) const
{
    return juce::isPositiveAndBelow(index, MaxClones) ? perCloneValues[static_cast<size_t>(index)].load() : 0.0;
}

// The chain's members are defined in this source file, so both variants are instantiated here for
// use elsewhere.
template class dynamic_chain<true>;
template class dynamic_chain<false>;

} // namespace parameter
} // namespace weavenet
