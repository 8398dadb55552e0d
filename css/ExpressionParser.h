#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace runa
{
namespace simple_css
{

/** Lengths, angles and the functions calc, min, max and clamp, evaluated
    in pixels (radians for angles) against a reference area. Functions
    nested deeper than 64 are a syntax error, so sheet text cannot exhaust
    the stack. */
struct ExpressionParser
{
    struct Context
    {
        bool useWidth = true;
        juce::Rectangle<float> fullArea;
        float defaultFontSize = 16.0f;

        float getFullSize() const { return useWidth ? fullArea.getWidth() : fullArea.getHeight(); }
    };

    struct CodeContext
    {
        bool useWidth = true;
        juce::String parentName;
        float defaultFontSize = 16.0f;
    };

    enum class ExpressionType
    {
        None = 0,
        Value,
        Calc,
        Min,
        Max,
        Clamp
    };

    struct Expression
    {
        float evaluate(const Context& c) const;
        juce::String toCodeString(const CodeContext& c) const;

        ExpressionType type = ExpressionType::None;
        int op = 0;
        juce::String value;
        std::vector<Expression> children;
    };

    /** Never throws; a syntax error gives the context's font size. */
    static float evaluate(const juce::String& text, const Context& c);

    static float evaluateValue(const juce::String& text, const Context& c);

    /** Throws a failed juce::Result on a syntax error. */
    static Expression parse(juce::String::CharPointerType& ptr, juce::String::CharPointerType end);
};

} // namespace simple_css
} // namespace runa
