/*
 * Checks the plugin's side towards the host: fixed answers on names, programs and buses, the
 * delayed bypass signal, and the parameters made from automation slots. For the bypass,
 * setLatencySamples stores the latency, updateBypassLatency turns it into one delay line per
 * channel, and processBypassed runs a buffer through those lines in place, so the calls are made
 * in that order. The delay line is also tested alone with a rising ramp, which makes each delay
 * and crossfade readable from the output values. Slots have to be installed before
 * addScriptedParameters turns those open to the host into parameters.
 */
#include "modules/plugin/PluginParameterAudioProcessor.h"

#include "frontend/CustomAutomationData.h"
#include "frontend/UserPresetHandler.h"
#include "tests/modules/plugin/TestPluginProcessor.h"

#include <gtest/gtest.h>

#include <vector>

namespace runa
{
namespace test
{
namespace
{

using DelayLine = PluginParameterAudioProcessor::BypassDelayLine;

juce::AudioProcessor::BusesLayout makeLayout(const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(in);
    layout.outputBuses.add(out);
    return layout;
}

/** Runs a stream of numSamples samples (value n + 1 at sample n) through the
    line in blocks and returns the output. */
std::vector<float> runRamp(DelayLine& line, int firstSample, int numSamples, int blockSize = 3)
{
    // A delay of d turns the value x into x - d, so the output shows the delay directly. The line
    // keeps its history between calls, so firstSample has to go on where the last call ended or
    // the ramp gets a jump.
    std::vector<float> data(static_cast<size_t>(numSamples));

    for (int i = 0; i < numSamples; ++i)
        data[static_cast<size_t>(i)] = static_cast<float>(firstSample + i + 1);

    // Blocks of 3 do not divide a fade of 4 samples, so fades run across block borders. The last
    // block is cut to what is left.
    for (int pos = 0; pos < numSamples; pos += blockSize)
        line.processBlock(data.data() + pos, std::min(blockSize, numSamples - pos));

    return data;
}

/** Sends an impulse on every channel at sample 0 through processBypassed in
    blocks of 512 and returns, per channel, the positions of every non-zero
    output sample. */
std::vector<std::vector<int>> bypassImpulse(PluginParameterAudioProcessor& p, int numChannels, int numSamples)
{
    constexpr int blockSize = 512;
    std::vector<std::vector<int>> hits(static_cast<size_t>(numChannels));
    juce::AudioBuffer<float> block(numChannels, blockSize);

    // Only whole blocks are run, so up to 511 samples more than numSamples may be checked.
    for (int pos = 0; pos < numSamples; pos += blockSize)
    {
        // The buffer still holds the output of the last pass and would be fed in again without
        // this.
        block.clear();

        if (pos == 0)
            for (int c = 0; c < numChannels; ++c)
                block.setSample(c, 0, 1.0f);

        p.processBypassed(block);

        // Recording each non-zero sample, not just the first, reveals an impulse that comes out
        // twice or is spread by a fade.
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < blockSize; ++i)
                if (block.getSample(c, i) != 0.0f)
                    hits[static_cast<size_t>(c)].push_back(pos + i);
    }

    return hits;
}

} // namespace

//==============================================================================
TEST(PluginParameterAudioProcessor, AnswersTheFixedToolkitQueries)
{
    TestPluginProcessor p;

    EXPECT_EQ(p.getName(), "Test Plugin");

    ASSERT_EQ(p.getBusCount(true), 1);
    ASSERT_EQ(p.getBusCount(false), 1);
    EXPECT_EQ(p.getBus(true, 0)->getName(), "Input 1");
    EXPECT_EQ(p.getBus(false, 0)->getName(), "Output 1");
    EXPECT_TRUE(p.getBus(true, 0)->isEnabled());
    EXPECT_TRUE(p.getBus(false, 0)->isEnabled());
    EXPECT_EQ(p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ(p.getMainBusNumOutputChannels(), 2);

    // Only index 1 is "Right"; the others, including -1 and those past the last channel, answer
    // "Left".
    for (int index : {-1, 0, 1, 2, 5})
    {
        const juce::String expected = index == 1 ? "Right" : "Left";
        EXPECT_EQ(p.getInputChannelName(index), expected) << index;
        EXPECT_EQ(p.getOutputChannelName(index), expected) << index;
        EXPECT_TRUE(p.isInputChannelStereoPair(index));
        EXPECT_TRUE(p.isOutputChannelStereoPair(index));
    }

    EXPECT_EQ(p.getNumPrograms(), 1);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    // There is one fixed program, so selecting another and renaming it must both have no effect.
    p.setCurrentProgram(3);
    p.changeProgramName(0, "Renamed");
    EXPECT_EQ(p.getCurrentProgram(), 0);
    EXPECT_EQ(p.getProgramName(0), "Default");
}

TEST(PluginParameterAudioProcessor, AcceptsTwoChannelsInAndOut)
{
    struct Case
    {
        juce::AudioChannelSet in, out;
        bool accepted;
    };

    // What counts is the number of channels and not their names: exactly two in and two out are
    // accepted.
    const Case cases[] = {
        {juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true},
        {juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), false},
        {juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), false},
        {juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), false},
        {juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::stereo(), false},
        {juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo(), false},
        {juce::AudioChannelSet::discreteChannels(3), juce::AudioChannelSet::stereo(), false},
        // two channels that are not called left and right are a pair as well
        {juce::AudioChannelSet::discreteChannels(2), juce::AudioChannelSet::stereo(), true},
        {juce::AudioChannelSet::stereo(), juce::AudioChannelSet::discreteChannels(2), true},
        {juce::AudioChannelSet::discreteChannels(2), juce::AudioChannelSet::discreteChannels(2), true},
        {juce::AudioChannelSet::channelSetWithChannels({juce::AudioChannelSet::centre, juce::AudioChannelSet::LFE}),
         juce::AudioChannelSet::stereo(), true},
        {juce::AudioChannelSet::stereo(),
         juce::AudioChannelSet::channelSetWithChannels(
             {juce::AudioChannelSet::leftSurroundSide, juce::AudioChannelSet::rightSurroundSide}),
         true},
    };

    for (const auto& c : cases)
    {
        TestPluginProcessor p;
        const auto layout = makeLayout(c.in, c.out);
        const auto description = c.in.getDescription() + " -> " + c.out.getDescription();

        // The query and the actual change must agree, and a refused layout must leave the stereo
        // default in place.
        EXPECT_EQ(p.checkBusesLayoutSupported(layout), c.accepted) << description;
        EXPECT_EQ(p.setBusesLayout(layout), c.accepted) << description;

        // every layout taken or refused leaves two channels each way
        EXPECT_EQ(p.getMainBusNumInputChannels(), 2) << description;
        EXPECT_EQ(p.getMainBusNumOutputChannels(), 2) << description;
    }
}

TEST(PluginParameterAudioProcessor, NonRealtimeReachesControllerAndToolkit)
{
    TestPluginProcessor p;
    // The same object is seen through two base classes, each with its own isNonRealtime. One
    // setNonRealtime call has to reach both, or the two would disagree about offline rendering.
    MainController& mc = p;
    juce::AudioProcessor& ap = p;

    for (bool offline : {true, false, true})
    {
        p.setNonRealtime(offline);
        EXPECT_EQ(mc.isNonRealtime(), offline);
        EXPECT_EQ(ap.isNonRealtime(), offline);
    }
}

//==============================================================================
TEST(PluginParameterAudioProcessor, BypassDelaysByTheReportedLatency)
{
    struct Case
    {
        int latency;
        int expectedDelay;
    };

    // The delay stops at 32767 samples. For 40000 the reported bypass latency stays 40000 while
    // the signal is only 32767 late.
    const Case cases[] = {{1, 1}, {100, 100}, {511, 511}, {512, 512}, {32767, 32767}, {40000, 32767}};

    for (const auto& c : cases)
    {
        TestPluginProcessor p;
        p.setLatencySamples(c.latency);
        p.updateBypassLatency(48000.0);

        EXPECT_EQ(p.getBypassLatency(), c.latency);
        EXPECT_EQ(p.getNumBypassDelayLines(), 2);

        // The extra 1024 samples leave room to catch a second hit after the expected one. A single
        // hit also shows that new lines start at their delay without a fade, which would let part
        // of the impulse through at sample 0.
        const auto hits = bypassImpulse(p, 2, c.expectedDelay + 1024);

        for (const auto& channel : hits)
        {
            ASSERT_EQ(channel.size(), 1u) << "latency " << c.latency;
            EXPECT_EQ(channel.front(), c.expectedDelay) << "latency " << c.latency;
        }
    }
}

TEST(PluginParameterAudioProcessor, BypassWithoutLatencyLeavesTheBufferAlone)
{
    TestPluginProcessor p;
    p.updateBypassLatency(44100.0);

    EXPECT_EQ(p.getBypassLatency(), 0);
    EXPECT_EQ(p.getNumBypassDelayLines(), 0);

    juce::AudioBuffer<float> buffer(2, 64);

    // Each sample has its own value, such as 105 for channel 1 at sample 5, so a shift or a mix-up
    // of channels would show.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            buffer.setSample(c, i, static_cast<float>(c * 100 + i));

    juce::AudioBuffer<float> original(buffer);
    p.processBypassed(buffer);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(buffer.getSample(c, i), original.getSample(c, i));
}

TEST(PluginParameterAudioProcessor, LatencyChangesRebuildTheLinesOnlyWhenNeeded)
{
    TestPluginProcessor p;
    p.setLatencySamples(100);
    p.updateBypassLatency(44100.0);

    // an impulse enters; preparing again with the same latency must not lose it
    juce::AudioBuffer<float> block(2, 64);
    block.clear();
    block.setSample(0, 0, 1.0f);
    p.processBypassed(block);

    p.updateBypassLatency(44100.0);

    block.clear();
    p.processBypassed(block);
    // The impulse went in at sample 0 and is due at 100. The second block starts at 64, so it
    // appears at 100 - 64 = 36, provided the repeated update kept the line's contents.
    EXPECT_EQ(block.getSample(0, 36), 1.0f);

    // a new latency applies at once to fresh lines
    p.setLatencySamples(10);
    p.updateBypassLatency(44100.0);
    EXPECT_EQ(p.getBypassLatency(), 10);

    // One hit at 10 shows that the new lines neither fade over from the old delay nor bring along
    // old content.
    auto hits = bypassImpulse(p, 2, 1024);
    ASSERT_EQ(hits[0].size(), 1u);
    EXPECT_EQ(hits[0].front(), 10);

    // without latency the dry signal must not stay late
    p.setLatencySamples(0);
    p.updateBypassLatency(44100.0);
    EXPECT_EQ(p.getBypassLatency(), 0);

    hits = bypassImpulse(p, 2, 1024);
    ASSERT_EQ(hits[0].size(), 1u);
    EXPECT_EQ(hits[0].front(), 0);
}

TEST(PluginParameterAudioProcessor, BypassCopesWithOtherChannelCounts)
{
    TestPluginProcessor p;
    p.setLatencySamples(5);
    p.updateBypassLatency(44100.0);

    // a channel without a line passes unchanged
    juce::AudioBuffer<float> wide(3, 16);
    wide.clear();

    for (int c = 0; c < 3; ++c)
        wide.setSample(c, 0, 1.0f);

    // Two lines exist for three channels. The first two come out 5 samples late, the third keeps
    // its impulse at 0.
    p.processBypassed(wide);
    EXPECT_EQ(wide.getSample(0, 5), 1.0f);
    EXPECT_EQ(wide.getSample(1, 5), 1.0f);
    EXPECT_EQ(wide.getSample(2, 0), 1.0f);
    EXPECT_EQ(wide.getSample(2, 5), 0.0f);

    // With fewer channels than lines only the first line is needed. Its earlier impulse already
    // came out within the 16 samples of wide, so nothing of it is left to disturb this block.
    juce::AudioBuffer<float> mono(1, 16);
    mono.clear();
    mono.setSample(0, 0, 1.0f);
    p.processBypassed(mono);
    EXPECT_EQ(mono.getSample(0, 0), 0.0f);
    EXPECT_EQ(mono.getSample(0, 5), 1.0f);
}

//==============================================================================
TEST(BypassDelayLine, CrossfadesWhenTheDelayChanges)
{
    DelayLine line;
    line.setFadeLength(4);

    // no delay yet: the signal passes as it is
    auto out = runRamp(line, 0, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[static_cast<size_t>(i)], static_cast<float>(i + 1));

    // from delay 0 to 2 over four samples: x - 2 * c / 4, then x - 2
    line.setDelay(2);
    EXPECT_EQ(line.getDelay(), 2);
    // The fade counts as running from the setDelay call on, before any sample is processed.
    EXPECT_TRUE(line.isFading());

    out = runRamp(line, 8, 6);
    // c counts from 0, so the first sample still has the old delay in full: 9, then 10 - 0.5 =
    // 9.5, up to 12 - 1.5 = 10.5. From 13 on the delay is the full 2, giving 11 and 12.
    const float expected[] = {9.0f, 9.5f, 10.0f, 10.5f, 11.0f, 12.0f};

    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)], expected[i]) << i;

    EXPECT_FALSE(line.isFading());
}

TEST(BypassDelayLine, DelayAskedDuringAFadeWaitsForItsEnd)
{
    DelayLine line;
    line.setFadeLength(4);
    // Eight samples go in first so that the delayed reads later find ramp values and not an empty
    // line.
    runRamp(line, 0, 8);

    line.setDelay(2);

    // still on the first sample of the fade: the newer delay replaces it
    line.setDelay(3);
    EXPECT_EQ(line.getDelay(), 3);
    // -1 means that no delay is waiting; 0 cannot serve for that, as it is a valid request.
    EXPECT_EQ(line.getPendingDelay(), -1);

    runRamp(line, 8, 2);

    // past the first sample: waits, the latest request wins
    line.setDelay(6);
    line.setDelay(0);
    EXPECT_EQ(line.getDelay(), 3);
    // Only one request can wait, so 0 has replaced 6 and the line never goes to 6.
    EXPECT_EQ(line.getPendingDelay(), 0);

    // two more samples end the first fade and start the one back to 0
    runRamp(line, 10, 2);
    // getDelay gives the target of the running fade, so it reads 0 although the output still
    // starts out 3 samples late.
    EXPECT_EQ(line.getDelay(), 0);
    EXPECT_EQ(line.getPendingDelay(), -1);
    EXPECT_TRUE(line.isFading());

    // from delay 3 back to 0: x - 3 * (1 - c / 4), then x
    const auto out = runRamp(line, 12, 6);
    // The ramp goes on at 13: 13 - 3 = 10, 14 - 2.25 = 11.75, 15 - 1.5 = 13.5 and 16 - 0.75 =
    // 15.25. Then 17 and 18 pass without delay.
    const float expected[] = {10.0f, 11.75f, 13.5f, 15.25f, 17.0f, 18.0f};

    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)], expected[i]) << i;
}

TEST(BypassDelayLine, WithoutFadeTheDelaySwitchesAtOnceAndIsLimited)
{
    DelayLine line;
    line.setFadeLength(0);
    runRamp(line, 0, 8);

    line.setDelay(3);
    EXPECT_FALSE(line.isFading());

    auto out = runRamp(line, 8, 2);
    // With a fade length of 0 the first sample after the change has the full delay: 9 - 3 = 6.
    EXPECT_EQ(out[0], 6.0f);
    EXPECT_EQ(out[1], 7.0f);

    // a second change right after applies at once too
    line.setDelay(1);
    out = runRamp(line, 10, 2);
    EXPECT_EQ(out[0], 10.0f);
    EXPECT_EQ(out[1], 11.0f);

    // Requests outside the range are limited and not refused: too large gives MaxDelay, negative
    // gives 0.
    line.setDelay(100000);
    EXPECT_EQ(line.getDelay(), DelayLine::MaxDelay);
    line.setDelay(-4);
    EXPECT_EQ(line.getDelay(), 0);
}

//==============================================================================
namespace
{

MainController::UserPresetHandler::CustomAutomationData::Ptr
makeSlot(MainController& mc, const MainController::UserPresetHandler::CustomAutomationDataList& soFar,
         const juce::String& json)
{
    const auto description = juce::JSON::parse(json);
    // The size of the list so far becomes the index of the new slot, so each slot has to be added
    // before the next one is made.
    return new MainController::UserPresetHandler::CustomAutomationData(soFar, &mc, soFar.size(), description);
}

/** Installs slots A (host), B (not for the host) and C (host). */
void installSlots(TestPluginProcessor& p, bool useCustomModel)
{
    auto& handler = p.getUserPresetHandler();
    // The custom model is on while the list is installed, whatever useCustomModel says. The wanted
    // state is set only at the end, so the slots are there in both cases.
    handler.setUseCustomUserPresetModel(true, false);

    MainController::UserPresetHandler::CustomAutomationDataList list;
    list.add(makeSlot(p, list, R"({"ID": "A", "min": 0, "max": 1, "connections": []})"));
    list.add(makeSlot(p, list, R"({"ID": "B", "allowHostAutomation": false, "connections": []})"));
    list.add(makeSlot(p, list, R"({"ID": "C", "min": 0, "max": 10, "connections": []})"));
    // On failure this leaves only the helper; the test that called it records the failure and runs
    // on.
    ASSERT_TRUE(handler.setCustomAutomationData(list));

    handler.setUseCustomUserPresetModel(useCustomModel, false);
}

juce::StringArray parameterIds(const juce::AudioProcessor& p)
{
    juce::StringArray ids;

    // Parameters without an id are left out. The others keep the processor's order, which the
    // callers compare as one joined string.
    for (auto* param : p.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(param))
            ids.add(withId->paramID + "/" + withId->getName(100));

    return ids;
}

} // namespace

TEST(PluginParameterAudioProcessor, AddsHostParametersForHostSlots)
{
    {
        TestPluginProcessor p;
        installSlots(p, true);
        p.addScriptedParameters();
        // B does not allow host automation and is skipped, and the remaining two keep their order.
        EXPECT_EQ(parameterIds(p).joinIntoString(","), "A/A,C/C");
    }

    {
        // slots without the custom data model in use are not for the host
        TestPluginProcessor p;
        installSlots(p, false);
        p.addScriptedParameters();
        EXPECT_TRUE(p.getParameters().isEmpty());
    }
}

TEST(PluginParameterAudioProcessor, ScriptedParameterReachesEveryParameterWithTheId)
{
    struct RecordingProcessor : public TestPluginProcessor
    {
        // The override only writes down the call, so the test sees which parameters are reached,
        // with index and value, and nothing is changed.
        void setScriptedParameterValue(juce::AudioProcessorParameterWithID& parameter, int index, float value) override
        {
            calls.add(parameter.paramID + "@" + juce::String(index) + "=" + juce::String(value));
        }

        juce::StringArray calls;
    };

    RecordingProcessor p;
    installSlots(p, true);
    p.addScriptedParameters();
    // The parameters are now A at 0, C at 1, this second C at 2 and Cx at 3. The call for "C" must
    // reach both 1 and 2 but not Cx, so the whole id has to match.
    p.addParameter(new juce::AudioParameterFloat(juce::ParameterID("C", 1), "Another C", 0.0f, 1.0f, 0.0f));
    p.addParameter(new juce::AudioParameterFloat(juce::ParameterID("Cx", 1), "Not C", 0.0f, 1.0f, 0.0f));

    p.setScriptedParameter("C", 0.25f);
    EXPECT_EQ(p.calls.joinIntoString(","), "C@1=0.25,C@2=0.25");

    p.calls.clear();
    // B exists as a slot but has no host parameter, so the call finds no match and does nothing.
    p.setScriptedParameter("B", 1.0f);
    EXPECT_TRUE(p.calls.isEmpty());
}

} // namespace test
} // namespace runa
