// A tiny compiled-node library for the library host tests. It fills the
// opaque node's public layout directly and calls nothing of the framework,
// so it links against nothing but the C++ runtime.

#include "weavenet/core/Error.h"
#include "weavenet/hosting/OpaqueNode.h"

#include <cstdint>
#include <cstring>
#include <new>

#define TEST_NODE_EXPORT extern "C" __attribute__((visibility("default")))

// The JUCE headers only describe the node layout here; no JUCE code is
// linked, so the library answers JUCE's build-mode link check itself.
#if JUCE_DEBUG
juce::this_will_fail_to_link_if_some_of_your_compile_units_are_built_in_debug_mode::
    this_will_fail_to_link_if_some_of_your_compile_units_are_built_in_debug_mode() noexcept
{
}
#else
juce::this_will_fail_to_link_if_some_of_your_compile_units_are_built_in_release_mode::
    this_will_fail_to_link_if_some_of_your_compile_units_are_built_in_release_mode() noexcept
{
}
#endif

namespace
{
struct TestLibraryGain
{
    float gain = 0.5f;
    std::int32_t blockSize = 0;
};

weavenet::ErrorC lastError;
std::int32_t numThirdPartyQueries = 0;
std::int32_t numDeInits = 0;

const char* const nodeIds[] = {"library_gain", "library_poly_gain"};

void testLibraryDestroy(void* obj)
{
    static_cast<TestLibraryGain*>(obj)->~TestLibraryGain();
}

void testLibraryPrepare(void* obj, weavenet::PrepareSpecs* specs)
{
    static_cast<TestLibraryGain*>(obj)->blockSize = specs->blockSize;

    if (specs->blockSize > 4096)
        lastError = {weavenet::Error::BlockSizeMismatch, 4096, specs->blockSize};
}

void testLibraryReset(void*) {}

void testLibraryProcess(void* obj, weavenet::ProcessData& d)
{
    const float g = static_cast<TestLibraryGain*>(obj)->gain;

    for (int c = 0; c < d.numChannels; ++c)
        for (int i = 0; i < d.numSamples; ++i)
            d.data[c][i] *= g;
}
} // namespace

TEST_NODE_EXPORT std::int32_t getHash(std::int32_t index)
{
    return 1000 + index;
}

TEST_NODE_EXPORT std::int32_t getWrapperType(std::int32_t index)
{
    return index == 1 ? 1 : 0;
}

#if !defined(TEST_LIBRARY_WITHOUT_NUM_NODES)
TEST_NODE_EXPORT std::int32_t getNumNodes()
{
    return 2;
}
#endif

TEST_NODE_EXPORT std::int32_t getNodeId(std::int32_t index, char* buffer)
{
    if (index < 0 || index > 1)
        return 0;

    const auto length = std::strlen(nodeIds[index]);
    std::memcpy(buffer, nodeIds[index], length);
    return static_cast<std::int32_t>(length);
}

TEST_NODE_EXPORT void initOpaqueNode(weavenet::OpaqueNode* n, std::int32_t index, bool polyphonic)
{
    // the object lives in the node's inline storage at a 16-byte aligned address
    auto address = reinterpret_cast<std::uintptr_t>(n->inlineStorage);
    address = (address + 15) & ~static_cast<std::uintptr_t>(15);

    n->objectPtr = reinterpret_cast<void*>(address);
    n->objectSize = sizeof(TestLibraryGain);
    new (n->objectPtr) TestLibraryGain();

    n->destructFunc = testLibraryDestroy;
    n->prepareFunc = testLibraryPrepare;
    n->resetFunc = testLibraryReset;
    n->processFunc = testLibraryProcess;
    n->numChannels = 2;
    n->isPoly = polyphonic && index == 1;
    n->canBePolyphonic = index == 1;
}

TEST_NODE_EXPORT void deInitOpaqueNode(weavenet::OpaqueNode*)
{
    ++numDeInits;
}

TEST_NODE_EXPORT std::int32_t getNumDataObjects(std::int32_t index, std::int32_t dataType)
{
    // node 0 uses one slider pack, node 1 two tables
    if (index == 0)
        return dataType == 1 ? 1 : 0;

    return dataType == 0 ? 2 : 0;
}

TEST_NODE_EXPORT weavenet::ErrorC getError()
{
    return lastError;
}

TEST_NODE_EXPORT void clearError()
{
    lastError = {};
}

TEST_NODE_EXPORT bool isThirdPartyNode(std::int32_t index)
{
    ++numThirdPartyQueries;
    return index == 1;
}

#if !defined(TEST_LIBRARY_WITHOUT_VERSION)
TEST_NODE_EXPORT std::int32_t getDllVersionCounter()
{
#if defined(TEST_LIBRARY_VERSION)
    return TEST_LIBRARY_VERSION;
#else
    return 3;
#endif
}
#endif

// Probes for the tests, not part of the library interface.
TEST_NODE_EXPORT std::int32_t getNumThirdPartyQueries()
{
    return numThirdPartyQueries;
}

TEST_NODE_EXPORT std::int32_t getNumDeInits()
{
    return numDeInits;
}
