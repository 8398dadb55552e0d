#pragma once

#include "weavenet/factory/NodeFactory.h"

#include <memory>

namespace weavenet
{
namespace dll
{
class FactoryBase;
}
} // namespace weavenet

namespace runa
{

/** The family "project": one registration per compiled node of the
    project's static factory. Graph nodes for these paths are not built
    yet; a network whose id names one of them runs it as its compiled
    counterpart. */
class FrontendHostFactory : public weavenet::NodeFactory
{
public:
    explicit FrontendHostFactory(weavenet::DspNetwork* n);
    ~FrontendHostFactory() override;

    juce::Identifier getId() const override { return "project"; }

    /** The compiled-node library behind the family. */
    std::shared_ptr<weavenet::dll::FactoryBase> getLibrary() const { return library; }

private:
    std::shared_ptr<weavenet::dll::FactoryBase> library;
};

} // namespace runa
