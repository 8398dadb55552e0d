#include "product/node/Factory.h"

#include "product/node/IllegalPoly.h"
#include "product/node/QuarnOrvel.h"
#include "ui/widgets/TempoSyncer.h"

#include <new>

namespace project
{

namespace
{
using QuarnOrvelMono = quarn_orvel<1>;
using QuarnOrvelPoly = weavenet::wrap::illegal_poly<quarn_orvel<1>>;

// Function-table entries shared by both variants.
template <class T>
void quarnOrvelDestroy(void* obj)
{
    static_cast<T*>(obj)->~T();
}

template <class T>
void quarnOrvelSetExternalData(void* obj, const kolt::ExternalData& d, std::int32_t index)
{
    static_cast<T*>(obj)->setExternalData(d, index);
}

template <class T>
void quarnOrvelPrepare(void* obj, weavenet::PrepareSpecs* specs)
{
    static_cast<T*>(obj)->prepare(*specs);
}

void quarnOrvelProcess(void* obj, weavenet::ProcessData& d)
{
    static_cast<QuarnOrvelMono*>(obj)->process(d);
}

void quarnOrvelProcessNothing(void*, weavenet::ProcessData&) {}
void quarnOrvelEventNothing(void*, runa::RunaEvent&) {}
void quarnOrvelResetNothing(void*) {}
void quarnOrvelMonoFrameNothing(void*, weavenet::OpaqueNode::MonoFrame&) {}
void quarnOrvelStereoFrameNothing(void*, weavenet::OpaqueNode::StereoFrame&) {}
void quarnOrvelInitialiseNothing(void*, weavenet::NodeBase*) {}

std::int32_t quarnOrvelNoModulation(void*, double&)
{
    return 0;
}

/** Resets the node, builds a T in its storage and fills the table entries
    both variants share. The table is emptied first and the object exists
    before the entries are set, so a throwing constructor leaves the node
    empty, even one that held another node before. */
template <class T>
T& buildQuarnOrvelNode(weavenet::OpaqueNode* n, weavenet::OpaqueNode::PrepareFunction prepare,
                       weavenet::OpaqueNode::ProcessFunction process)
{
    n->destroyObject();

    n->eventFunc = nullptr;
    n->prepareFunc = nullptr;
    n->resetFunc = nullptr;
    n->processFunc = nullptr;
    n->monoFrameFunc = nullptr;
    n->stereoFrameFunc = nullptr;
    n->initFunc = nullptr;
    n->externalDataFunc = nullptr;
    n->runtimeTargetFunc = nullptr;
    n->modFunc = nullptr;

    n->allocateObjectSpace(static_cast<std::int32_t>(sizeof(T)));
    auto* obj = new (n->getObjectPtr()) T();

    n->destructFunc = quarnOrvelDestroy<T>;
    n->prepareFunc = prepare;
    n->processFunc = process;
    n->externalDataFunc = quarnOrvelSetExternalData<T>;
    n->modFunc = quarnOrvelNoModulation;
    n->eventFunc = quarnOrvelEventNothing;
    n->resetFunc = quarnOrvelResetNothing;
    n->monoFrameFunc = quarnOrvelMonoFrameNothing;
    n->stereoFrameFunc = quarnOrvelStereoFrameNothing;
    n->initFunc = quarnOrvelInitialiseNothing;
    n->runtimeTargetFunc = nullptr;

    weavenet::ParameterDescriptionList parameters;
    obj->createParameters(parameters);
    n->fillParameterList(parameters);

    return *obj;
}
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

void Factory::createMonoNode(weavenet::OpaqueNode* n)
{
    buildQuarnOrvelNode<QuarnOrvelMono>(n, quarnOrvelPrepare<QuarnOrvelMono>, quarnOrvelProcess);

    n->isPoly = false;
    n->description = juce::String();
    n->hasTail = true;
    n->canBeSuspended = false;
    n->numChannels = 2;
}

void Factory::createPolyNode(weavenet::OpaqueNode* n)
{
    buildQuarnOrvelNode<QuarnOrvelPoly>(n, quarnOrvelPrepare<QuarnOrvelPoly>, quarnOrvelProcessNothing);

    n->isPoly = true;
    n->description = "(not available in a poly network)";
    n->numChannels = -1;
}

} // namespace project

weavenet::dll::FactoryBase* createStaticFactory()
{
    auto* f = new project::Factory();
    f->installPolyCreator();
    return f;
}
