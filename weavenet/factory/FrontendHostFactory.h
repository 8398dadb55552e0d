#pragma once

#include "weavenet/factory/NodeFactory.h"

#include <memory>
#include <optional>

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
    node for a modulation entry) that keeps the library; an entry carrying
    a compressed network runs that network embedded in the node. A network whose id
    names one of them runs it as its compiled counterpart instead. */
class FrontendHostFactory : public weavenet::NodeFactory
{
public:
    explicit FrontendHostFactory(weavenet::DspNetwork* n);

    /** A family over another library; a null library registers nothing. */
    FrontendHostFactory(weavenet::DspNetwork* n, std::shared_ptr<weavenet::dll::FactoryBase> l);
    ~FrontendHostFactory() override;

    juce::Identifier getId() const override { return "project"; }

    /** The compiled-node library behind the family. */
    std::shared_ptr<weavenet::dll::FactoryBase> getLibrary() const { return library; }

private:
    static weavenet::NodeBase* createLibraryNode(std::shared_ptr<weavenet::dll::FactoryBase> library, int index,
                                                 bool polyphonic, weavenet::DspNetwork* n, juce::ValueTree d);

    /** The network tree of an entry that carries network data (an invalid
        tree when they do not expand); nothing for other entries. */
    static std::optional<juce::ValueTree> getNetworkTree(weavenet::dll::FactoryBase& library, int index);

    std::shared_ptr<weavenet::dll::FactoryBase> library;
};

} // namespace runa
