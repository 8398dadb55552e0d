#include "weavenet/containers/RepitchNode.h"

#include <cmath>

namespace weavenet
{

void RepitchNode::Interpolator::reset() noexcept
{
    cubic.reset();
    linear.reset();
    none.reset();
}

int RepitchNode::Interpolator::process(Interpolation t, double speed, const float* in, float* out, int numOut,
                                       int numIn) noexcept
{
    switch (t)
    {
    case Interpolation::Cubic:
        return cubic.process(speed, in, out, numOut, numIn, 0);
    case Interpolation::Linear:
        return linear.process(speed, in, out, numOut, numIn, 0);
    case Interpolation::None:
        return none.process(speed, in, out, numOut, numIn, 0);
    }

    return 0;
}

//==============================================================================

RepitchNode::RepitchNode(DspNetwork* n, juce::ValueTree d) : SerialNode(n, d) {}

ParameterDescriptionList RepitchNode::createInternalParameterList()
{
    ParameterDescription f("RepitchFactor", runa::ParameterRange(0.5, 2.0));
    f.index = 0;
    f.setSkewForCentre(1.0);
    f.defaultValue = 1.0f;
    f.setCallback<RepitchNode, &RepitchNode::setRepitchFactor>(*this);

    ParameterDescription i("Interpolation", runa::ParameterRange(0.0, 2.0, 1.0));
    i.index = 1;
    i.setValueNames({"Cubic", "Linear", "None"});
    i.defaultValue = 0.0f;
    i.setCallback<RepitchNode, &RepitchNode::setInterpolation>(*this);

    return {f, i};
}

void RepitchNode::setRepitchFactor(double v)
{
    runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);
    factor = juce::jlimit(0.5, 2.0, v);
    inverse = 1.0 / factor;
}

void RepitchNode::setInterpolation(double v)
{
    runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);
    type = static_cast<Interpolation>(juce::jlimit(0, 2, static_cast<int>(v)));
    resetInterpolators();
}

void RepitchNode::resetInterpolators() noexcept
{
    for (auto& i : interpolators)
        i.reset();
}

int RepitchNode::getBlockSizeForChildNodes() const
{
    return containerBlockSize > 1 ? containerBlockSize * 2 : containerBlockSize;
}

void RepitchNode::prepare(PrepareSpecs specs)
{
    NodeBase::prepare(specs);
    prepareNodes(specs);

    runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);

    if (specs.blockSize > 1)
    {
        const auto size = static_cast<size_t>((2 * specs.blockSize + 3) * juce::jmax(1, specs.numChannels));

        if (work.size() < size)
            work.resize(size, 0.0f);
    }
    else
    {
        work.clear();
        work.shrink_to_fit();
    }
}

void RepitchNode::reset()
{
    {
        runa::ReadWriteSpinLock::ScopedReadLock sl(lock);
        resetInterpolators();
    }

    resetNodes();
}

void RepitchNode::process(ProcessData& d)
{
    runa::ReadWriteSpinLock::ScopedTryReadLock sl(lock);

    if (!sl.isLocked() || d.numSamples <= 0 || (d.numChannels != 1 && d.numChannels != 2))
        return;

    ScopedProfiler sp(*this, d.numSamples);

    const int n = d.numSamples;
    const int m = juce::roundToInt(n * inverse);
    const double r = static_cast<double>(m) / n;

    if (m <= 0 || static_cast<size_t>(m * d.numChannels) > work.size())
        return;

    float* channels[2] = {};

    for (int k = 0; k < d.numChannels; ++k)
    {
        channels[k] = work.data() + k * m;
        interpolators[2 + k].process(type, 1.0 / r, d.data[k], channels[k], m, n);
    }

    ProcessData inner;
    inner.data = channels;
    inner.numChannels = d.numChannels;
    inner.numSamples = m;
    serialProcessor.process(inner);

    for (int k = 0; k < d.numChannels; ++k)
        interpolators[k].process(type, r, channels[k], d.data[k], n, m);
}

} // namespace weavenet
