// The display ring buffer against boost's single-producer queue moving the same samples: 512-sample stereo
// blocks written as the audio thread does, and once per 30 ms display tick (three blocks at 48 kHz) the
// last 8192 samples read oldest first, as the displays get them.

#include "bench/BenchMain.h"
#include "ui/data/SimpleRingBuffer.h"

#include <boost/lockfree/spsc_queue.hpp>

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace
{

constexpr int BlockSize = 512;
constexpr int DisplayLength = 8192;
constexpr int BlocksPerTick = 3;

juce::AudioSampleBuffer makeBlock()
{
    juce::AudioSampleBuffer b(2, BlockSize);
    juce::Random r(3);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < BlockSize; ++i)
            b.setSample(c, i, r.nextFloat() * 2.0f - 1.0f);

    return b;
}

struct Frame
{
    float left, right;
};

/** The queue side: the audio thread pushes frames, the display pops them into its own history ring and
    unrolls that into the display buffer. */
struct QueueDisplay
{
    QueueDisplay() : queue(DisplayLength * 2), history(DisplayLength), display(2, DisplayLength) {}

    void push(const juce::AudioSampleBuffer& b)
    {
        std::array<Frame, BlockSize> frames;

        for (int i = 0; i < BlockSize; ++i)
            frames[static_cast<size_t>(i)] = {b.getSample(0, i), b.getSample(1, i)};

        queue.push(frames.data(), BlockSize);
    }

    void read()
    {
        queue.consume_all(
            [this](const Frame& f)
            {
                history[static_cast<size_t>(writeIndex)] = f;
                writeIndex = (writeIndex + 1) % DisplayLength;
            });

        auto* l = display.getWritePointer(0);
        auto* r = display.getWritePointer(1);

        for (int i = 0; i < DisplayLength; ++i)
        {
            const auto& f = history[static_cast<size_t>((writeIndex + i) % DisplayLength)];
            l[i] = f.left;
            r[i] = f.right;
        }
    }

    boost::lockfree::spsc_queue<Frame> queue;
    std::vector<Frame> history;
    int writeIndex = 0;
    juce::AudioSampleBuffer display;
};

void RingBufferWrite(benchmark::State& state)
{
    runa::SimpleRingBuffer::Ptr rb = new runa::SimpleRingBuffer();
    rb->setRingBufferSize(2, DisplayLength);
    const auto block = makeBlock();

    for (auto _ : state)
    {
        rb->write(block, 0, BlockSize);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed(state.iterations() * BlockSize);
}

void QueueWrite(benchmark::State& state)
{
    QueueDisplay q;
    const auto block = makeBlock();

    for (auto _ : state)
    {
        // a full queue is emptied by moving its read index: the ring overwrites the same way
        if (q.queue.write_available() < static_cast<size_t>(BlockSize))
            q.queue.reset();

        q.push(block);
    }

    state.SetItemsProcessed(state.iterations() * BlockSize);
}

void RingBufferTick(benchmark::State& state)
{
    runa::SimpleRingBuffer::Ptr rb = new runa::SimpleRingBuffer();
    rb->setRingBufferSize(2, DisplayLength);
    const auto block = makeBlock();

    for (auto _ : state)
    {
        for (int i = 0; i < BlocksPerTick; ++i)
            rb->write(block, 0, BlockSize);

        benchmark::DoNotOptimize(rb->read(rb->getReadBuffer()));
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed(state.iterations() * BlocksPerTick * BlockSize);
}

void QueueTick(benchmark::State& state)
{
    QueueDisplay q;
    const auto block = makeBlock();

    for (auto _ : state)
    {
        for (int i = 0; i < BlocksPerTick; ++i)
            q.push(block);

        q.read();
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed(state.iterations() * BlocksPerTick * BlockSize);
}

} // namespace

BENCHMARK(RingBufferWrite);
BENCHMARK(QueueWrite);
BENCHMARK(RingBufferTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(QueueTick)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return runa::BenchMain::run(argc, argv);
}
