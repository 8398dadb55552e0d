#include "weavenet/routing/GlobalRoutingManager.h"

#include "core/util/ScopedReentrancyGuard.h"
#include "frontend/MainController.h"

#include <cmath>

namespace weavenet
{
namespace routing
{

GlobalRoutingManager::SelectableTargetBase::~SelectableTargetBase()
{
    masterReference.clear();
}

GlobalRoutingManager::SlotBase::~SlotBase() = default;

//==============================================================================
GlobalRoutingManager::Cable::~Cable() = default;

void GlobalRoutingManager::Cable::addTarget(CableTargetBase* t)
{
    if (t == nullptr)
        return;

    {
        runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);

        for (const auto& r : targets)
            if (r.get() == t)
                return;

        targets.add(t);
    }

    t->sendValue(lastValue.load());
}

void GlobalRoutingManager::Cable::removeTarget(CableTargetBase* t)
{
    runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);

    for (int i = targets.size(); --i >= 0;)
    {
        auto* existing = targets.getReference(i).get();

        if (existing == nullptr || existing == t)
            targets.remove(i);
    }
}

bool GlobalRoutingManager::Cable::containsTarget(CableTargetBase* t) const
{
    runa::ReadWriteSpinLock::ScopedReadLock sl(lock);

    for (const auto& r : targets)
        if (t != nullptr && r.get() == t)
            return true;

    return false;
}

int GlobalRoutingManager::Cable::getNumTargets() const
{
    runa::ReadWriteSpinLock::ScopedReadLock sl(lock);
    return targets.size();
}

namespace
{
struct RoutingCableSendTag
{
};

/** The cables the calling thread is sending on. */
using ScopedRoutingCableSend = runa::ScopedReentrancyGuard<RoutingCableSendTag>;
} // namespace

void GlobalRoutingManager::Cable::sendValue(CableTargetBase* source, double value)
{
    // a value coming back round to a cable that is still sending (a loop of
    // targets) is dropped: a nested read lock could deadlock with a waiting
    // writer, and the loop would never end
    const ScopedRoutingCableSend guard(this);

    if (!guard.entered)
        return;

    value = juce::jlimit(0.0, 1.0, std::isfinite(value) ? value : 0.0);
    lastValue.store(value);

    // the list may change only while no value is on its way
    runa::ReadWriteSpinLock::ScopedReadLock sl(lock);

    for (const auto& r : targets)
        if (auto* t = dynamic_cast<CableTargetBase*>(r.get()))
            if (t != source)
                t->sendValue(value);
}

//==============================================================================
GlobalRoutingManager::GlobalRoutingManager() = default;

GlobalRoutingManager::~GlobalRoutingManager()
{
    masterReference.clear();
}

GlobalRoutingManager::Ptr GlobalRoutingManager::getOrCreate(runa::MainController* mc)
{
    if (mc == nullptr)
        return nullptr;

    if (auto* existing = dynamic_cast<GlobalRoutingManager*>(mc->getGlobalRoutingManager()))
        return existing;

    Ptr m = new GlobalRoutingManager();
    mc->setGlobalRoutingManager(m.get());
    return m;
}

GlobalRoutingManager::SlotBase::Ptr GlobalRoutingManager::getSlotBase(const juce::String& id, SlotBase::SlotType type)
{
    if (type != SlotBase::SlotType::Cable)
        return nullptr;

    const juce::ScopedLock sl(slotLock);

    for (auto* s : cables)
        if (s->id == id)
            return s;

    SlotBase::Ptr c = new Cable(id);
    cables.add(c);
    return c;
}

juce::StringArray GlobalRoutingManager::getIdList(SlotBase::SlotType type) const
{
    juce::StringArray ids;
    const juce::ScopedLock sl(slotLock);

    if (type == SlotBase::SlotType::Cable)
        for (auto* s : cables)
            ids.add(s->id);

    return ids;
}

} // namespace routing
} // namespace weavenet
