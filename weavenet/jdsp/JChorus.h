#pragma once

#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/jdsp/JWrapper.h"

namespace weavenet
{
namespace jdsp
{

/** JUCE's chorus as a monophonic node. */
struct jchorus : public base::jwrapper<juce::dsp::Chorus<float>, 1>
{
    enum Parameters
    {
        CentreDelay = 0,
        Depth,
        Feedback,
        Rate,
        Mix,
        numParameters
    };

    void createParameters(ParameterDescriptionList& list);

    /** Each setter keeps its value inside its parameter range (a NaN keeps
        the default): the centre delay at most 99.9 ms. */
    void setCentreDelay(double ms);
    void setDepth(double depth);
    void setFeedback(double feedback);
    void setRate(double hz);
    void setMix(double mix);
};

} // namespace jdsp
} // namespace weavenet
