#pragma once

#include "weavenet/dll/FactoryBase.h"
#include "weavenet/hosting/OpaqueNode.h"

#include <functional>

namespace weavenet
{
namespace dll
{

/** A factory whose nodes are linked into the program.

    Each entry names a node and holds the functions that fill an opaque node
    with its monophonic and (optionally) polyphonic version. The list is
    filled once by the factory's creator and never changes afterwards.
*/
class StaticLibraryHostFactory : public FactoryBase
{
public:
    using Creator = std::function<void(OpaqueNode*)>;

    struct Entry
    {
        /** A compressed network that implements the node; empty for a
            compiled node. */
        juce::String embeddedNetwork;

        juce::String id;

        /** The node has a modulation output. */
        bool isModNode = false;

        Creator monoCreator;

        /** May be empty: the node has no polyphonic version. */
        Creator polyCreator;

        /** Per data kind: table, slider pack, audio file, filter, display
            buffer. */
        std::int32_t numDataObjects[OpaqueNode::NumDataTypes] = {};
    };

    StaticLibraryHostFactory() = default;
    ~StaticLibraryHostFactory() override;

    void addEntry(Entry e);

    /** A copy of the entry; an empty one for an index out of range. */
    Entry getEntry(std::int32_t index) const;

    std::int32_t getNumNodes() const override { return entries.size(); }
    juce::String getId(std::int32_t index) const override;

    /** The poly creator when asked for and present, else the mono creator;
        false (node untouched) without one. Marks the node as one that can be
        polyphonic when the entry has a poly creator, and copies the data
        object counts. */
    bool initOpaqueNode(OpaqueNode* n, std::int32_t index, bool polyphonic) override;

    std::int32_t getNumDataObjects(std::int32_t index, std::int32_t dataType) const override;
    std::int32_t getWrapperType(std::int32_t index) const override;

    std::int32_t getHash(std::int32_t) const override { return -1; }
    Error getError() const override { return {}; }
    void clearError() override {}
    bool isThirdPartyNode(std::int32_t) const override { return false; }

protected:
    juce::Array<Entry> entries;

    JUCE_DECLARE_NON_COPYABLE(StaticLibraryHostFactory)
};

} // namespace dll
} // namespace weavenet
