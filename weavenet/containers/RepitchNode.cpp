/*
 * Runs the child nodes on a resampled signal: the constructor ties the resampler's inner processor
 * to this node, the parameter callbacks set factor and interpolation, and prepare() has to come
 * before process().
 */
#include "weavenet/containers/RepitchNode.h"

#include <cmath>

namespace weavenet
{

RepitchNode::RepitchNode(DspNetwork* n, juce::ValueTree d) : SerialNode(n, d)
{
    resampler.obj.initialise(this);
}

ParameterDescriptionList RepitchNode::createInternalParameterList()
{
    ParameterDescription f("RepitchFactor", runa::ParameterRange(0.5, 2.0));
    f.index = 0;
    // Puts 1.0 at the centre of the control, where a linear range would have 1.25.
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

int RepitchNode::getBlockSizeForChildNodes() const
{
    // A block of 512 gives 1024, while sizes 0 and 1 stay as they are.
    return containerBlockSize > 1 ? containerBlockSize * 2 : containerBlockSize;
}

void RepitchNode::prepare(PrepareSpecs specs)
{
    NodeBase::prepare(specs);
    prepareNodes(specs);
    resampler.prepare(specs);
}

void RepitchNode::process(ProcessData& d)
{
    ScopedProfiler sp(*this, d.numSamples);
    resampler.process(d);
}

} // namespace weavenet
