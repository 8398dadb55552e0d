#include "weavenet/hosting/ParameterRange.h"

#include <cmath>

namespace runa
{

ParameterRange::ParameterRange(double rangeStart, double rangeEnd, double stepInterval, double skewFactor) noexcept
    : start(rangeStart), end(rangeEnd), interval(stepInterval), skew(skewFactor)
{
}

double ParameterRange::convertFrom0to1(double position, bool applyInversion) const noexcept
{
    if (identity)
        return position;

    if (applyInversion && inverted)
        position = 1.0 - position;

    if (skew != 1.0)
        return start + (end - start) * std::exp(std::log(position) / skew);

    auto v = start + (end - start) * position;

    if (interval != 0.0)
        v -= std::fmod(v, interval);

    return v;
}

double ParameterRange::convertTo0to1(double value, bool applyInversion) const noexcept
{
    if (identity)
        return value;

    double p;

    if (skew != 1.0)
        p = std::pow((value - start) / (end - start), skew);
    else if (interval != 0.0)
        p = (value - std::fmod(value, interval) - start) / (end - start);
    else
        p = (value - start) / (end - start);

    if (applyInversion && inverted)
        p = 1.0 - p;

    return p;
}

void ParameterRange::checkIfIdentity() noexcept
{
    identity = start == 0.0 && end == 1.0 && skew == 1.0 && !inverted;
}

double ParameterRange::skewForCentre(double rangeStart, double rangeEnd, double centre) noexcept
{
    return std::log(0.5) / std::log((centre - rangeStart) / (rangeEnd - rangeStart));
}

ParameterRange ParameterRange::fromScriptValue(const juce::var& value)
{
    ParameterRange r;

    auto* o = value.getDynamicObject();

    if (o == nullptr)
        return r;

    auto has = [o](const char* name) { return o->hasProperty(juce::Identifier(name)); };

    auto read = [o](const char* name, double defaultValue)
    { return static_cast<double>(o->getProperties().getWithDefault(juce::Identifier(name), defaultValue)); };

    r.inverted = static_cast<bool>(o->getProperties().getWithDefault(juce::Identifier("Inverted"), false));

    if (has("MaxValue"))
    {
        r.start = read("MinValue", 0.0);
        r.end = read("MaxValue", 1.0);
        r.interval = read("StepSize", 0.0);
        r.skew = read("SkewFactor", 1.0);
    }
    else if (has("max"))
    {
        r.start = read("min", 0.0);
        r.end = read("max", 1.0);
        r.interval = read("stepSize", 0.0);

        if (has("middlePosition"))
        {
            r.symmetricSkew = false;
            r.skew = skewForCentre(r.start, r.end, read("middlePosition", 0.0));
        }
    }
    else if (has("Start"))
    {
        r.start = read("Start", 0.0);
        r.end = read("End", 1.0);
        r.interval = read("StepSize", 0.0);
        r.skew = read("Skew", 1.0);
    }

    return r;
}

} // namespace runa
