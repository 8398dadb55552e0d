/*
 * Tests the room processor, which maps one set of parameters to ten room types and runs the sound
 * through a delay network, a plate or a pair of springs. One group of tests calls setType and
 * compares the derived settings with worked-out numbers; another feeds noise bursts and judges the
 * energy of the tail, its decay time, the gate and what survives a type change or a reset. The
 * last test plays every type through processBlock and through the sample-by-sample reference and
 * compares the two. A room is prepared for its sample rate before its type is set, and the type
 * before any sound is processed.
 */
#include "product/room/RoomProcessor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

constexpr double fs = 48000.0;
constexpr double pi = 3.14159265358979323846;

// Type 2 with fixed settings except decay and size. The 22.0 is the pre-delay in milliseconds and
// the last argument is the freeze switch.
void setProductRoom(RoomProcessor& room, double decay, double size = 0.6)
{
    room.setType(2, decay, size, 22.0, 0.5, 0.25, 0.55, 0.0, false);
}

// Noise burst of 50 ms, then silence; returns the output of both channels summed per sample.
std::vector<double> burstResponse(RoomProcessor& room, double seconds)
{
    std::vector<double> out;
    // The fixed seed gives the same noise on each call, so the responses of two rooms can be
    // compared for exact equality.
    std::uint32_t seed = 1;
    const int n = static_cast<int>(seconds * fs);
    for (int i = 0; i < n; ++i)
    {
        double x = 0;
        if (i < static_cast<int>(0.05 * fs))
        {
            // The unsigned product wraps at 2^32, which the generator relies on. The upper 24 bits
            // divided by 2^23 give 0 to 2, so x lies between -0.5 and 0.5.
            seed = seed * 1664525u + 1013904223u;
            x = 0.5 * ((seed >> 8) / 8388608.0 - 1.0);
        }
        double l, r;
        room.process(x, 0.7 * x, l, r);
        out.push_back(l * l + r * r);
    }
    return out;
}

// T60 from the slope of the energy envelope between two points of the tail.
double measuredT60(const std::vector<double>& energy, double from, double to)
{
    // Energy in dB of the 0.1 s starting at t. The caller must supply at least 0.1 s of samples
    // after t, as the index is not checked; 1e-300 keeps the logarithm finite for a silent window.
    auto windowDb = [&](double t)
    {
        const size_t start = static_cast<size_t>(t * fs);
        double sum = 0;
        for (size_t i = start; i < start + static_cast<size_t>(0.1 * fs); ++i)
            sum += energy[i];
        return 10.0 * std::log10(sum + 1e-300);
    };
    const double drop = windowDb(from) - windowDb(to);
    // The slope is extended to 60 dB: a drop of 30 dB over 1.44 s gives 2.88 s.
    return 60.0 * (to - from) / drop;
}

} // namespace

TEST(RoomProcessor, ProductRoomSettings)
{
    RoomProcessor room;
    room.prepare(fs);
    setProductRoom(room, 2.4);

    EXPECT_EQ(room.getType(), 2);
    EXPECT_DOUBLE_EQ(room.getEarlyReflections(), 0.3);
    EXPECT_DOUBLE_EQ(room.getDiffusion(), 0.615);
    EXPECT_EQ(room.getExtraDiffusion(), 0.0);
    EXPECT_EQ(room.getShimmerAmount(), 0.0);
    EXPECT_DOUBLE_EQ(room.getSizeScale(), 1.24);
    EXPECT_DOUBLE_EQ(room.getModulationDepth(), 1.75);
    EXPECT_EQ(room.getLfoRateFactor(), 1.0);
    EXPECT_DOUBLE_EQ(room.getPreDelaySamples(), 22.0 * 48.0);
    // 1.2 x the decay of 2.4 s.
    EXPECT_DOUBLE_EQ(room.getNetworkDecay(), 2.88);
    // 1200 x sqrt(15) Hz, the same value the type table expects for this damping setting.
    EXPECT_NEAR(room.getDampingHz(), 4647.6, 0.05);
    EXPECT_EQ(room.getOutputGain(), 0.75);
    EXPECT_EQ(room.getInputDrive(), 1.0);

    // diffusers: 1.096 x 48 samples per table millisecond
    EXPECT_NEAR(room.getDiffuserBase(), 52.608, 1e-9);
    EXPECT_NEAR(4.77 * room.getDiffuserBase(), 250.9, 0.05);
    EXPECT_NEAR(4.77 * room.getDiffuserBase() * 1.07, 268.5, 0.05);

    // the network decay is capped at 1.2 x 60 s
    setProductRoom(room, 100.0);
    EXPECT_DOUBLE_EQ(room.getNetworkDecay(), 72.0);
}

TEST(RoomProcessor, TypeTable)
{
    struct Case
    {
        int type;
        double early, diffusion, extra, shimmer, sizeScale, depth, rate, preMs, gain;
    };

    // size 0.5, decay 2, pre-delay 10 ms, d 0.5, e 0.25, f 0.5, g 0.2: o = 0.35
    const double o = 0.35;
    // The columns follow the fields of Case. Shimmer is non-zero for types 5 and 9 alone and extra
    // diffusion for type 6 alone. Types 3 and 9 lengthen the 10 ms pre-delay that was asked for,
    // to 40 and 30 ms.
    const Case cases[] = {
        {0, 0.7, 0.62, 0, 0, 0.445, 2 * o, 1, 10, 0.37},
        {2, 0.3, 0.6, 0, 0, 1.15, 7 * o, 1, 10, 0.75},
        {3, 0.22, 0.6, 0, 0, 1.9, 9 * o, 0.7, 40, 0.7},
        {5, 0, 0.7, 0, 0.62 * 0.56, 1.35, 10 * o, 1, 10, 0.69},
        {6, 0, 0.72, 0.55, 0, 1.5, 30 * o + 12, 0.45, 10, 0.73},
        {7, 0.3, 0.7, 0, 0, 0.85, 3 * o, 1, 10, 0.52},
        {8, 0, 0.7, 0, 0, 1.2, 6 * o, 1, 10, 0.85},
        {9, 0, 0.7, 0, 0.6 * 0.56, 2.0, 14 * o, 0.5, 30, 0.83},
    };

    for (const auto& c : cases)
    {
        RoomProcessor room;
        room.prepare(fs);
        room.setType(c.type, 2.0, 0.5, 10.0, 0.5, 0.25, 0.5, 0.2, false);
        EXPECT_NEAR(room.getEarlyReflections(), c.early, 1e-12) << c.type;
        EXPECT_NEAR(room.getDiffusion(), c.diffusion, 1e-12) << c.type;
        EXPECT_NEAR(room.getExtraDiffusion(), c.extra, 1e-12) << c.type;
        EXPECT_NEAR(room.getShimmerAmount(), c.shimmer, 1e-12) << c.type;
        EXPECT_NEAR(room.getSizeScale(), c.sizeScale, 1e-12) << c.type;
        EXPECT_NEAR(room.getModulationDepth(), c.depth, 1e-12) << c.type;
        EXPECT_NEAR(room.getLfoRateFactor(), c.rate, 1e-12) << c.type;
        EXPECT_NEAR(room.getPreDelaySamples(), c.preMs * 48.0, 1e-9) << c.type;
        EXPECT_EQ(room.getOutputGain(), c.gain) << c.type;
        // The drive is 1 + 2 g: 1.4 here, 1 in the product room with g = 0, and 3 with g = 1.
        EXPECT_NEAR(room.getInputDrive(), 1.4, 1e-12) << c.type;

        const double r = 1.5 * 2.0; // (2.5 g + 1) x decay
        // r is 3 s. Type 7 takes it as it is, while the other types get 1.2 x 3 = 3.6 s.
        EXPECT_NEAR(room.getNetworkDecay(), c.type == 7 ? 3.0 : 1.2 * r, 1e-12) << c.type;
        // Type 9 has its own, darker damping of 3500 Hz; the others come to about 4647.6 Hz.
        EXPECT_NEAR(room.getDampingHz(), c.type == 9 ? 3500.0 : 1200.0 * std::sqrt(15.0), 1e-9) << c.type;
    }

    RoomProcessor room;
    room.prepare(fs);
    room.setType(7, 2.0, 0.5, 10.0, 0.5, 0.25, 0.5, 0.0, false);
    // The hold follows f: 0.9 x 0.5 + 0.08 = 0.53 s. The gate test below uses f = 0.1 and so gets
    // 0.17 s.
    EXPECT_DOUBLE_EQ(room.getGateHold(), 0.53);
    // With g = 0 the decay would be 2 s, which is below the minimum.
    EXPECT_DOUBLE_EQ(room.getNetworkDecay(), 2.5); // at least 2.5 s for the gated room
    room.setType(8, 2.0, 0.5, 10.0, 0.5, 0.25, 0.5, 0.0, false);
    EXPECT_DOUBLE_EQ(room.getReversePeriod(), 0.875 * fs);
}

TEST(RoomProcessor, PlateAndSpringSettings)
{
    RoomProcessor room;
    room.prepare(fs);
    room.setType(1, 8.0, 0.6, 22.0, 0.5, 0.25, 0.55, 0.0, false);
    EXPECT_EQ(room.getOutputGain(), 0.46);
    EXPECT_NEAR(room.getPlate().getDecay(), std::pow(10.0, -3.0 * 0.12172 * 1.0 / 8.0), 1e-12);
    EXPECT_NEAR(room.getPlate().getDecay(), 0.9002, 1e-4);

    room.setType(4, 2.4, 0.6, 22.0, 0.5, 0.25, 0.55, 0.0, false);
    EXPECT_EQ(room.getOutputGain(), 0.45);
    // Both springs get the same gain, coefficient and pole. They differ in loop length, 1588.8
    // against 1905.6 samples, so left and right do not repeat in step.
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_NEAR(room.getSpring(ch).getFeedbackGain(), 0.8786, 1e-4);
        EXPECT_DOUBLE_EQ(room.getSpring(ch).getCoefficient(), 0.3 * 0.55 + 0.45);
        EXPECT_DOUBLE_EQ(room.getSpring(ch).getDampingPole(), std::exp(-2 * pi * room.getDampingHz() / fs));
    }
    EXPECT_DOUBLE_EQ(room.getSpring(0).getLoopLength(), 0.0331 * fs);
    EXPECT_DOUBLE_EQ(room.getSpring(1).getLoopLength(), 0.0397 * fs);

    room.setType(4, 2.4, 0.6, 22.0, 0.5, 0.25, 0.55, 0.0, true);
    // A frozen spring keeps a gain just below 1 and so still fades slowly, unlike the network and
    // the plate, whose gain becomes exactly 1.
    EXPECT_EQ(room.getSpring(0).getFeedbackGain(), 0.995);
    EXPECT_DOUBLE_EQ(room.getSpring(0).getDampingPole(), std::exp(-2 * pi * 0.45));
}

TEST(RoomProcessor, TypesOutsideTheRangeAreClamped)
{
    struct Case
    {
        int asked, used;
    };

    for (const auto& c : {Case{-3, 0}, Case{10, 9}, Case{42, 9}})
    {
        RoomProcessor room, reference;
        room.prepare(fs);
        reference.prepare(fs);
        room.setType(c.asked, 1.0, 0.5, 10.0, 0.5, 0.25, 0.55, 0.0, false);
        reference.setType(c.used, 1.0, 0.5, 10.0, 0.5, 0.25, 0.55, 0.0, false);
        EXPECT_EQ(room.getType(), c.used) << c.asked;
        EXPECT_EQ(room.getOutputGain(), reference.getOutputGain()) << c.asked;
        // Equal settings could still hide a different signal path, so the whole responses must
        // match sample for sample.
        EXPECT_EQ(burstResponse(room, 0.2), burstResponse(reference, 0.2)) << c.asked;
    }
}

TEST(RoomProcessor, EveryTypeRingsAndDecays)
{
    for (int type = 0; type < 10; ++type)
    {
        RoomProcessor room;
        room.prepare(fs);
        room.setType(type, 1.0, 0.5, 10.0, 0.5, 0.25, 0.55, 0.0, false);
        const auto energy = burstResponse(room, 6.0);

        // energy per half second
        std::vector<double> windows(12, 0.0);
        bool finite = true;
        for (size_t i = 0; i < energy.size(); ++i)
        {
            finite = finite && std::isfinite(energy[i]);
            windows[i / static_cast<size_t>(0.5 * fs)] += energy[i];
        }
        // The reference is the loudest window, not the first, so a type that takes time to build
        // up is judged fairly.
        const double loudest = *std::max_element(windows.begin(), windows.end());

        EXPECT_TRUE(finite) << type;
        EXPECT_GT(loudest, 1e-3) << type;
        EXPECT_LT(windows.back(), loudest * 1e-4) << type;
    }
}

TEST(RoomProcessor, TailDecaysWithTheSetDecayTime)
{
    // the network falls 60 dB in 1.2 x "room_decay"; the loop damping shortens the highs, so the
    // broadband tail comes out up to about 13 % shorter: allow 20 %
    for (double decay : {1.0, 2.4, 5.0})
    {
        RoomProcessor room;
        room.prepare(fs);
        setProductRoom(room, decay);
        // For a decay of 2.4 the slope is taken from 1.22 s to 3.88 s, well after the burst. The
        // additional 0.2 s of response makes room for the 0.1 s window that starts at the end
        // point.
        const double seconds = 1.0 + 1.2 * decay;
        const auto energy = burstResponse(room, seconds + 0.2);
        const double t60 = measuredT60(energy, 0.5 + 0.3 * decay, seconds);
        EXPECT_NEAR(t60, 1.2 * decay, 0.2 * 1.2 * decay) << "decay " << decay;
    }
}

TEST(RoomProcessor, TypeChangesClearTheTailButTheSameTypeDoesNot)
{
    // Both rooms get the same settings and the same burst, so they hold the same tail until b is
    // treated differently.
    RoomProcessor a, b;
    for (auto* room : {&a, &b})
    {
        room->prepare(fs);
        setProductRoom(*room, 2.4);
        burstResponse(*room, 0.5);
    }

    // the same type again only updates the parameters
    setProductRoom(b, 2.4);
    for (int i = 0; i < 4800; ++i)
    {
        double al, ar, bl, br;
        a.process(0, 0, al, ar);
        b.process(0, 0, bl, br);
        // Exact equality is asked for: if setting the same type again cleared or disturbed any
        // state, the tails would part here.
        ASSERT_EQ(al, bl) << i;
        ASSERT_EQ(ar, br) << i;
    }

    // switching away and back resets twice: the network lines are empty afterwards and only the
    // damping states (kept on purpose) leave a trace that dies within milliseconds
    b.setType(3, 2.4, 0.6, 22.0, 0.5, 0.25, 0.55, 0.0, false);
    setProductRoom(b, 2.4);
    for (int k = 0; k < 8; ++k)
        for (double t : {10.0, 500.0, 3000.0})
            EXPECT_EQ(b.getNetwork().getLine(k).readCubic(t), 0.0);

    double tailA = 0, tailB = 0;
    for (int i = 0; i < 9600; ++i)
    {
        double al, ar, bl, br;
        a.process(0, 0, al, ar);
        b.process(0, 0, bl, br);
        tailA += al * al + ar * ar;
        // The first 10 ms are left out so that the trace of the damping states does not count.
        if (i >= 480)
            tailB += bl * bl + br * br;
    }
    EXPECT_GT(tailA, 1e-3);
    EXPECT_LT(tailB, tailA * 1e-3);
}

TEST(RoomProcessor, ResetKeepsThePreDelay)
{
    RoomProcessor room;
    room.prepare(fs);
    setProductRoom(room, 2.4);

    double l, r;
    room.process(0.8, 0.8, l, r); // an impulse enters the 22 ms pre-delay
    room.reset();

    double peak = 0;
    // The impulse leaves the pre-delay after 1056 samples, so 4800 samples are enough to hear it.
    // A reset that also emptied the pre-delay would leave silence.
    for (int i = 0; i < 4800; ++i)
    {
        room.process(0, 0, l, r);
        peak = std::max(peak, std::abs(l) + std::abs(r));
    }
    EXPECT_GT(peak, 1e-3);
}

TEST(RoomProcessor, GatedRoomClosesAfterItsHold)
{
    RoomProcessor room;
    room.prepare(fs);
    room.setType(7, 8.0, 0.6, 10.0, 0.5, 0.25, 0.1, 0.0, false); // hold 0.17 s, long tail
    const auto energy = burstResponse(room, 1.0);

    double open = 0, closed = 0;
    for (size_t i = static_cast<size_t>(0.05 * fs); i < static_cast<size_t>(0.2 * fs); ++i)
        open += energy[i];
    // the follower (40 ms release) needs about 0.17 s to fall below the threshold, then the hold runs
    for (size_t i = static_cast<size_t>(0.55 * fs); i < energy.size(); ++i)
        closed += energy[i];
    EXPECT_GT(open, 1e-3);
    EXPECT_LT(closed, open * 1e-6);
}

TEST(RoomProcessor, SoftLimiterAndNonFiniteRecovery)
{
    RoomProcessor room;
    room.prepare(fs);
    room.setType(2, 2.0, 0.5, 0.0, 0.5, 0.25, 0.5, 1.0, false); // drive 3
    double l, r;
    for (int i = 0; i < 48000; ++i)
    {
        // The left input flips its sign with each sample and the right one is constant, so the
        // limiter meets both the highest frequency and DC, far above full scale.
        room.process(i % 2 ? 50.0 : -50.0, 50.0, l, r);
        ASSERT_TRUE(std::isfinite(l) && std::isfinite(r));
    }

    // a spring fed with a non-finite value recovers once its input is finite again
    room.setType(4, 2.0, 0.5, 0.0, 0.5, 0.25, 0.5, 0.0, false);
    room.process(std::nan(""), 0.0, l, r);
    bool recovered = false;
    for (int i = 0; i < 48000 && !recovered; ++i)
    {
        room.process(0.1, 0.1, l, r);
        // A non-zero output is needed as well, since zeros put out in place of bad values would be
        // finite without the spring sounding again.
        recovered = std::isfinite(l) && std::isfinite(r) && (l != 0.0 || r != 0.0);
    }
    EXPECT_TRUE(recovered);
}

} // namespace quarnorvel

namespace quarnorvel
{

// Every room type, fast kernels in blocks of changing size against the
// reference sample by sample: the same sound to far below -120 dB.
TEST(RoomProcessor, FastKernelsSoundAsTheReferenceForEveryType)
{
    // Single samples, odd lengths and blocks up to 2048 samples put the block borders at many
    // different places. The number of entries must stay in step with the k % 10 below.
    constexpr int blockSizes[] = {1, 2048, 7, 512, 33, 1000, 2, 64, 31, 257};

    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        // a plucked tone for 0.15 s, then its tail (long enough for the reversed room to sound)
        const int length = static_cast<int>(0.5 * rate);
        std::vector<double> left(static_cast<std::size_t>(length)), right(left.size());

        for (int i = 0; i < length; ++i)
        {
            const double t = i / rate;
            const double x = t < 0.15 ? 0.6 * std::exp(-t / 0.05) * std::sin(2.0 * pi * 196.0 * t) : 0.0;
            left[static_cast<std::size_t>(i)] = x;
            right[static_cast<std::size_t>(i)] = -0.7 * x;
        }

        for (int type = 0; type < RoomProcessor::numTypes; ++type)
        {
            RoomProcessor fast, reference;
            // The switch is set before prepare and setType, so the reference room is built and
            // configured with it on.
            reference.setReferenceKernels(true);

            for (auto* room : {&fast, &reference})
            {
                room->prepare(rate);
                room->setType(type, 2.0, 0.5, 10.0, 0.5, 0.25, 0.2, 0.5, false);
            }

            std::vector<double> fastLeft(left.size()), fastRight(left.size());
            double worst = 0.0;
            double loudest = 0.0;
            int position = 0;

            for (int k = 0; position < length; ++k)
            {
                // The last block is cut to what is left, so the blocks cover the signal exactly
                // once.
                const int n = std::min(blockSizes[k % 10], length - position);
                fast.processBlock(left.data() + position, right.data() + position, fastLeft.data() + position,
                                  fastRight.data() + position, n);
                position += n;
            }

            for (std::size_t i = 0; i < left.size(); ++i)
            {
                double l, r;
                reference.process(left[i], right[i], l, r);
                worst = std::max({worst, std::abs(l - fastLeft[i]), std::abs(r - fastRight[i])});
                loudest = std::max(loudest, std::abs(l));
            }

            // The limit is absolute: 1e-6 is -120 dB relative to an amplitude of 1.
            EXPECT_LT(worst, 1e-6) << "type " << type << " at " << rate << " Hz";
            // Two silent outputs would agree perfectly, so the reference has to sound as well.
            EXPECT_GT(loudest, 1e-3) << "type " << type << " at " << rate << " Hz";
        }
    }
}

} // namespace quarnorvel
