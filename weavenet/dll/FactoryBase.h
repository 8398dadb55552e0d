#pragma once

#include "weavenet/core/Error.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace weavenet
{

class OpaqueNode;

namespace dll
{

/** A numbered list of compiled nodes that a host can create by index.

    The static factory holds nodes linked into the program; the dynamic
    library host forwards every call to a compiled-node library. Calls never
    throw: a missing entry or an unloaded library answers false, 0, -1 or an
    empty String.
*/
class FactoryBase
{
public:
    virtual ~FactoryBase();

    virtual std::int32_t getNumNodes() const = 0;

    /** The node id; empty for an index out of range. */
    virtual juce::String getId(std::int32_t index) const = 0;

    /** Fills the opaque node with the entry's node; true when it was filled. */
    virtual bool initOpaqueNode(OpaqueNode* n, std::int32_t index, bool polyphonic) = 0;

    /** The number of data objects of a kind (0..4: table, slider pack, audio
        file, filter, display buffer) the entry's node uses. */
    virtual std::int32_t getNumDataObjects(std::int32_t index, std::int32_t dataType) const = 0;

    /** 1 for a modulation node, 0 for a plain node. */
    virtual std::int32_t getWrapperType(std::int32_t index) const = 0;

    /** The hash of the compiled node; -1 when the factory keeps none. */
    virtual std::int32_t getHash(std::int32_t index) const = 0;

    /** The last error; code 0 means none. */
    virtual Error getError() const = 0;

    virtual void clearError() = 0;

    virtual bool isThirdPartyNode(std::int32_t index) const = 0;

    /** Called by the host before it destroys a node it filled through this
        factory; does nothing here. */
    virtual void deInitOpaqueNode(OpaqueNode* n);
};

} // namespace dll
} // namespace weavenet

/** The project's factory of compiled nodes; the caller owns the result. The
    product supplies the definition. */
weavenet::dll::FactoryBase* createStaticFactory();
