#pragma once

#include "css/CSSRootComponent.h"
#include "css/Parser.h"

#include <gtest/gtest.h>

namespace runa::simple_css::test
{

/** A CSS root component whose collection is parsed from a text. */
struct StyledRoot : public juce::Component, public CSSRootComponent
{
    StyledRoot() = default;
    explicit StyledRoot(const juce::String& code) { load(code); }

    void load(const juce::String& code)
    {
        Parser p(code);
        result = p.parse();
        EXPECT_TRUE(result.wasOk()) << result.getErrorMessage();
        css = p.getCSSValues();
        css.setAnimator(&animator);
    }

    juce::Result result = juce::Result::ok();
};

} // namespace runa::simple_css::test
