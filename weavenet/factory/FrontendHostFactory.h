#pragma once

#include "weavenet/factory/NodeFactory.h"

#include <memory>

namespace weavenet
{
class NodeBase;

namespace dll
{
class FactoryBase;
}
} // namespace weavenet

namespace runa
{

/** The family "project": one registration per compiled node of the
    project's static factory, built as an interpreted node (a modulation
    node for a modulation entry) that keeps the library. A network whose id
    names one of them runs it as its compiled counterpart instead. */
class FrontendHostFactory : public weavenet::NodeFactory
{
public:
    explicit FrontendHostFactory(weavenet::DspNetwork* n);
    ~FrontendHostFactory() override;

    juce::Identifier getId() const override { return "project"; }

    /** The compiled-node library behind the family. */
    std::shared_ptr<weavenet::dll::FactoryBase> getLibrary() const { return library; }

private:
    static weavenet::NodeBase* createLibraryNode(std::shared_ptr<weavenet::dll::FactoryBase> library, int index,
                                                 bool polyphonic, weavenet::DspNetwork* n, juce::ValueTree d);

    std::shared_ptr<weavenet::dll::FactoryBase> library;
};

} // namespace runa
