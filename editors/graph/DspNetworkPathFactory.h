#pragma once

#include "core/gui/PathFactory.h"

namespace weavenet
{

/** The icons of the graph toolbar, one per action id. */
class DspNetworkPathFactory : public runa::PathFactory
{
public:
    juce::String getId() const override { return "Weavenet Toolbar"; }
    juce::Path createPath(const juce::String& id) override;
    juce::Array<Description> getDescription() const override;
};

} // namespace weavenet
