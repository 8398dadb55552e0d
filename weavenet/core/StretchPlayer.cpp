/*
 * Plays a looping two-channel file, either through a time stretcher or by direct reading with
 * linear interpolation. The position is counted in file samples and shared by seeking, clock sync
 * and process(). A new file is installed under the write lock, while process() only tries for the
 * read lock and leaves the block as it is when that fails. The gate starts playback, or follows
 * the syncer's playing state when clock sync is on.
 */
#include "weavenet/core/StretchPlayer.h"

#include "core/util/FloatSanitizers.h"
#include "ui/data/MultiChannelAudioBuffer.h"
#include "weavenet/core/DataTryReadLock.h"

namespace weavenet
{
namespace core
{

template <int NV>
void stretch_player<NV>::setExternalData(const kolt::ExternalData& d, int index)
{
    if (auto* b = dynamic_cast<runa::MultiChannelAudioBuffer*>(d.obj))
        b->setDisabledXYZProviders({"SampleMap", "SFZ"});

    runa::ReadWriteSpinLock::ScopedWriteLock sl(descriptorLock);
    data::base::setExternalData(d, index);
    // Has to be set before updateResampleRatio(), which reads the file's sample rate from it.
    working = d;

    if (d.numSamples <= 0 || d.isXYZ)
    {
        // Empty views have size 0, which makes process() return early and seek() skip the engine.
        views[0] = {};
        views[1] = {};
        syncer.setFile(0.0, 0.0);
    }
    else
    {
        d.referBlockTo(views[0], 0);
        d.referBlockTo(views[1], 1);
        configure();
        updateResampleRatio();
        syncer.setFile(static_cast<double>(d.numSamples), d.sampleRate);
    }

    // Engine history, position and rounding remainder belong to the previous file, so all three
    // start afresh.
    stretcher.reset();
    position = 0.0;
    carry = 0.0;
}

template <int NV>
void stretch_player<NV>::updateResampleRatio()
{
    // Written as a negated comparison so that a NaN rate is turned away too.
    if (!(specs.sampleRate > 0.0) || working.sampleRate == 0.0 || specs.blockSize <= 0)
        return;

    const auto ratio = working.sampleRate / specs.sampleRate;

    if (ratio == resampleRatio)
        return;

    resampleRatio = ratio;
    const auto e = static_cast<int>(std::ceil(specs.blockSize * ratio));
    // Holds two channels of four blocks' worth of file samples. An 88200 Hz file at 44100 Hz with
    // blocks of 512 gives ratio 2, e = 1024 and 8192 floats.
    wrapScratch.assign(static_cast<size_t>(4 * e * 2), 0.0f);

    if (ratio == 1.0)
        stretchOutput.clear();
    else
        stretchOutput.assign(static_cast<size_t>(e * 2), 0.0f);

    // Comes after the assignment above, which may move the storage the engine is given a pointer
    // to.
    stretcher.setResampleRatio(ratio, stretchOutput.empty() ? nullptr : stretchOutput.data(),
                               static_cast<int>(stretchOutput.size()));
}

template <int NV>
void stretch_player<NV>::setGate(double v)
{
    if (v > 0.5)
    {
        // Only the rising edge rewinds, so a repeated 1 does not restart the file. Closing the
        // gate leaves the position alone.
        if (!gate)
        {
            gate = true;
            seek(0.0);
        }
    }
    else
        gate = false;
}

template <int NV>
void stretch_player<NV>::setPitch(double v)
{
    if (!std::isfinite(v))
        return;

    const auto p = juce::jlimit(-24.0, 24.0, v);

    // Compared after the clamp: going from 30 to 36 stays at 24 and does not reach the engine.
    if (p != pitch)
    {
        pitch = p;

        if (stretcher.isEnabled())
            stretcher.setTransposeSemitones(p, 0.17);
    }
}

template <int NV>
void stretch_player<NV>::seek(double x)
{
    const int n = views[0].getSize();

    if (n <= 0 || !enabled)
    {
        // May store the file length itself; process() wraps that to 0.
        position = juce::jmin(x, static_cast<double>(juce::jmax(n, 0)));
        return;
    }

    const auto ratio = syncer.getRatio(timeRatio);
    const auto start = static_cast<int>(juce::jlimit(0.0, static_cast<double>(n - 1), x));

    // the engine is primed only where the file holds its latency ahead
    if (static_cast<double>(n - start) > 2.0 * stretcher.getLatency(ratio) * ratio + 2048.0)
    {
        float* input[2] = {views[0].begin() + start, views[1].begin() + start};
        const auto consumed = stretcher.feedLatency(input, ratio);
        // The engine has already taken in these samples, so playback goes on behind them.
        position = x + juce::jmax(0.0, consumed);
    }
    else
    {
        stretcher.reset();
        position = x;
    }
}

template <int NV>
void stretch_player<NV>::process(ProcessData& d) noexcept
{
    if (d.numChannels != 2)
        return;

    DataTryReadLock l(descriptorLock, working);

    if (!l.ok)
        return;

    const int n = views[0].getSize();

    if (n <= 0)
        return;

    bool engineReset = false;

    if (syncer.clockSync.get())
    {
        const bool playing = syncer.playing.get();

        if (gate != playing)
        {
            gate = playing;

            if (playing)
            {
                syncer.resyncPending = 1;

                if (enabled)
                {
                    stretcher.reset(true);
                    engineReset = true;
                }
            }
        }
    }

    // Leaves before the resync below, so a pending request survives until the gate opens.
    if (!gate)
        return;

    if (syncer.clockSync.get() && syncer.resyncPending.get() != 0)
    {
        syncer.resyncPending = 0;
        position = static_cast<double>(syncer.syncPosition.get());
    }

    // Added after the resync, which would otherwise overwrite it.
    if (engineReset)
        position += 4096.0;

    // Brings the position into 0 to n - 1, also after a seek to the end or the offset above; the
    // reads below rely on it.
    position = std::fmod(juce::jmax(0.0, position), static_cast<double>(n));
    const int m = d.numSamples;

    if (enabled && resampleRatio > 0.0 && !wrapScratch.empty())
    {
        // the scratch holds the most input a block can take
        const auto room = static_cast<int>(wrapScratch.size() / 2);
        const auto k = runa::FloatSanitizers::toClampedInt(std::nearbyint(m * resampleRatio), 0, room, 0);
        const auto g = k * syncer.getRatio(timeRatio) + carry;
        const auto numInput = runa::FloatSanitizers::toClampedInt(std::round(static_cast<float>(g)), 0, room, 0);
        // Carries the rounding error on so that the speed does not drift. With k = 512 and a ratio
        // of 1.001, 512.512 rounds to 513 and leaves -0.488; the next block gets 512.024, so 512.
        // A non-finite result clears the remainder instead of spoiling later blocks.
        carry = std::isfinite(g) ? g - numInput : 0.0;
        const auto p = static_cast<int>(position);
        float* input[2];

        // With n = 1000, p = 900 and 200 samples of input, 900 to 999 and then 0 to 99 are copied,
        // and the position becomes 100. Input ending exactly at n is still contiguous and is read
        // from the file directly.
        if (p + numInput > n)
        {
            // the input wraps from the end of the file to its start
            const auto count = juce::jmin(numInput, room);

            for (int c = 0; c < 2; ++c)
            {
                input[c] = wrapScratch.data() + c * room;

                for (int i = 0; i < count; ++i)
                    input[c][i] = views[c][(p + i) % n];
            }

            position = std::fmod(position + numInput, static_cast<double>(n));
            stretcher.process(input, count, d.data, k);
        }
        else
        {
            input[0] = views[0].begin() + p;
            input[1] = views[1].begin() + p;
            position += numInput;
            stretcher.process(input, numInput, d.data, k);
        }
    }
    else
    {
        // Direct reading corrects only for the sample rates; time ratio and pitch have no effect
        // here.
        const auto step = resampleRatio > 0.0 ? resampleRatio : 1.0;

        for (int i = 0; i < m; ++i)
        {
            const auto idx = static_cast<int>(position);

            for (int c = 0; c < 2; ++c)
            {
                if (step == 1.0)
                    d.data[c][i] = views[c][idx];
                else
                {
                    const auto f = static_cast<float>(position - idx);
                    const auto a = views[c][idx];
                    // The last sample blends into the first, which keeps the loop point
                    // continuous. At position 10.25 the result is a quarter of the way from sample
                    // 10 to 11.
                    const auto b = views[c][(idx + 1) % n];
                    d.data[c][i] = a + (b - a) * f;
                }
            }

            position += step;

            if (position >= n)
                position -= n;
        }
    }

    working.setDisplayedValue(position);
    // Published for the next resync, which resumes from this value.
    syncer.syncPosition = static_cast<float>(position);
    syncer.resyncPending = 0;
}

// The member templates are defined in this source file, so another voice count would need its own
// instantiation here to link.
template struct stretch_player<1>;

} // namespace core
} // namespace weavenet
