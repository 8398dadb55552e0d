/*
 * Runs a node's children one after another in several ways: in place, on a cleared mono block,
 * split at events, faded in and out, or with extra silent channels. The prepare() methods size the
 * buffers that process() later works in, so processing before prepare() or with larger blocks than
 * announced is cut short or skipped instead of overrunning. Bypass and smoothing changes reach the
 * soft bypass through atomics and take effect at the start of the next block or frame. The
 * remaining ramp state belongs to the processing side and is set anew in prepare().
 */
#include "weavenet/containers/ChainNode.h"

#include "core/events/RunaEvent.h"
#include "core/util/StoredNumber.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/wrappers/EventSplitter.h"

#include <cmath>
#include <cstring>

namespace weavenet
{

namespace chain_node_cpp
{

/** A sub-block of a block: the channel pointers advanced by offset. */
struct SubBlock
{
    // a sidechain inside a sidechain hands on up to 32 channels
    static constexpr int MaxChannels = 32;

    // Copies the block's description, not its samples, so writes land in the original channels.
    // The data member points into this object's own ptrs array, so a copied SubBlock would still
    // refer to the first one.
    SubBlock(const ProcessData& d, int offset, int numSamples)
    {
        data = d;
        // Capped to the size of ptrs; further channels are left out of the sub-block.
        data.numChannels = juce::jmin(d.numChannels, MaxChannels);

        for (int c = 0; c < data.numChannels; ++c)
            ptrs[c] = d.data[c] + offset;

        data.data = ptrs;
        data.numSamples = numSamples;
    }

    float* ptrs[MaxChannels] = {};
    ProcessData data;
};

int clampChannels(int n)
{
    return juce::jlimit(0, 16, n);
}

} // namespace chain_node_cpp

//==============================================================================

ChainNode::ChainNode(DspNetwork* n, juce::ValueTree d) : SerialNode(n, d) {}

void ChainNode::process(ProcessData& d)
{
    if (bypassState.load(std::memory_order_relaxed))
        return;

    ScopedProfiler sp(*this, d.numSamples);
    serialProcessor.process(d);
}

void ChainNode::processFrame(FrameData& d)
{
    // Frames pass only with one or two channels; with any other count they stay unchanged.
    if (bypassState.load(std::memory_order_relaxed) || d.numChannels < 1 || d.numChannels > 2)
        return;

    serialProcessor.processFrame(d);
}

// A bypassed chain drops events as well as audio, so a note sent during bypass is not made up for
// later.
void ChainNode::handleRunaEvent(runa::RunaEvent& e)
{
    if (!bypassState.load(std::memory_order_relaxed))
        serialProcessor.handleRunaEvent(e);
}

//==============================================================================

ModulationChainNode::ModulationChainNode(DspNetwork* n, juce::ValueTree d) : SerialNode(n, d) {}

void ModulationChainNode::prepare(PrepareSpecs specs)
{
    // The children see a single channel whatever the host uses, matching the mono block and frame
    // built below.
    specs.numChannels = 1;
    frameMode = specs.blockSize == 1;

    // Checked before any child is prepared, so a rate differing from the network's is reported
    // before it spreads.
    if (auto* n = getRootNetwork(); n != nullptr && n->getCurrentSpecs().sampleRate != specs.sampleRate)
        Error::throwError(Error::SampleRateMismatch, static_cast<int>(n->getCurrentSpecs().sampleRate),
                          static_cast<int>(specs.sampleRate));

    NodeBase::prepare(specs);
    prepareNodes(specs);

    // The scratch only grows, so returning to a smaller block size needs no new allocation. Frame
    // mode needs none, as processFrame() works on one local float.
    if (!frameMode && static_cast<int>(scratch.size()) < specs.blockSize)
        scratch.resize(static_cast<size_t>(specs.blockSize), 0.0f);
}

int ModulationChainNode::getBlockSizeForChildNodes() const
{
    return frameMode ? containerBlockSize : juce::jmax(1, containerBlockSize);
}

void ModulationChainNode::process(ProcessData& d)
{
    if (bypassState.load(std::memory_order_relaxed))
        return;

    ScopedProfiler sp(*this, d.numSamples);
    // Limits the run to the prepared scratch: with 512 floats and a block of 600 samples, 512 are
    // processed. An unsized scratch gives 0 and the children are skipped.
    const int n = juce::jmin(d.numSamples, static_cast<int>(scratch.size()));

    if (n <= 0)
        return;

    // Cleared for each block, or the children would take their own last output as input.
    std::memset(scratch.data(), 0, sizeof(float) * static_cast<size_t>(n));
    float* ptr = scratch.data();
    ProcessData md;
    // Points at a local variable, so the children must not keep this channel array after the call.
    md.data = &ptr;
    md.numChannels = 1;
    md.numSamples = n;
    md.events = d.events;
    md.numEvents = d.numEvents;
    serialProcessor.process(md);
}

void ModulationChainNode::processFrame(FrameData&)
{
    if (bypassState.load(std::memory_order_relaxed))
        return;

    // A fresh zero for each frame; the caller's frame is neither read nor written.
    float zero = 0.0f;
    FrameData f{&zero, 1};
    serialProcessor.processFrame(f);
}

//==============================================================================

MidiChainNode::MidiChainNode(DspNetwork* n, juce::ValueTree d) : SerialNode(n, d) {}

void MidiChainNode::prepare(PrepareSpecs specs)
{
    // A block of one sample means frame processing, which leaves nothing to split at events.
    if (specs.blockSize == 1)
        Error::throwError(Error::IllegalFrameCall, 0, 0);

    if (auto* n = getRootNetwork(); n != nullptr && n->getCurrentSpecs().sampleRate != specs.sampleRate)
        Error::throwError(Error::SampleRateMismatch, static_cast<int>(n->getCurrentSpecs().sampleRate),
                          static_cast<int>(specs.sampleRate));

    SerialNode::prepare(specs);
}

void MidiChainNode::process(ProcessData& d)
{
    const bool bypassed = bypassState.load(std::memory_order_relaxed);
    ScopedProfiler sp(*this, bypassed ? d.numSamples : 1);

    // Bypass here turns off the splitting, not the children: they still process, but get the block
    // in one piece.
    if (bypassed)
        serialProcessor.process(d);
    else
        wrap::event_splitter<DynamicSerialProcessor>::run(serialProcessor, d);
}

//==============================================================================

NoMidiChainNode::NoMidiChainNode(DspNetwork* n, juce::ValueTree d) : SerialNode(n, d) {}

OfflineChainNode::OfflineChainNode(DspNetwork* n, juce::ValueTree d) : SerialNode(n, d) {}

void OfflineChainNode::process(ProcessData& d)
{
    ScopedProfiler sp(*this, bypassState.load(std::memory_order_relaxed) ? d.numSamples : 1);
}

//==============================================================================

SoftBypassNode::SoftBypassNode(DspNetwork* n, juce::ValueTree d)
    : SerialNode(n, d), smoothingProperty(PropertyIds::SmoothingTime, 20)
{
    smoothingProperty.initialise(this);
    smoothingProperty.setAdditionalCallback([this](const juce::Identifier&, const juce::var& v)
                                            { setSmoothingTime(runa::StoredNumber::toInt(v)); });
}

// Callable from another thread: it stores the time before raising the flag, so whoever sees the
// flag also reads the new time. The ramp itself is left to applyPendingChanges().
void SoftBypassNode::setSmoothingTime(int milliseconds)
{
    smoothingTime.store(juce::jlimit(0, 1000, milliseconds));
    smoothingChanged.store(true);
}

// Turns the time into samples: 20 ms at 44100 Hz gives 882 steps and a factor of 1/882. Without a
// sample rate or with 0 ms there are no steps, and bypass changes switch at once.
void SoftBypassNode::computeSteps()
{
    const auto ms = smoothingTime.load();

    numSteps = sampleRate > 0.0 ? juce::roundToInt(static_cast<double>(ms) / (1000.0 / sampleRate)) : 0;
    stepFactor = numSteps > 0 ? 1.0f / static_cast<float>(numSteps) : 0.0f;
}

void SoftBypassNode::jumpToTarget()
{
    currentGain = targetGain = rampBypassed ? 0.0f : 1.0f;
    step = 0.0f;
    stepsLeft = 0;
}

void SoftBypassNode::prepare(PrepareSpecs specs)
{
    NodeBase::prepare(specs);
    prepareNodes(specs);

    sampleRate = specs.sampleRate;
    // Cleared before the time is read, so a change arriving after this point raises the flag again
    // and is not lost.
    smoothingChanged.store(false);
    computeSteps();

    // -1 means no request. A waiting request wins over the stored bypass state and is used up
    // here, so the first block starts at its final gain without a fade.
    const auto pending = pendingBypass.exchange(-1);
    rampBypassed = pending >= 0 ? pending == 1 : bypassState.load();
    jumpToTarget();

    const auto blockSize = static_cast<size_t>(juce::jmax(1, specs.blockSize));
    workChannels = juce::jlimit(1, 16, specs.numChannels);
    // One gain per sample; the length of this vector is also the chunk length in process(). The
    // work buffer holds that many samples for each channel, such as 1024 floats for 512 stereo
    // samples.
    gains.assign(blockSize, 0.0f);
    work.assign(blockSize * static_cast<size_t>(workChannels), 0.0f);
}

// Ends a running fade at its target instead of continuing it after the reset.
void SoftBypassNode::reset()
{
    SerialNode::reset();
    currentGain = targetGain;
    step = 0.0f;
    stepsLeft = 0;
}

void SoftBypassNode::setBypassed(bool shouldBeBypassed)
{
    NodeBase::setBypassed(shouldBeBypassed);
    // Leaves the ramp fields alone, since a block may be using them at this moment; the request
    // waits here until the next one.
    pendingBypass.store(shouldBeBypassed ? 1 : 0);
}

void SoftBypassNode::applyPendingChanges()
{
    // Handled before the bypass request, so a fade starting now already uses the new length. A
    // fade in progress is cut off and jumps to its target.
    if (smoothingChanged.exchange(false) && sampleRate > 0.0)
    {
        computeSteps();
        jumpToTarget();
    }

    // Several requests between two blocks collapse into the last one.
    const auto pending = pendingBypass.exchange(-1);

    if (pending < 0)
        return;

    const bool value = pending == 1;

    // Asking for the current state again must not restart the fade.
    if (value == rampBypassed)
        return;

    rampBypassed = value;
    targetGain = value ? 0.0f : 1.0f;

    if (numSteps > 0)
    {
        // Starts from the present gain, so a reversal halfway makes no jump. From 0.5 up to 1 with
        // 882 steps, each step is 0.5/882, and the way back takes the full time.
        step = (targetGain - currentGain) * stepFactor;
        stepsLeft = numSteps;
    }
    else
    {
        currentGain = targetGain;
        step = 0.0f;
        stepsLeft = 0;
    }

    // Children do not run while fully bypassed, so they are reset before they are heard again.
    if (!value)
        serialProcessor.reset();
}

// Fades the children's input and blends their output with the dry signal, using the same gain for
// both. With gain 0.5, a dry 1.0 and children that double their input, they receive 0.5, return
// 1.0, and the result is 0.5 + 0.5 = 1.0.
void SoftBypassNode::processChunk(ProcessData& d)
{
    const int n = d.numSamples;
    const int c = d.numChannels;

    for (int i = 0; i < n; ++i)
    {
        // Stored before stepping, so the first sample uses the starting gain. The limit absorbs
        // rounding drift from repeated addition.
        gains[static_cast<size_t>(i)] = juce::jlimit(0.0f, 1.0f, currentGain);

        if (stepsLeft > 0)
        {
            currentGain += step;
            --stepsLeft;
        }
    }

    float* ptrs[16] = {};

    for (int ch = 0; ch < c; ++ch)
    {
        // Channels lie back to back, n samples apart. This fits because process() keeps n within
        // gains and the channel count within workChannels, which is at most 16.
        ptrs[ch] = work.data() + static_cast<size_t>(ch) * static_cast<size_t>(n);

        for (int i = 0; i < n; ++i)
            ptrs[ch][i] = d.data[ch][i] * gains[static_cast<size_t>(i)];
    }

    ProcessData wd = d;
    wd.data = ptrs;
    serialProcessor.process(wd);

    for (int ch = 0; ch < c; ++ch)
        for (int i = 0; i < n; ++i)
        {
            const auto g = gains[static_cast<size_t>(i)];
            d.data[ch][i] = (1.0f - g) * d.data[ch][i] + g * ptrs[ch][i];
        }
}

void SoftBypassNode::process(ProcessData& d)
{
    ScopedProfiler sp(*this, getBlockSizeForChildNodes());
    applyPendingChanges();

    if (stepsLeft > 0)
    {
        // Without buffers, or with more channels than prepared, the block stays unchanged and the
        // ramp does not advance.
        if (gains.empty() || d.numChannels > workChannels)
            return;

        const int chunk = static_cast<int>(gains.size());

        // With 512 gains, a block of 1200 samples runs as 512, 512 and 176. If the ramp ends
        // early, the later chunks keep its final gain.
        for (int pos = 0; pos < d.numSamples; pos += chunk)
        {
            chain_node_cpp::SubBlock sb(d, pos, juce::jmin(chunk, d.numSamples - pos));
            processChunk(sb.data);
        }

        return;
    }

    // Once the fade is over, the children work directly on the block, or it passes through
    // unchanged when bypassed.
    if (!rampBypassed)
        serialProcessor.process(d);
}

void SoftBypassNode::processFrame(FrameData& d)
{
    // Eight is the size of the local array that holds the faded copy.
    if (d.numChannels < 1 || d.numChannels > 8)
        return;

    applyPendingChanges();

    if (stepsLeft > 0)
    {
        const float g = juce::jlimit(0.0f, 1.0f, currentGain);
        currentGain += step;
        --stepsLeft;

        float w[8];

        for (int i = 0; i < d.numChannels; ++i)
            w[i] = d[i] * g;

        FrameData wf{w, d.numChannels};
        serialProcessor.processFrame(wf);

        for (int i = 0; i < d.numChannels; ++i)
            d[i] = (1.0f - g) * d[i] + g * w[i];

        return;
    }

    if (!rampBypassed)
        serialProcessor.processFrame(d);
}

//==============================================================================

SidechainNode::SidechainNode(DspNetwork* n, juce::ValueTree d) : SerialNode(n, d) {}

void SidechainNode::prepare(PrepareSpecs specs)
{
    const auto c = chain_node_cpp::clampChannels(specs.numChannels);

    if (specs.blockSize != 1)
    {
        const auto needed = static_cast<size_t>(juce::jmax(0, specs.blockSize)) * static_cast<size_t>(c);

        if (sidechain.size() < needed)
            sidechain.resize(needed, 0.0f);
    }
    else
    {
        // Swapping with an empty vector gives the memory back, which clear() would not do; frames
        // use no sidechain buffer.
        std::vector<float>().swap(sidechain);
    }

    // The node itself keeps the host's channel count, while its children are prepared for twice
    // the limited one, such as 4 for stereo.
    NodeBase::prepare(specs);
    specs.numChannels = c * 2;
    prepareNodes(specs);
}

void SidechainNode::process(ProcessData& d)
{
    const bool bypassed = bypassState.load(std::memory_order_relaxed);
    ScopedProfiler sp(*this, bypassed ? d.numSamples : 1);

    const int c = juce::jmin(d.numChannels, 16);
    const int n = d.numSamples;

    // A block larger than the prepared buffer is left unchanged.
    if (static_cast<size_t>(n) * static_cast<size_t>(c) > sidechain.size())
        return;

    float* ptrs[32] = {};

    for (int ch = 0; ch < c; ++ch)
    {
        ptrs[ch] = d.data[ch];
        // The silent channels follow the real ones. For stereo with 256 samples, entries 0 and 1
        // are the caller's channels, and 2 and 3 start at 0 and 256 in the buffer.
        ptrs[c + ch] = sidechain.data() + static_cast<size_t>(ch) * static_cast<size_t>(n);

        // an empty block may meet an empty buffer, whose data is null
        if (n > 0)
            std::memset(ptrs[c + ch], 0, sizeof(float) * static_cast<size_t>(n));
    }

    ProcessData sd = d;
    sd.data = ptrs;
    sd.numChannels = 2 * c;
    serialProcessor.process(sd);
}

} // namespace weavenet
