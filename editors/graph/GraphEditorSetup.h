#pragma once

namespace weavenet
{

/** The process-wide set-up of the graph editor: the node component
    creator of the node graph and the tiles' markdown editor panel. The
    network panels are not offered to the tiles: nothing opens them by type.
    Safe to call more than once. */
class GraphEditorSetup
{
public:
    static void install();
};

} // namespace weavenet
