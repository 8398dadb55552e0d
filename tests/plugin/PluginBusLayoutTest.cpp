/*
 * Checks which speaker arrangements the plug-in takes when offered one input and one output bus:
 * with stereo on the other side, the tested two-channel arrangements pass and the mono,
 * multichannel and empty ones are refused. The first test asks the VST3 processor inside the
 * hosted instance directly, the second goes through JUCE's own layout check. The direct calls come
 * before the instance is prepared, because VST3 lets a host change bus arrangements only while the
 * component is inactive.
 */
#include "tests/plugin/PluginTestSupport.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/vstspeaker.h>

namespace runa::plugintest
{
namespace
{

namespace Arr = Steinberg::Vst::SpeakerArr;
using Steinberg::Vst::SpeakerArrangement;

/** The bundle's processor as a VST3 host sees it, before it is activated. */
Steinberg::Vst::IAudioProcessor* audioProcessorOf(juce::AudioPluginInstance& instance)
{
    // JUCE calls visitVST3Client only for a VST3 instance, so with another format component stays
    // null and the function returns null.
    struct ComponentVisitor : juce::ExtensionsVisitor
    {
        void visitVST3Client(const VST3Client& client) override
        {
            component = static_cast<Steinberg::Vst::IComponent*>(client.getIComponentPtr());
        }

        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    instance.getExtensions(visitor);
    auto* component = visitor.component;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;

    // queryInterface adds a reference to the interface it hands out, so a caller that gets a
    // non-null result has to release it.
    if (component != nullptr)
        component->queryInterface(Steinberg::Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor));

    return processor;
}

TEST_F(LoadedPlugin, AcceptsEveryPairOfSpeakers)
{
    auto* processor = audioProcessorOf(host.getInstance());
    ASSERT_NE(processor, nullptr);

    // the arrangements a validator walks through; the empty one is a disabled bus
    const std::pair<SpeakerArrangement, const char*> pairs[] = {
        {Arr::kStereo, "stereo"},
        {Arr::kStereoSurround, "stereo surround"},
        {Arr::kStereoCenter, "stereo centre"},
        {Arr::kStereoSide, "stereo side"},
        {Arr::kStereoCLfe, "centre + LFE"},
        {Arr::kStereoTF, "top front"},
        {Arr::kStereoTS, "top side"},
        {Arr::kStereoTR, "top rear"},
        {Arr::kStereoBF, "bottom front"},
    };

    const std::pair<SpeakerArrangement, const char*> others[] = {
        {Arr::kEmpty, "disabled"},  {Arr::kMono, "mono"},          {Arr::k30Cine, "LCR"},
        {Arr::k30Music, "LRS"},     {Arr::k31Cine, "LCR + LFE"},   {Arr::k40Cine, "LCRS"},
        {Arr::k40Music, "quad"},    {Arr::k41Music, "quad + LFE"}, {Arr::k50, "5.0"},
        {Arr::k51, "5.1"},          {Arr::k61Music, "6.1"},        {Arr::k70Cine, "7.0 cine"},
        {Arr::k71Cine, "7.1 cine"}, {Arr::k71Music, "7.1 music"},  {Arr::kAmbi1stOrderACN, "first-order ambisonics"},
    };

    // The parameters are copies, so their addresses can serve as the one-element arrays the call
    // takes. Any result other than kResultTrue counts as a refusal.
    auto accepts = [processor](SpeakerArrangement in, SpeakerArrangement out)
    { return processor->setBusArrangements(&in, 1, &out, 1) == Steinberg::kResultTrue; };

    // Each arrangement is tried as input, as output and as both: for mono that is mono to stereo,
    // stereo to mono, then mono to mono. The third case shows that matching sides alone are not
    // enough.
    for (const auto& [arrangement, name] : others)
    {
        EXPECT_FALSE(accepts(arrangement, Arr::kStereo)) << name << " in, stereo out";
        EXPECT_FALSE(accepts(Arr::kStereo, arrangement)) << "stereo in, " << name << " out";
        EXPECT_FALSE(accepts(arrangement, arrangement)) << name << " in and out";
    }

    for (const auto& [arrangement, name] : pairs)
    {
        EXPECT_TRUE(accepts(arrangement, Arr::kStereo)) << name << " in, stereo out";
        EXPECT_TRUE(accepts(Arr::kStereo, arrangement)) << "stereo in, " << name << " out";
    }

    // Offered last, so the preparation below follows an accepted plain stereo layout.
    EXPECT_TRUE(accepts(Arr::kStereo, Arr::kStereo));
    // Gives back the reference taken in audioProcessorOf; processor must not be used after this.
    processor->release();

    // after all of them the host gets its stereo pair
    ASSERT_TRUE(host.prepare(48000.0, 512, error)) << error;
    EXPECT_EQ(host.getInstance().getTotalNumInputChannels(), 2);
    EXPECT_EQ(host.getInstance().getTotalNumOutputChannels(), 2);
}

TEST_F(LoadedPlugin, HostLayoutChecksAcceptTwoChannels)
{
    using Set = juce::AudioChannelSet;
    const std::pair<Set, const char*> others[] = {
        {Set::mono(), "mono"},         {Set::createLCR(), "LCR"},     {Set::quadraphonic(), "quad"},
        {Set::create5point1(), "5.1"}, {Set::create7point1(), "7.1"},
    };

    // The check takes a complete layout, so both buses are filled in even though only one side
    // varies.
    auto layout = [](const Set& in, const Set& out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add(in);
        l.outputBuses.add(out);
        return l;
    };

    auto& instance = host.getInstance();

    for (const auto& [set, name] : others)
    {
        EXPECT_FALSE(instance.checkBusesLayoutSupported(layout(set, Set::stereo()))) << name << " in";
        EXPECT_FALSE(instance.checkBusesLayoutSupported(layout(Set::stereo(), set))) << name << " out";
    }

    // (VST3 has no arrangement for an unnamed pair: the host side refuses a
    // discrete pair before the plug-in is asked)
    for (const auto& set : {Set::stereo(), Set::channelSetWithChannels({Set::centre, Set::LFE}),
                            Set::channelSetWithChannels({Set::leftSurroundSide, Set::rightSurroundSide})})
    {
        // Centre with LFE and the two side surrounds are pairs without a left and right speaker,
        // so they show that two channels suffice whatever the speakers are.
        EXPECT_TRUE(instance.checkBusesLayoutSupported(layout(set, Set::stereo()))) << set.getDescription();
        EXPECT_TRUE(instance.checkBusesLayoutSupported(layout(Set::stereo(), set))) << set.getDescription();
    }
}

} // namespace
} // namespace runa::plugintest
