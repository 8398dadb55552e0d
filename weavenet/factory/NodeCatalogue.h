#pragma once

#include "weavenet/factory/NodeFactory.h"

namespace weavenet
{

/** The node names of the ten node families: registration kind, wrapper and
    description per name, in catalogue order. The node libraries bind the
    creators; a name without a bound creator builds no node. */
struct NodeCatalogue
{
    enum class Registration
    {
        Mono,           // monophonic only
        MonoPoly,       // a separate polyphonic creator
        MonoPolySame,   // one creator in both lists
        MonoPolyRefuses // a placeholder that refuses to run polyphonic
    };

    enum class Wrapper
    {
        Node,
        Mod,
        Cable,
        OwnClass
    };

    struct Entry
    {
        const char* name;
        Registration registration;
        Wrapper wrapper;
        const char* description;
    };

    /** The entries of a family ("core" ... "jdsp"); empty for other ids. */
    static juce::Array<Entry> getEntries(const juce::String& family);

    /** The ten families in the order a network registers them. */
    static juce::StringArray getFamilyIds();

    /** Binds the creators of one name (the poly creator may be empty). */
    static void bindCreator(const juce::String& family, const juce::String& name, NodeFactory::CreateCallback mono,
                            NodeFactory::CreateCallback poly = {});
    static void unbindCreator(const juce::String& family, const juce::String& name);
};

/** A factory of one catalogue family: every name of its table is registered
    (the polyphonic list as the table says), with the bound creators. */
class CatalogueFactory : public NodeFactory
{
public:
    CatalogueFactory(DspNetwork* n, const juce::String& familyId);

    juce::Identifier getId() const override { return id; }

private:
    const juce::Identifier id;
};

#define WEAVENET_FAMILY_FACTORY(family)                                                                                \
    namespace family                                                                                                   \
    {                                                                                                                  \
    class Factory : public CatalogueFactory                                                                            \
    {                                                                                                                  \
    public:                                                                                                            \
        explicit Factory(DspNetwork* n) : CatalogueFactory(n, #family) {}                                              \
    };                                                                                                                 \
    }

WEAVENET_FAMILY_FACTORY(core)
WEAVENET_FAMILY_FACTORY(math)
WEAVENET_FAMILY_FACTORY(envelope)
WEAVENET_FAMILY_FACTORY(routing)
WEAVENET_FAMILY_FACTORY(analyse)
WEAVENET_FAMILY_FACTORY(fx)
WEAVENET_FAMILY_FACTORY(control)
WEAVENET_FAMILY_FACTORY(dynamics)
WEAVENET_FAMILY_FACTORY(filters)
WEAVENET_FAMILY_FACTORY(jdsp)

#undef WEAVENET_FAMILY_FACTORY

namespace generator
{
/** The family "generator": it registers nothing. */
class Factory : public NodeFactory
{
public:
    explicit Factory(DspNetwork* n) : NodeFactory(n) {}
    juce::Identifier getId() const override { return "generator"; }
};
} // namespace generator

} // namespace weavenet
