#pragma once

// Helpers the pool tests share: pool data streams built by hand, a listener
// that counts the pool's change messages and a file handler rooted in one
// temporary folder.

#include "resources/files/FileHandlerBase.h"
#include "resources/pools/PoolBase.h"

#include "core/compression/ZCompressor.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace runa::test
{

/** A pool data stream: the size of the compressed metadata tree, the tree, then the chunks. */
inline juce::MemoryBlock poolDataStream(const juce::ValueTree& metadata, const juce::MemoryBlock& chunks)
{
    juce::MemoryOutputStream tree;
    metadata.writeToStream(tree);

    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor(2, 19);
    juce::MemoryBlock frame;
    EXPECT_TRUE(compressor.compress(tree.getMemoryBlock(), frame).wasOk());

    juce::MemoryOutputStream out;
    out.writeInt64(static_cast<juce::int64>(frame.getSize()));
    out.write(frame.getData(), frame.getSize());
    out.write(chunks.getData(), chunks.getSize());
    return out.getMemoryBlock();
}

/** A pool data stream holding one entry whose data is the whole chunk. */
inline juce::MemoryBlock poolStreamWithChunk(const juce::String& id, const juce::MemoryBlock& chunk)
{
    juce::ValueTree data("PoolData");
    juce::ValueTree item("Item");
    item.setProperty("ID", id, nullptr);
    item.setProperty("HashCode", static_cast<juce::int64>(id.hashCode64()), nullptr);
    item.setProperty("ChunkStart", static_cast<juce::int64>(0), nullptr);
    item.setProperty("ChunkEnd", static_cast<juce::int64>(chunk.getSize()), nullptr);
    data.appendChild(item, nullptr);

    return poolDataStream(data, chunk);
}

/** Counts each kind of pool message and keeps the reference of the last change or reload. */
struct PoolMessageCounter : public PoolBase::Listener
{
    void entryAdded() override { ++added; }
    void entryRemoved() override { ++removed; }
    void entryChanged(PoolReference r) override
    {
        ++changed;
        last = r.getReferenceString();
    }
    void entryReloaded(PoolReference r) override
    {
        ++reloaded;
        last = r.getReferenceString();
    }

    void reset() { added = removed = changed = reloaded = 0; }

    int added = 0, removed = 0, changed = 0, reloaded = 0;
    juce::String last;
};

/** A file handler whose every sub-folder is a child of one temporary folder. */
struct PoolTestFolderHandler : public FileHandlerBase
{
    explicit PoolTestFolderHandler(const juce::File& r) : FileHandlerBase(nullptr), root(r) {}

    juce::File getRootFolder() const override { return root; }
    juce::File getSubDirectory(SubDirectory t) const override { return root.getChildFile(getSubDirectoryName(t)); }

    juce::File root;
};

} // namespace runa::test
