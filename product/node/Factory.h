#pragma once

#include "weavenet/dll/StaticLibraryHostFactory.h"

namespace project
{

/** The product's static factory of compiled nodes: one entry, "quarn_orvel",
    with one slider pack for the display values. createStaticFactory() makes
    it for the framework's hosts. */
class Factory : public weavenet::dll::StaticLibraryHostFactory
{
public:
    /** Fills the tempo table and registers the node's entry (mono creator
        only; createStaticFactory() adds the poly creator). */
    Factory();
    ~Factory() override;

    /** Puts createPolyNode into the second creator slot of the entry. */
    void installPolyCreator();

    /** Fills an opaque node with a quarn_orvel<1>. */
    static void createMonoNode(weavenet::OpaqueNode* n);

    /** Fills an opaque node with the refusing polyphonic wrapper: it has the
        "Data" parameter, but its prepare raises node-graph error 15. */
    static void createPolyNode(weavenet::OpaqueNode* n);

    JUCE_DECLARE_NON_COPYABLE(Factory)
};

} // namespace project
