#pragma once

#include "resources/files/PoolReference.h"

#include <juce_core/juce_core.h>

namespace runa
{

/** One loaded resource of a pool: the reference it was loaded under, its payload and its metadata.

    Entries are shared between all holders through counted handles; the use count is the reference count.
*/
template <typename DataType>
class PoolEntry : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<PoolEntry>;

    explicit PoolEntry(const PoolReference& r) : ref(r) {}

    ~PoolEntry() override { masterReference.clear(); }

    const PoolReference& getReference() const noexcept { return ref; }

    PoolReference ref;
    DataType data;
    juce::var additionalData;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(PoolEntry)
    JUCE_DECLARE_NON_COPYABLE(PoolEntry)
};

} // namespace runa
