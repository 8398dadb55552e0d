#pragma once

namespace weavenet
{

/** The process-wide set-up of the graph editor: the node component
    creator of the node graph and the network panels of the tiles. Safe to
    call more than once. */
class GraphEditorSetup
{
public:
    static void install();
};

} // namespace weavenet
