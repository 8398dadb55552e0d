/*
 * Tests the oscillators from three sides: the phase step each voice gets from frequency and rate,
 * the waveform drawn into a ring buffer, and the image a display component paints from that
 * buffer. Positions are counted in steps of a 2048-entry sine table, so a step is frequency / rate
 * * 2048 throughout. Prepare brings the rate and the voice handler, and the handler's current
 * voice decides whether a note or a reset reaches one voice or all of them. The display tests link
 * oscillator and ring buffer first, then ask for an update and read the result.
 */
#include "weavenet/core/Oscillator.h"
#include "weavenet/core/FmOscillator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace weavenet
{
namespace core
{
namespace
{

struct LinkedOscillator
{
    LinkedOscillator()
    {
        // The link comes before the refresh, because the property object is chosen and drawn from
        // the oscillator that writes to the buffer.
        osc.setExternalData(kolt::ExternalData(rb.get(), 0), 0);
        runa::SimpleRingBuffer::refreshPropertyObject(rb.get());
    }

    /** Asks the ring buffer for a display update, as the updater's timer would. */
    const float* render()
    {
        // Both events are handled within these calls, so the read buffer is up to date when its
        // pointer is returned. The pointer belongs to rb and is valid only as long as that buffer
        // is.
        rb->onComplexDataEvent(runa::ComplexDataUIUpdaterBase::EventType::ContentChange, {});
        rb->onComplexDataEvent(runa::ComplexDataUIUpdaterBase::EventType::DisplayValue, 0.0);
        return rb->getReadBuffer().getReadPointer(0);
    }

    // Declared before the oscillator, so it exists when the constructor links the two and is
    // released only after the oscillator is destroyed.
    runa::SimpleRingBuffer::Ptr rb = new runa::SimpleRingBuffer();
    oscillator<1> osc;
};

// Zero counts as positive, so a wave that starts at 0 and rises adds no change there. For example
// 0, -1, 0, 1 has two changes: into the -1 and out of it.
int countSignChanges(const float* d, int n)
{
    int count = 0;

    for (int i = 1; i < n; ++i)
        if ((d[i - 1] >= 0.0f) != (d[i] >= 0.0f))
            ++count;

    return count;
}

PrepareSpecs specs(double sampleRate)
{
    PrepareSpecs ps;
    ps.sampleRate = sampleRate;
    ps.blockSize = 512;
    ps.numChannels = 2;
    return ps;
}

TEST(Oscillator, SineTableIsSharedAndFreedByItsLastUser)
{
    // The table is shared by the whole process, so the test compares with the count it finds
    // instead of with 0.
    const auto before = OscillatorDisplayProvider::SharedSineTable::getUseCount();
    {
        oscillator<1> a;
        oscillator<256> b;
        EXPECT_EQ(OscillatorDisplayProvider::SharedSineTable::getUseCount(), before + 2);
        EXPECT_EQ(a.sinTable, b.sinTable);
        // Entry 512 is a quarter of the 2048 entries, the sine's maximum, and 1536 is three
        // quarters, its minimum.
        EXPECT_FLOAT_EQ(a.sinTable[512], 1.0f);
        EXPECT_NEAR(a.sinTable[1536], -1.0f, 1e-6f);
    }
    EXPECT_EQ(OscillatorDisplayProvider::SharedSineTable::getUseCount(), before);
}

TEST(Oscillator, RingBufferGetsTheOscillatorPropertiesAtItsSize)
{
    LinkedOscillator l;
    auto po = l.rb->getPropertyObject();
    ASSERT_NE(dynamic_cast<OscillatorDisplayProvider::OscillatorDisplayObject*>(po.get()), nullptr);
    EXPECT_EQ(l.rb->getWriteBuffer().getNumSamples(), 256);
    EXPECT_EQ(l.rb->getWriteBuffer().getNumChannels(), 1);

    // a stereo prepare and explicit asks keep one channel of 256 samples
    l.osc.prepare(specs(44100.0));
    l.rb->setRingBufferSize(2, 8192);
    EXPECT_EQ(l.rb->getWriteBuffer().getNumSamples(), 256);
    EXPECT_EQ(l.rb->getWriteBuffer().getNumChannels(), 1);
}

TEST(Oscillator, FactoryKnowsOnlyTheClassesThatExist)
{
    LinkedOscillator l;

    // An unknown index gives a null object, not a default one.
    EXPECT_EQ(data::createRingBufferPropertyObject(1234, l.rb.get()), nullptr);

    for (const auto id : {1000, 2001, 2002, 3001, 3002, 3003})
    {
        runa::SimpleRingBuffer::PropertyObject::Ptr po = data::createRingBufferPropertyObject(id, l.rb.get());
        EXPECT_EQ(po->getClassIndex(), id);
    }

    runa::SimpleRingBuffer::PropertyObject::Ptr po = data::createRingBufferPropertyObject(9000, l.rb.get());
    EXPECT_EQ(po->getClassIndex(), 9000);

    // without an oscillator writer the object has nothing to draw from
    runa::SimpleRingBuffer::Ptr other = new runa::SimpleRingBuffer();
    runa::SimpleRingBuffer::PropertyObject::Ptr orphan = data::createRingBufferPropertyObject(9000, other.get());
    // Cleared first, so that anything drawn into it would show up as a magnitude above 0.
    juce::AudioSampleBuffer b(1, 256);
    b.clear();
    orphan->transformReadBuffer(b);
    EXPECT_EQ(b.getMagnitude(0, 256), 0.0f);
}

TEST(Oscillator, DisplayShowsThePeriodsAndPhaseOfTheSettings)
{
    struct Case
    {
        int mode;
        double ratio, phase;
        int signChanges;
        float first;
    };

    // For mode 0 one period goes from plus to minus once. Two periods run plus, minus, plus,
    // minus, which makes 3 changes. A phase of 0.25 starts at the maximum and ends on the rise
    // back to it, so it has 2 changes and a first value of 1.
    const Case cases[] = {
        // the band-limited saw and square start half-way up their edge
        {0, 1.0, 0.0, 1, 0.0f}, {0, 2.0, 0.0, 3, 0.0f}, {0, 1.0, 0.25, 2, 1.0f},
        {1, 1.0, 0.0, 2, 0.0f}, {2, 1.0, 0.0, 1, 0.0f}, {3, 1.0, 0.0, 1, 0.0f},
    };

    for (const auto& c : cases)
    {
        LinkedOscillator l;
        l.osc.setMode(c.mode);
        l.osc.setPitchMultiplier(c.ratio);
        l.osc.setPhase(c.phase);
        const auto* d = l.render();

        EXPECT_EQ(countSignChanges(d, 256), c.signChanges) << c.mode << " " << c.ratio;
        EXPECT_NEAR(d[0], c.first, 1e-3f) << c.mode << " " << c.phase;

        for (int i = 0; i < 256; ++i)
            EXPECT_LE(std::abs(d[i]), 1.01f);
    }
}

TEST(Oscillator, SineDisplayIsOnePeriod)
{
    LinkedOscillator l;
    const auto* d = l.render();

    // The period is divided by 256, not 255: the last sample lies one step before the next
    // period's start, so the drawing joins up without a doubled point.
    for (int i = 0; i < 256; ++i)
        EXPECT_NEAR(d[i], std::sin(i * juce::MathConstants<double>::twoPi / 256.0), 1e-4) << i;
}

TEST(Oscillator, GateAndFrequencyFollowTheirRules)
{
    oscillator<256> osc;

    // before the first prepare the frequency is only stored
    osc.setFrequency(440.0);
    EXPECT_EQ(osc.uiData.uptimeDelta, 0.0);
    EXPECT_EQ(osc.freqValue, 440.0);

    osc.prepare(specs(48000.0));
    // The stored 440 Hz becomes a step only now that there is a rate: 440 / 48000 * 2048 is about
    // 18.77 table entries per sample.
    EXPECT_DOUBLE_EQ(osc.uiData.uptimeDelta, 440.0 / 48000.0 * 2048.0);

    for (auto& v : osc.voiceData)
        v.uptime = 100.0;

    osc.setGate(1.0); // 1 then 1 keeps the position
    EXPECT_EQ(osc.voiceData.begin()->uptime, 100.0);

    // Closing and opening the gate again sends the voices back to the start. No handler was given
    // to prepare, so this reaches all of them and not just one.
    osc.setGate(0.0);
    osc.setGate(1.0);

    for (auto& v : osc.voiceData)
        EXPECT_EQ(v.uptime, 0.0);
}

TEST(Oscillator, PrepareKeepsThePhaseStepWithoutARateAndClampsTheMultiplier)
{
    struct Case
    {
        double storedMultiplier, expected;
    };

    // The multiplier is held between 0.001 and 100, so 1000 and 0 end at the limits and 3 passes
    // unchanged.
    for (const auto& c : {Case{1000.0, 100.0}, Case{0.0, 0.001}, Case{3.0, 3.0}})
    {
        oscillator<256> osc;
        osc.setFrequency(441.0);
        osc.prepare(specs(44100.0));
        // 441 / 44100 * 2048 = 20.48. Voice 9 stands for the voices that have had no note of their
        // own.
        EXPECT_DOUBLE_EQ(osc.voiceData.getVoice(9).uptimeDelta, 20.48);

        // a rate of 0 keeps the step; the multiplier is clamped all the same
        osc.uiData.multiplier = c.storedMultiplier;
        osc.prepare(specs(0.0));
        // With a rate of 0 there is nothing to divide by, so the new frequency must not alter the
        // step of 20.48.
        osc.setFrequency(1000.0);
        EXPECT_DOUBLE_EQ(osc.uiData.uptimeDelta, 20.48);
        EXPECT_DOUBLE_EQ(osc.voiceData.getVoice(200).uptimeDelta, 20.48);
        EXPECT_DOUBLE_EQ(osc.uiData.multiplier, c.expected);
        EXPECT_DOUBLE_EQ(osc.voiceData.getVoice(200).multiplier, c.expected);
    }

    // Here the setter does the clamping by itself, without any prepare.
    oscillator<1> mono;
    mono.setPitchMultiplier(1000.0);
    EXPECT_DOUBLE_EQ(mono.uiData.multiplier, 100.0);
    mono.setPitchMultiplier(0.0);
    EXPECT_DOUBLE_EQ(mono.uiData.multiplier, 0.001);
}

// Notes held through a new rate or block size keep sounding at their pitch;
// a note or frequency that came while there was no rate is taken at the next.
TEST(Oscillator, PrepareKeepsThePitchOfTheNotes)
{
    using Ev = runa::RunaEvent;

    // One step can do up to three things, and the loop below does them in a fixed order: prepare,
    // note, frequency. The voice index is set before all of them.
    struct Step
    {
        double rate;      // > 0: prepare at this rate; -1: prepare without one; 0: none
        int voice;        // -1: outside a voice
        int note;         // -1: no note, else a note-on in the voice
        double frequency; // > 0: "Frequency" set outside a voice
    };

    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::pair<int, double>> expected; // voice, Hz after the last step
    };

    // A step has to be recalculated when the rate changes: note 69 at 44100 Hz moves 440 / 44100 *
    // 2048, about 20.43, and at 48000 Hz about 18.77. In the second case voice 0 had no note and
    // stays at 220 Hz. In the third the note comes before any prepare, so it becomes the pitch of
    // all voices and voice 5 has it too.
    const Case cases[] = {
        {"a note through a new rate",
         {{44100.0, -1, -1, 0.0}, {0.0, 0, 69, 0.0}, {48000.0, -1, -1, 0.0}},
         {{0, 440.0}}},
        {"two voices through a new rate",
         {{44100.0, -1, -1, 0.0}, {0.0, 3, 69, 0.0}, {0.0, 7, 81, 0.0}, {96000.0, -1, -1, 0.0}},
         {{3, 440.0}, {7, 880.0}, {0, 220.0}}},
        {"a note before the first rate", {{0.0, 0, 81, 0.0}, {44100.0, -1, -1, 0.0}}, {{0, 880.0}, {5, 880.0}}},
        {"a frequency while without a rate",
         {{44100.0, -1, -1, 0.0}, {-1.0, -1, -1, 0.0}, {0.0, -1, -1, 1000.0}, {48000.0, -1, -1, 0.0}},
         {{0, 1000.0}, {9, 1000.0}}},
    };

    for (const auto& c : cases)
    {
        oscillator<256> osc;
        runa::PolyHandler handler(true);
        double rate = 0.0;

        for (const auto& s : c.steps)
        {
            // Set before the note is sent, since the handler's voice decides which voice takes it;
            // -1 means none is rendering.
            handler.setVoiceIndex(s.voice);

            if (s.rate != 0.0)
            {
                // A step rate of -1 becomes 0, so prepare really runs and is told that there is no
                // rate.
                rate = juce::jmax(0.0, s.rate);
                auto ps = specs(rate);
                // The 96000 Hz step also shortens the block to 128, so that case covers a change
                // of rate and block size together.
                ps.blockSize = s.rate > 50000.0 ? 128 : 512;
                ps.polyHandler = &handler;
                osc.prepare(ps);
            }

            if (s.note >= 0)
            {
                Ev note(Ev::Type::NoteOn, static_cast<std::uint8_t>(s.note), 100, 1);
                osc.handleRunaEvent(note);
            }

            if (s.frequency > 0.0)
                osc.setFrequency(s.frequency);
        }

        handler.setVoiceIndex(-1);

        // Uses the rate of the last prepare as divisor, so a case must end with a rate above 0.
        for (const auto& [voice, hz] : c.expected)
            EXPECT_NEAR(osc.voiceData.getVoice(voice).uptimeDelta, hz / rate * 2048.0, 1e-9)
                << c.name << ", voice " << voice;
    }
}

TEST(Oscillator, AudioRateSineFollowsTheTable)
{
    oscillator<1> osc;
    OscVoiceData v;
    // 32 table entries per sample, which makes 64 samples a full period.
    v.uptimeDelta = 2048.0 / 64.0;

    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(osc.tickWaveform(v), std::sin(i * juce::MathConstants<double>::twoPi / 64.0), 1e-4) << i;

    // 64 ticks of 32 entries add up to 2048. The stored position is not folded back to 0 at the
    // end of the table.
    EXPECT_DOUBLE_EQ(v.uptime, 2048.0);
}

TEST(Oscillator, DisplayDrawsOneSinePeriod)
{
    LinkedOscillator l;
    // Fills the read buffer before the display is attached, so there is a wave to paint.
    l.render();

    OscillatorDisplayProvider::osc_display display;
    display.setComplexDataUIBase(l.rb.get());
    display.setSize(200, 100);

    const auto area = display.getWaveformArea();
    // The margins are 10 pixels left and right and 3 above and below: 200 - 20 = 180 and 100 - 6 =
    // 94.
    EXPECT_EQ(area, juce::Rectangle<int>(10, 3, 180, 94));

    const auto img = display.createComponentSnapshot(display.getLocalBounds(), true, 1.0f);
    auto file = juce::File::getCurrentWorkingDirectory().getChildFile("OscDisplay.png");
    // A file output stream appends to an existing file, so an old image has to go first. The block
    // below closes the stream before the test goes on.
    file.deleteFile();
    {
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(img, out));
    }

    // the topmost bright pixel of each column traces the wave: one maximum, one minimum
    juce::Array<int> ys;

    // Two columns are left out at each edge, which leaves x from 12 to 187, or 176 columns.
    for (int x = area.getX() + 2; x < area.getRight() - 2; ++x)
    {
        int top = -1, bottom = -1;

        for (int y = 0; y < img.getHeight(); ++y)
        {
            if (img.getPixelAt(x, y).getGreen() > 200)
            {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        }

        ASSERT_GE(top, 0) << x;
        // Takes the middle between the highest and lowest bright pixel, so that the thickness of
        // the line does not shift the trace.
        ys.add((top + bottom) / 2);
    }

    const auto centre = area.getCentreY();
    int crossings = 0;

    for (int i = 1; i < ys.size(); ++i)
        if ((ys[i - 1] < centre) != (ys[i] < centre))
            ++crossings;

    // Image rows count downwards, so the smallest y is the wave's maximum. With 176 columns it
    // should lie near index 44 and the minimum near 132, each within 11 columns.
    EXPECT_EQ(crossings, 1);
    EXPECT_NEAR(ys.indexOf(*std::min_element(ys.begin(), ys.end())), ys.size() / 4, ys.size() / 16);
    EXPECT_NEAR(ys.indexOf(*std::max_element(ys.begin(), ys.end())), 3 * ys.size() / 4, ys.size() / 16);
    EXPECT_LE(*std::min_element(ys.begin(), ys.end()), area.getY() + 3);
    EXPECT_GE(*std::max_element(ys.begin(), ys.end()), area.getBottom() - 4);
}

TEST(FmOscillator, PrepareKeepsVoicesAndResetRewindsTheVoicesInScope)
{
    struct Case
    {
        bool withHandler, enabled;
        int voice;
        int firstRewound, lastRewound;
    };

    const Case cases[] = {
        {false, false, -1, 0, 255}, // never prepared: every voice
        {true, true, 7, 7, 7},      // a polyphonic network renders voice 7
        {true, false, 7, 0, 0},     // a monophonic network: voice 0 only
        {true, true, -1, 0, 255},   // no voice rendered
    };

    for (const auto& c : cases)
    {
        fm node;

        // Gives each voice a position and a step that differ from 0, so that a rewound voice can
        // be told from an untouched one.
        for (auto& v : node.oscData)
        {
            v.uptime = 5.0;
            v.uptimeDelta = 3.0;
        }

        runa::PolyHandler handler(c.enabled);
        handler.setVoiceIndex(c.voice);

        if (c.withHandler)
        {
            // Only prepare hands over the handler, so the case without it has no voice scope at
            // all.
            auto ps = specs(48000.0);
            ps.polyHandler = &handler;
            node.prepare(ps);
            EXPECT_EQ(node.sampleRate, 48000.0);
        }

        node.reset();

        // Iterating over the voices follows the handler too. It is enabled again with no voice set
        // so that the loop below visits all 256; otherwise it could see only the voice in scope,
        // which the final count would reveal.
        handler.setVoiceIndex(-1);
        handler.setEnabled(true);
        int index = 0;

        for (auto& v : node.oscData)
        {
            const auto rewound = index >= c.firstRewound && index <= c.lastRewound;
            EXPECT_EQ(v.uptime, rewound ? 0.0 : 5.0) << c.voice << " " << index;
            // Neither prepare nor reset may touch the step; a rewind concerns the position alone.
            EXPECT_EQ(v.uptimeDelta, 3.0);
            ++index;
        }

        EXPECT_EQ(index, 256);
    }
}

} // namespace
} // namespace core
} // namespace weavenet
