/*
 * Gives the node tests their shared fixture and small builders for banks, prepare specs, packed
 * values and audio blocks. The fixture points ModelFolder at empty temporary folders, so a node
 * finds a bank only after one has been put there, as writeBank does.
 */
#pragma once

#include "product/engine/Engine.h"
#include "product/node/ModelFolder.h"
#include "product/node/PackedParameter.h"
#include "product/node/QuarnOrvel.h"
#include "product/violin/BankLoader.h"
#include "tests/product/engine/EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace project
{
namespace test
{

using Node = quarn_orvel<1>;

/** Replaces the application-data folders by two empty temporary folders for
    the test's whole life. */
class NodeTest : public ::testing::Test
{
protected:
    void SetUp() override { ModelFolder::setApplicationDataFolders(user.folder, common.folder); }
    void TearDown() override { ModelFolder::resetApplicationDataFolders(); }

    static juce::File modelFolderIn(const quarnorvel::test::TemporaryFolder& applicationData)
    {
        return applicationData.folder.getChildFile("Quarn Weald").getChildFile("QuarnOrvel");
    }

    /** Writes the small sine bank as "<stem>.qob" into the model folder of
        an application-data folder. */
    static bool writeBank(const quarnorvel::test::TemporaryFolder& applicationData, const char* stem)
    {
        // The folder has to be created first; if that fails, && skips the write and the result is
        // false.
        const auto folder = modelFolderIn(applicationData);
        return folder.createDirectory().wasOk() &&
               quarnorvel::test::smallSineBank().writeFile(
                   folder.getChildFile(juce::String(stem) + ".qob").getFullPathName().toStdString());
    }

    static weavenet::PrepareSpecs specs(double sampleRate, int blockSize = 512)
    {
        weavenet::PrepareSpecs s;
        s.sampleRate = sampleRate;
        s.blockSize = blockSize;
        s.numChannels = 2;
        return s;
    }

    // Inverse of the decoder's split: index 24 and raw 9000 give 24 * 16384 + 9000 = 402216. raw
    // is not checked, so values above 16383 run into the next index.
    static double packed(int index, int raw) { return index * static_cast<double>(PackedParameter::Stride) + raw; }

    quarnorvel::test::TemporaryFolder user, common;
};

/** Two channels of a block for ProcessData. */
struct StereoBlock
{
    // data points at the channels array, which points into the two vectors. A copied block would
    // still refer to the original's samples, so build one per signal.
    explicit StereoBlock(int numSamples, float value = 0.0f)
        : left(static_cast<std::size_t>(numSamples), value), right(static_cast<std::size_t>(numSamples), value)
    {
        channels[0] = left.data();
        channels[1] = right.data();
        data.data = channels;
        data.numSamples = numSamples;
        data.numChannels = 2;
    }

    std::vector<float> left, right;
    float* channels[2] = {};
    weavenet::ProcessData data;
};

} // namespace test
} // namespace project
