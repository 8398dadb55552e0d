#include "product/node/Factory.h"

#include "core/util/TempoSyncer.h"
#include "product/node/QuarnOrvel.h"
#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/wrappers/IllegalPoly.h"

namespace project
{

namespace
{
using QuarnOrvelMono = quarn_orvel<1>;
using QuarnOrvelPoly = weavenet::wrap::illegal_poly<quarn_orvel<1>>;
} // namespace

Factory::Factory()
{
    runa::TempoSyncer::initTempoData();

    Entry e;
    e.id = "quarn_orvel";
    e.isModNode = false;
    e.monoCreator = createMonoNode;
    e.numDataObjects[static_cast<int>(kolt::ExternalData::DataType::SliderPack)] = 1;
    addEntry(std::move(e));
}

Factory::~Factory() = default;

void Factory::installPolyCreator()
{
    if (!entries.isEmpty())
        entries.getReference(0).polyCreator = createPolyNode;
}

// A constructor that throws leaves the node empty, even one that held
// another node before (create<T>() empties the table first).
void Factory::createMonoNode(weavenet::OpaqueNode* n)
{
    n->create<QuarnOrvelMono>();

    // the display slider pack reaches the node's own data base
    n->externalDataFunc = weavenet::StaticCallbacks::forwardToMember1<QuarnOrvelMono>;
    n->hasTail = true;
    n->canBeSuspended = false;
    n->numChannels = 2;
}

void Factory::createPolyNode(weavenet::OpaqueNode* n)
{
    n->create<QuarnOrvelPoly>();
}

} // namespace project

weavenet::dll::FactoryBase* createStaticFactory()
{
    auto* f = new project::Factory();
    f->installPolyCreator();
    return f;
}
