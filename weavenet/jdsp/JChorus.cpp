#include "weavenet/jdsp/JChorus.h"

#include "weavenet/templates/NodeParameters.h"

namespace weavenet
{
namespace jdsp
{

void jchorus::createParameters(ParameterDescriptionList& list)
{
    using P = NodeParameters;
    using J = jchorus;
    P::add(list, "CentreDelay", {0.0, 100.0}, P::linear(), 7.0, this,
           [](void* o, double v) { static_cast<J*>(o)->setCentreDelay(v); });
    P::add(list, "Depth", {0.0, 1.0}, P::linear(), 0.25, this,
           [](void* o, double v) { static_cast<J*>(o)->setDepth(v); });
    P::add(list, "Feedback", {-1.0, 1.0}, P::linear(), 0.0, this,
           [](void* o, double v) { static_cast<J*>(o)->setFeedback(v); });
    P::add(list, "Rate", {0.0, 100.0}, 10.0, 1.0, this, [](void* o, double v) { static_cast<J*>(o)->setRate(v); });
    P::add(list, "Mix", {0.0, 1.0}, P::linear(), 0.5, this, [](void* o, double v) { static_cast<J*>(o)->setMix(v); });
}

void jchorus::setCentreDelay(double ms)
{
    processors.get().setCentreDelay(static_cast<float>(juce::jmin(99.9, ms)));
}

void jchorus::setDepth(double depth)
{
    processors.get().setDepth(static_cast<float>(depth));
}

void jchorus::setFeedback(double feedback)
{
    processors.get().setFeedback(static_cast<float>(feedback));
}

void jchorus::setRate(double hz)
{
    processors.get().setRate(static_cast<float>(hz));
}

void jchorus::setMix(double mix)
{
    processors.get().setMix(static_cast<float>(mix));
}

} // namespace jdsp
} // namespace weavenet
