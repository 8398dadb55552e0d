#pragma once

#include "tests/modules/synth/TestMasterChain.h"
#include "tests/product/node/NodeTestHelpers.h"
#include "weavenet/hardcoded/HardcodedSwappableEffect.h"

#include <memory>

namespace project
{
namespace test
{

/** A node test with the product's hardcoded module types registered and a
    master chain of eight voices. */
class MasterChainNodeTest : public NodeTest
{
protected:
    static constexpr double SampleRate = 48000.0;
    static constexpr int BlockSize = 512;

    void SetUp() override
    {
        NodeTest::SetUp();
        runa::registerHardcodedModuleTypes(createStaticFactory);
        mc = std::make_unique<runa::test::MasterChainController>(8);
    }

    void TearDown() override
    {
        mc = nullptr;
        NodeTest::TearDown();
    }

    std::unique_ptr<runa::test::MasterChainController> mc;
};

} // namespace test
} // namespace project
