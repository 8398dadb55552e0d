/*
 * Drives a parametric equaliser through its band list, its flat attribute index, its saved tree
 * and its audio processing. The fixture creates and prepares one eq and records the messages it
 * broadcasts, so tests can compare the whole sequence of announcements. Sines rendered block by
 * block show what the bands do to the level. The last two tests cover the audio side: no
 * allocation while processing, and band edits while another thread renders.
 */
#include "modules/effects/CurveEq.h"

#include "tests/AllocationCounting.h"
#include "tests/modules/doc/ModuleTreeFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

using Dispatch = dispatch::DispatchType;

/** Collects the eq broadcaster's messages as "type:value". */
struct EventLog
{
    std::vector<juce::String> events;
    // Lets a listener refer to the log weakly, without owning it.
    JUCE_DECLARE_WEAK_REFERENCEABLE(EventLog)
};

class CurveEqTest : public test::ModuleTreeTest
{
protected:
    // The rate and block size match those of makeSine and peakAfter. Registering the listener logs
    // nothing by itself, and messages arrive before the announcing call returns: the tests compare
    // events without waiting.
    CurveEqTest()
    {
        eq = make<CurveEq>("EQ");
        eq->prepareToPlay(44100.0, 512);
        eq->getEqBroadcaster().addListener(
            log,
            [](EventLog& l, const juce::String& type, const juce::var& value)
            { l.events.push_back(type + ":" + value.toString()); },
            false);
    }

    static juce::AudioSampleBuffer makeSine(double frequency, int numSamples)
    {
        juce::AudioSampleBuffer b(2, numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto v = static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * frequency * i / 44100.0));
            b.setSample(0, i, v);
            b.setSample(1, i, v);
        }

        return b;
    }

    /** The peak of the last 4096 samples of a sine through the equaliser. */
    float peakAfter(double frequency)
    {
        // One second of signal leaves the filters time to settle before the measured stretch.
        // 44100 is not a multiple of 512: 86 full blocks cover 44032 samples, and the last one has
        // 68.
        auto b = makeSine(frequency, 44100);

        for (int pos = 0; pos < b.getNumSamples(); pos += 512)
            eq->applyEffect(b, pos, juce::jmin(512, b.getNumSamples() - pos));

        return b.getMagnitude(0, b.getNumSamples() - 4096, 4096);
    }

    EventLog log;
    // Bound to log, so log has to be declared first.
    std::vector<juce::String>& events = log.events;
    CurveEq* eq = nullptr;
};

TEST_F(CurveEqTest, AttributesAreAddressedPerBand)
{
    for (int i = 0; i < 3; ++i)
        eq->addFilterBand(100.0 * (i + 1), 1.0);

    EXPECT_EQ(eq->getNumParameters(), 15);

    struct Case
    {
        int index;
        float value;
        float expected;
    };

    // An index is band * 5 + attribute: 11 is attribute 1 of band 2, its frequency. Values out of
    // range are held at the nearest bound, a type loses its fraction (2.7 becomes 2), and the
    // enabled switch turns on from 0.5.
    for (const auto& c : {Case{5, 6.0f, 6.0f}, Case{11, 5000.0f, 5000.0f}, Case{2, 2.0f, 2.0f},
                          Case{0, -120.0f, -100.0f}, Case{12, 0.0f, 0.3f}, Case{6, 30000.0f, 20000.0f},
                          Case{3, 0.49f, 0.0f}, Case{8, 0.5f, 1.0f}, Case{4, 2.7f, 2.0f}, Case{9, 9.0f, 5.0f}})
    {
        eq->setAttribute(c.index, c.value, Dispatch::dontSendNotification);
        EXPECT_NEAR(eq->getAttribute(c.index), c.expected, 1e-4) << c.index;
    }

    // With three bands 14 is the last index. Writes on either side of the range are ignored, reads
    // give 0, and no band is created.
    eq->setAttribute(15, 3.0f, Dispatch::dontSendNotification);
    eq->setAttribute(-1, 3.0f, Dispatch::dontSendNotification);
    EXPECT_EQ(eq->getAttribute(15), 0.0f);
    EXPECT_EQ(eq->getAttribute(-1), 0.0f);
    EXPECT_EQ(eq->getNumParameters(), 15);
}

TEST_F(CurveEqTest, BandsAreInsertedAndRemovedAndAnnounced)
{
    eq->addFilterBand(100.0, 1.0);
    eq->addFilterBand(200.0, 1.0);
    // Index 0 puts 300 Hz in front. Index 9 is past the end, so 400 Hz is appended and announced
    // as 3, the place it really got. The order is now 300, 100, 200, 400.
    eq->addFilterBand(300.0, 2.0, 0);
    eq->addFilterBand(400.0, 1.0, 9);

    ASSERT_EQ(eq->getNumFilterBands(), 4);
    EXPECT_EQ(eq->getAttribute(CurveEq::Freq), 300.0f);
    // addFilterBand takes a linear gain, while the attribute is in decibels: a factor of 2 reads
    // as 6.0206.
    EXPECT_NEAR(eq->getAttribute(CurveEq::Gain), 6.0206f, 1e-3);
    EXPECT_EQ(eq->getAttribute(CurveEq::BandOffset + CurveEq::Freq), 100.0f);
    EXPECT_EQ(eq->getAttribute(CurveEq::Type), static_cast<float>(CurveEq::Peak));
    EXPECT_EQ(eq->getAttribute(CurveEq::Enabled), 1.0f);

    // 7 is out of range: nothing removed, nothing announced; -1 is the last band
    eq->removeFilterBand(1);
    eq->removeFilterBand(7);
    eq->removeFilterBand(-1);

    EXPECT_EQ(eq->getNumFilterBands(), 2);
    EXPECT_EQ(eq->getAttribute(CurveEq::Freq), 300.0f);
    EXPECT_EQ(eq->getAttribute(CurveEq::BandOffset + CurveEq::Freq), 200.0f);

    // Removing band 1 leaves 300, 200, 400, so -1 then removes 400 and is announced as 2, never as
    // -1.
    std::vector<juce::String> expected{"BandAdded:0", "BandAdded:1",   "BandAdded:0",
                                       "BandAdded:3", "BandRemoved:1", "BandRemoved:2"};
    EXPECT_EQ(events, expected);

    // removing until the list is empty, then from the empty list
    eq->removeFilterBand(-1);
    // Two bands are left, so the first two calls remove bands 1 and 0. The other two find an empty
    // list and announce nothing.
    eq->removeFilterBand(-1);
    eq->removeFilterBand(-1);
    eq->removeFilterBand(0);
    EXPECT_EQ(eq->getNumFilterBands(), 0);
    expected.push_back("BandRemoved:1");
    expected.push_back("BandRemoved:0");
    EXPECT_EQ(events, expected);
}

TEST_F(CurveEqTest, BandsFilterInSeriesAndDisabledOnesAreSkipped)
{
    auto dry = makeSine(1000.0, 512);
    // The copy has its own samples, so dry keeps the input while wet is processed in place.
    auto wet = dry;
    eq->applyEffect(wet, 0, 512);

    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(wet.getSample(0, i), dry.getSample(0, i)) << "no band, no change";

    eq->addFilterBand(1000.0, 1.0);
    eq->setAttribute(CurveEq::Type, CurveEq::LowPass, Dispatch::dontSendNotification);
    eq->setAttribute(CurveEq::Freq, 200.0f, Dispatch::dontSendNotification);
    // 5000 Hz is 25 times the cut-off, far enough up for the low pass to leave almost nothing.
    EXPECT_LT(peakAfter(5000.0), 0.05f);

    eq->setAttribute(CurveEq::Enabled, 0.0f, Dispatch::dontSendNotification);
    EXPECT_NEAR(peakAfter(5000.0), 1.0f, 1e-3);

    // a band cut to silence stays silent, not NaN
    eq->setAttribute(CurveEq::Enabled, 1.0f, Dispatch::dontSendNotification);
    eq->setAttribute(CurveEq::Type, CurveEq::Peak, Dispatch::dontSendNotification);
    eq->setAttribute(CurveEq::Freq, 5000.0f, Dispatch::dontSendNotification);
    // The gain is held at -100 dB. The sine sits right on the band's frequency, where the cut is
    // deepest.
    eq->setAttribute(CurveEq::Gain, -120.0f, Dispatch::dontSendNotification);
    const float peak = peakAfter(5000.0);
    EXPECT_TRUE(std::isfinite(peak));
    EXPECT_LT(peak, 0.01f);

    // The coefficients are checked on their own because a peak found by comparing samples need not
    // reveal a NaN.
    const auto c = eq->getCoefficients(0);

    for (auto v : c.coefficients)
        EXPECT_TRUE(std::isfinite(v));
}

TEST_F(CurveEqTest, StateRoundTripsAndFillsMissingKeysWithZero)
{
    eq->addFilterBand(500.0, 2.0);
    eq->addFilterBand(3000.0, 0.5);
    // Band 1 gets its own Q and is switched off, so a load that mixed up the two bands would show.
    eq->setAttribute(CurveEq::BandOffset + CurveEq::Q, 4.0f, Dispatch::dontSendNotification);
    eq->setAttribute(CurveEq::BandOffset + CurveEq::Enabled, 0.0f, Dispatch::dontSendNotification);
    eq->getFFTBuffer()->setActive(true);

    const auto saved = eq->saveToValueTree();
    // The keys run on across bands: two bands of five values are Band0 to Band9.
    EXPECT_EQ(static_cast<int>(saved.getProperty("NumFilters")), 2);
    EXPECT_TRUE(saved.hasProperty("Band9"));
    EXPECT_FALSE(saved.hasProperty("Band10"));

    auto* copy = make<CurveEq>("EQ");
    copy->prepareToPlay(44100.0, 512);
    copy->loadFromValueTree(saved);

    ASSERT_EQ(copy->getNumFilterBands(), 2);

    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(copy->getAttribute(i), eq->getAttribute(i), 1e-4) << i;

    EXPECT_TRUE(copy->getFFTBuffer()->isActive());

    // only band 0's keys, no "FFTEnabled"
    juce::ValueTree partial(saved.getType());
    partial.setProperty("Type", "CurveEq", nullptr);
    partial.setProperty("ID", "EQ", nullptr);
    partial.setProperty("NumFilters", 2, nullptr);

    for (int i = 0; i < 5; ++i)
        partial.setProperty("Band" + juce::String(i), saved.getProperty("Band" + juce::String(i)), nullptr);

    // Clears what the first two bands announced, so that only the messages of the load remain.
    events.clear();
    eq->loadFromValueTree(partial);

    ASSERT_EQ(eq->getNumFilterBands(), 2);
    EXPECT_EQ(eq->getAttribute(CurveEq::Freq), 500.0f);
    // Missing keys count as 0, and the ranges then apply: the frequency rises to 20 Hz and Q to
    // 0.3, while type 0 is the low pass and enabled 0 is off.
    EXPECT_EQ(eq->getAttribute(5 + CurveEq::Freq), 20.0f);
    EXPECT_NEAR(eq->getAttribute(5 + CurveEq::Q), 0.3f, 1e-6);
    EXPECT_EQ(eq->getAttribute(5 + CurveEq::Type), static_cast<float>(CurveEq::LowPass));
    EXPECT_EQ(eq->getAttribute(5 + CurveEq::Enabled), 0.0f);
    EXPECT_FALSE(eq->getFFTBuffer()->isActive());
    // A load replaces the bands without announcing them; only the spectrum switch is sent.
    EXPECT_EQ(events, std::vector<juce::String>{"FFTEnabled:0"});

    // a broken count loads no band rather than failing
    partial.setProperty("NumFilters", -4, nullptr);
    eq->loadFromValueTree(partial);
    EXPECT_EQ(eq->getNumFilterBands(), 0);
    EXPECT_EQ(eq->getNumParameters(), 0);
}

TEST_F(CurveEqTest, ProcessingWithTheSpectrumOnDoesNotAllocate)
{
    for (int i = 0; i < 8; ++i)
        eq->addFilterBand(100.0 * (i + 1), 2.0);

    eq->getFFTBuffer()->setActive(true);
    auto b = makeSine(440.0, 512);
    // One block runs before counting starts, so anything set up on first use is not counted.
    eq->applyEffect(b, 0, 512);

    test::ScopedAllocationCounter counter;

    for (int i = 0; i < 50; ++i)
    {
        // Moving the frequency before each block brings the filter update into the count as well
        // as the processing.
        eq->setAttribute(CurveEq::Freq, 200.0f + i, Dispatch::dontSendNotification);
        eq->applyEffect(b, 0, 512);
    }

    EXPECT_EQ(counter.getNumAllocations(), 0);
}

TEST_F(CurveEqTest, BandsChangeWhileTheAudioThreadProcesses)
{
    eq->addFilterBand(300.0, 2.0);
    std::atomic<bool> done{false};

    std::thread audio(
        [&]
        {
            auto b = makeSine(440.0, 512);

            while (!done.load())
            {
                // Held for one block at a time, so the other thread can get in between blocks. The
                // edits below take no lock themselves: the eq's own methods have to keep them
                // apart from applyEffect.
                const juce::ScopedLock sl(mc->getLock());
                eq->applyEffect(b, 0, 512);
            }
        });

    for (int i = 0; i < 200; ++i)
    {
        // The index cycles through 0, 1 and 2, so bands are inserted at the front and further in
        // while the list is being processed.
        eq->addFilterBand(100.0 + i, 1.5, i % 3);
        eq->setAttribute(CurveEq::Freq, 200.0f + i, Dispatch::dontSendNotification);
        eq->setAttribute(CurveEq::Type, static_cast<float>(i % 6), Dispatch::dontSendNotification);
        eq->getCoefficients(0);

        if (i % 2 == 1)
            eq->removeFilterBand(0);
    }

    // Set before join, or the loop would never end. Nothing may return from the test before the
    // join, because destroying a thread that is still joinable terminates the program.
    done = true;
    audio.join();
    // One band at the start, 200 added and 100 removed on the odd passes: 1 + 200 - 100 = 101.
    EXPECT_EQ(eq->getNumFilterBands(), 101);
}

} // namespace
} // namespace runa
