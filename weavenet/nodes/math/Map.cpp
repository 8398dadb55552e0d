/*
 * Maps a signal linearly from one range to another. setParameter stores an end point and calls
 * update, which derives the width and scale; processing reads these through getState once per
 * block or frame and so has no division to do.
 */
#include "weavenet/nodes/math/Map.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace weavenet
{
namespace math
{

using Access = runa::RelaxedFloatAccess;

map::State map::getState() const noexcept
{
    return {Access::load(&ends[InputStart]), Access::load(&ends[OutputStart]), Access::load(&inputWidth),
            Access::load(&scale)};
}

void map::update() noexcept
{
    const auto d = Access::load(&ends[InputEnd]) - Access::load(&ends[InputStart]);
    const auto outputRange = Access::load(&ends[OutputEnd]) - Access::load(&ends[OutputStart]);

    Access::store(&inputWidth, std::abs(d));
    // The test keeps an empty input range from dividing by zero. Input 0.25..0.75 and output 1..3
    // give 2 / 0.5 = 4.
    Access::store(&scale, d != 0.0f ? outputRange / d : 0.0f);
}

void map::process(ProcessData& d) noexcept
{
    using FVO = juce::FloatVectorOperations;
    const auto s = getState();

    for (int c = 0; c < d.numChannels; ++c)
    {
        auto* ch = d.data[c];
        // The steps of State::map on whole channels. The subtraction comes before the clip, whose
        // limits count from the input start: in the example at update, 0.5 becomes 0.25, then 1,
        // then 2.
        FVO::add(ch, -s.inputStart, d.numSamples);
        FVO::clip(ch, ch, 0.0f, s.inputWidth, d.numSamples);
        FVO::multiply(ch, s.scale, d.numSamples);
        FVO::add(ch, s.outputStart, d.numSamples);
    }
}

void map::createParameters(ParameterDescriptionList& list)
{
    struct Row
    {
        const char* id;
        float defaultValue;
        ParameterDescription::Callback callback;
    };

    // The rows must stay in enum order, because the loop uses the row number as the parameter
    // index.
    const Row rows[numParameters] = {
        {"InputStart", 0.0f, StaticCallbacks::setParameter<map, InputStart>},
        {"InputEnd", 1.0f, StaticCallbacks::setParameter<map, InputEnd>},
        {"OutputStart", 0.0f, StaticCallbacks::setParameter<map, OutputStart>},
        {"OutputEnd", 1.0f, StaticCallbacks::setParameter<map, OutputEnd>},
    };

    for (int i = 0; i < numParameters; ++i)
    {
        ParameterDescription p(rows[i].id);
        p.index = i;
        p.defaultValue = rows[i].defaultValue;
        p.setCallback(this, rows[i].callback);
        list.add(p);
    }
}

} // namespace math
} // namespace weavenet
