#pragma once

#include "core/data/ComplexDataUIBase.h"

namespace weavenet
{
namespace core
{

/** The audio thread's one attempt at a data object's read lock. ok when it
    was taken, when the calling thread holds the write lock, when the lock
    is disabled and when there is no data object; the lock is released at
    the end of the scope when it was taken. */
struct DataTryReadLock
{
    explicit DataTryReadLock(runa::ComplexDataUIBase* o) noexcept
    {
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

    runa::ComplexDataUIBase* object = nullptr;
    bool ok = false;

    JUCE_DECLARE_NON_COPYABLE(DataTryReadLock)
};

} // namespace core
} // namespace weavenet
