#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace runa
{
namespace simple_css
{

/** The function list of "transform", and the arguments of "linear-gradient(". */
struct TransformParser
{
    enum TransformType
    {
        none = 0,
        matrix,
        translate,
        translateX,
        translateY,
        translateZ,
        scale,
        scaleX,
        scaleY,
        scaleZ,
        rotate,
        rotateX,
        rotateY,
        rotateZ,
        skew,
        skewX,
        skewY,
        numTransformTypes
    };

    struct TransformData
    {
        explicit TransformData(int t = none);

        /** The whole list as one transform about the centre. */
        static juce::AffineTransform toTransform(const std::vector<TransformData>& list, juce::Point<float> centre);

        TransformData interpolate(const TransformData& end, float proportion) const;

        int type = none;
        float values[2] = {0.0f, 0.0f};
        int numValues = 0;
    };

    static std::vector<TransformData> parse(const juce::String& text, juce::Rectangle<float> area, float fontSize);
};

struct GradientParser
{
    /** Stops past this many are left out: the toolkit places each stop it is
        given by a walk over the ones before it. */
    static constexpr int maxStops = 256;

    /** The text between "linear-gradient(" and its ")". */
    static juce::ColourGradient parse(juce::Rectangle<float> area, const juce::String& arguments);

    /** "linear-gradient(" with the direction and the stop colours; positions are not written. */
    static juce::String toString(juce::Rectangle<float> area, const juce::ColourGradient& gradient);
};

} // namespace simple_css
} // namespace runa
