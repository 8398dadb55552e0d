#pragma once

#include "weavenet/network/DspNetwork.h"

namespace weavenet
{

/** The Faust hub of a network. Faust is not built in, so it manages no
    Faust nodes. */
class DspNetwork::FaustManager
{
public:
    explicit FaustManager(DspNetwork& n) : network(n) {}

    DspNetwork& getNetwork() { return network; }

private:
    DspNetwork& network;
};

/** Tells the editor about selection changes of a network; the graph editor
    completes it. */
class DspNetwork::SelectionUpdater
{
public:
    explicit SelectionUpdater(DspNetwork& n) : network(n) {}

    DspNetwork& getNetwork() { return network; }

private:
    DspNetwork& network;
};

} // namespace weavenet
