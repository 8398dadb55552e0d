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

namespace routing
{
namespace local_cable_base
{

/** The local cables of one network, shared by id; the routing nodes
    complete it. */
class Manager
{
public:
    explicit Manager(DspNetwork& n) : network(n) {}

    DspNetwork& getNetwork() { return network; }

private:
    DspNetwork& network;
};

} // namespace local_cable_base
} // namespace routing

} // namespace weavenet
