#pragma once

#include "core/data/ComplexDataUIBase.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "weavenet/hosting/ExternalData.h"

namespace weavenet
{
namespace core
{

/** The audio thread's one attempt at a node's descriptor and its data
    object's read lock. The node's own lock guards the descriptor, which
    setExternalData replaces under it as writer; the data object's lock keeps
    its storage. ok when both were had (the data lock also when this thread
    writes it or it is disabled, and when there is no data object); the locks
    are released at the end of the scope. */
struct DataTryReadLock
{
    DataTryReadLock(runa::ReadWriteSpinLock& descriptorLock, const kolt::ExternalData& d) noexcept
        : descriptor(descriptorLock)
    {
        if (!descriptor.isLocked())
            return;

        auto* o = d.obj;

        if (o == nullptr)
        {
            ok = true;
            return;
        }

        auto& l = o->getDataLock();

        if (l.tryEnterRead())
            object = o;

        ok = object != nullptr || l.holdsWriteLock() || !l.isEnabled();
    }

    ~DataTryReadLock()
    {
        if (object != nullptr)
            object->getDataLock().exitRead();
    }

    runa::ReadWriteSpinLock::ScopedTryReadLock descriptor;
    runa::ComplexDataUIBase* object = nullptr;
    bool ok = false;

    JUCE_DECLARE_NON_COPYABLE(DataTryReadLock)
};

} // namespace core
} // namespace weavenet
