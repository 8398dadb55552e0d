#pragma once

#include "core/data/ComplexDataUIBase.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "core/util/RelaxedFloatAccess.h"
#include "weavenet/hosting/ExternalData.h"

#include <juce_events/juce_events.h>

namespace weavenet
{
namespace control
{

/** The read side of a control node's data: the node's descriptor lock
    (which setExternalData takes as writer) and the data object's read lock.
    The message thread waits for both; any other thread tries each once, so
    while a writer holds one of them a call from the audio thread reads and
    sends nothing. ok when the values may be read; released at the end of
    the scope. */
class PackReader
{
public:
    PackReader(runa::ReadWriteSpinLock& descriptorLock, const kolt::ExternalData& d) noexcept
        : descriptor(descriptorLock), waits(juce::MessageManager::existsAndIsCurrentThread())
    {
        descriptorLocked = waits ? descriptor.enterRead() : descriptor.tryEnterRead();

        if (!descriptorLocked && !descriptor.holdsWriteLock())
            return;

        auto* o = d.obj;

        if (o == nullptr)
        {
            ok = true;
            return;
        }

        auto& l = o->getDataLock();

        if (l.holdsWriteLock() || !l.isEnabled())
        {
            ok = true;
            return;
        }

        if (waits ? l.enterRead() : l.tryEnterRead())
            object = o;

        ok = object != nullptr;
    }

    ~PackReader()
    {
        if (object != nullptr)
            object->getDataLock().exitRead();

        if (descriptorLocked)
            descriptor.exitRead();
    }

    /** Value i of a float array another thread may write. */
    static float load(const void* data, int i) noexcept
    {
        return runa::RelaxedFloatAccess::load(static_cast<const float*>(data) + i);
    }

    bool ok = false;

private:
    runa::ReadWriteSpinLock& descriptor;
    runa::ComplexDataUIBase* object = nullptr;
    const bool waits;
    bool descriptorLocked = false;

    JUCE_DECLARE_NON_COPYABLE(PackReader)
};

} // namespace control
} // namespace weavenet
