#include "weavenet/jdsp/JChorus.h"

namespace weavenet
{
namespace jdsp
{

void jchorus::createParameters(ParameterDescriptionList& list)
{
    const auto add = [&](const char* name, double start, double end, double centre, double defaultValue,
                         ParameterDescription::Callback callback)
    {
        ParameterDescription p(name, runa::ParameterRange(start, end));

        if (centre > start)
            p.setSkewForCentre(centre);

        p.defaultValue = static_cast<float>(defaultValue);
        p.index = list.size();
        p.setCallback(this, callback);
        list.add(p);
    };

    using J = jchorus;
    add("CentreDelay", 0.0, 100.0, -1.0, 7.0, [](void* o, double v) { static_cast<J*>(o)->setCentreDelay(v); });
    add("Depth", 0.0, 1.0, -1.0, 0.25, [](void* o, double v) { static_cast<J*>(o)->setDepth(v); });
    add("Feedback", -1.0, 1.0, -2.0, 0.0, [](void* o, double v) { static_cast<J*>(o)->setFeedback(v); });
    add("Rate", 0.0, 100.0, 10.0, 1.0, [](void* o, double v) { static_cast<J*>(o)->setRate(v); });
    add("Mix", 0.0, 1.0, -1.0, 0.5, [](void* o, double v) { static_cast<J*>(o)->setMix(v); });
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
