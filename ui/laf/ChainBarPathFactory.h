#pragma once

#include "core/gui/PathFactory.h"

namespace runa
{

/** The framework's icons of chains and module kinds ("midi", "gain", "pitch", ..., "envelope"). Every call
    announces all 17 names in ids. */
class ChainBarPathFactory : public PathFactory
{
public:
    juce::String getId() const override { return "Processor Icons"; }
    juce::Path createPath(const juce::String& name) override;
};

} // namespace runa
