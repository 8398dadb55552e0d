#include "weavenet/node/OpaqueNodeDataHolder.h"

#include "weavenet/node/ModulationSourceBaseComponent.h"

#include "weavenet/hosting/OpaqueNode.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"

namespace weavenet
{

namespace opaque_data_holder_cpp
{

data::pimpl::dynamic_base* createSlot(data::base& owner, int type, int index)
{
    using namespace data;

    switch (type)
    {
    case 0:
        return new dynamic::table(owner, index);
    case 1:
        return new dynamic::sliderpack(owner, index);
    case 2:
        return new dynamic::audiofile(owner, index);
    case 3:
        return new dynamic::filter(owner, index);
    default:
        return new dynamic::displaybuffer(owner, index);
    }
}

} // namespace opaque_data_holder_cpp

OpaqueNodeDataHolder::OpaqueNodeDataHolder(OpaqueNode& node, NodeBase* parent) : opaqueNode(node), parentNode(parent)
{
    for (int t = 0; t < OpaqueNode::NumDataTypes; ++t)
        for (int i = 0; i < opaqueNode.getNumDataObjects(t); ++i)
            slots.add(opaque_data_holder_cpp::createSlot(*this, t, i));

    if (auto* network = parent != nullptr ? parent->getRootNetwork() : nullptr)
    {
        if (auto* h = dynamic_cast<kolt::ExternalDataHolderWithForcedUpdate*>(network->getExternalDataHolder()))
        {
            networkHolder = h;
            h->addForcedUpdateListener(this);
        }
    }

    for (auto* s : slots)
    {
        s->initialise(parent);

        if (auto* d = s->getCurrentData())
        {
            kolt::ExternalData descriptor(d, s->getSlotIndex());
            runa::ReadWriteSpinLock::ScopedWriteLock sl(d->getDataLock());
            opaqueNode.setExternalData(descriptor, s->getSlotIndex());
        }
    }
}

OpaqueNodeDataHolder::~OpaqueNodeDataHolder()
{
    if (auto* h = networkHolder.get())
        h->removeForcedUpdateListener(this);

    masterReference.clear();
    slots.clear();
}

int OpaqueNodeDataHolder::getNumDeclaredObjects(const OpaqueNode& node)
{
    int sum = 0;

    for (int t = 0; t < OpaqueNode::NumDataTypes; ++t)
        sum += node.getNumDataObjects(t);

    return sum;
}

void OpaqueNodeDataHolder::setExternalData(const kolt::ExternalData& d, int index)
{
    data::base::setExternalData(d, index);
    opaqueNode.setExternalData(d, index);

    // nodes of a nested network served by this holder fetch the new object
    sendForceUpdateMessage(this, d.dataType, index);

    if (d.dataType == kolt::ExternalData::DataType::DisplayBuffer)
        if (auto* rb = dynamic_cast<runa::SimpleRingBuffer*>(d.obj))
            runa::SimpleRingBuffer::refreshPropertyObject(rb);
}

int OpaqueNodeDataHolder::getNumDataObjects(kolt::ExternalData::DataType t) const
{
    return opaqueNode.getNumDataObjects(static_cast<int>(t));
}

data::pimpl::dynamic_base* OpaqueNodeDataHolder::getSlotFor(kolt::ExternalData::DataType t, int index) const
{
    if (index < 0 || index >= getNumDataObjects(t))
        return nullptr;

    const auto absolute = getAbsoluteIndex(t, index);
    return juce::isPositiveAndBelow(absolute, slots.size()) ? slots[absolute] : nullptr;
}

runa::Table* OpaqueNodeDataHolder::getTable(int index)
{
    auto* s = getSlotFor(kolt::ExternalData::DataType::Table, index);
    return s != nullptr ? s->getTable(0) : nullptr;
}

runa::SliderPackData* OpaqueNodeDataHolder::getSliderPack(int index)
{
    auto* s = getSlotFor(kolt::ExternalData::DataType::SliderPack, index);
    return s != nullptr ? s->getSliderPack(0) : nullptr;
}

runa::MultiChannelAudioBuffer* OpaqueNodeDataHolder::getAudioFile(int index)
{
    auto* s = getSlotFor(kolt::ExternalData::DataType::AudioFile, index);
    return s != nullptr ? s->getAudioFile(0) : nullptr;
}

runa::FilterDataObject* OpaqueNodeDataHolder::getFilterData(int index)
{
    auto* s = getSlotFor(kolt::ExternalData::DataType::Filter, index);
    return s != nullptr ? s->getFilterData(0) : nullptr;
}

runa::SimpleRingBuffer* OpaqueNodeDataHolder::getDisplayBuffer(int index)
{
    auto* s = getSlotFor(kolt::ExternalData::DataType::DisplayBuffer, index);
    return s != nullptr ? s->getDisplayBuffer(0) : nullptr;
}

void OpaqueNodeDataHolder::forceRebuild(kolt::ExternalData::DataType t, int index)
{
    sendForceUpdateMessage(this, t, index);
}

//==============================================================================

namespace data
{
namespace ui
{
namespace pimpl
{

editor_base::editor_base(runa::PooledUIUpdater* u, data::pimpl::dynamic_base* s)
    : WeavenetExtraComponent<data::pimpl::dynamic_base>(s, u)
{
    if (s != nullptr)
        s->sourceWatcher.addSourceListener(this);

    setSize(DefaultWidth, DefaultHeight);
    start();
}

editor_base::~editor_base()
{
    // a slot that died first leaves nothing to unregister from
    if (auto* s = getSlot())
        s->sourceWatcher.removeSourceListener(this);
}

void editor_base::paint(juce::Graphics& g)
{
    auto b = getLocalBounds().toFloat().reduced(2.0f);
    g.setColour(juce::Colour(0xff262626));
    g.fillRoundedRectangle(b, 3.0f);
    g.setColour(juce::Colour(0xff717171));
    g.drawRoundedRectangle(b, 3.0f, 1.0f);

    if (auto* slot = getSlot())
        g.drawText(kolt::ExternalData::getDataTypeName(slot->getDataType(), false).toString(), b,
                   juce::Justification::centred, true);
}

} // namespace pimpl
} // namespace ui
} // namespace data

OpaqueNodeDataHolder::Editor::Editor(OpaqueNodeDataHolder* h, runa::PooledUIUpdater* u, bool withDragHandle)
    : holder(h), updater(u)
{
    const int numSlots = h != nullptr ? h->getNumSlots() : 0;
    const bool pairs = numSlots % 2 == 0;

    for (int i = 0; i < numSlots; ++i)
    {
        auto* e = editors.add(new data::ui::pimpl::editor_base(updater, h->getSlot(i)));
        addAndMakeVisible(e);

        if (!pairs)
        {
            e->setTopLeftPosition(0, height);
            height += e->getHeight();
            width = juce::jmax(width, e->getWidth());
        }
        else if (i % 2 == 1)
        {
            auto* first = editors[i - 1];
            const int rowHeight = juce::jmax(first->getHeight(), e->getHeight());
            first->setBounds(0, height, PairWidth, first->getHeight());
            e->setBounds(PairWidth, height, PairWidth, e->getHeight());
            height += rowHeight;
            width = 2 * PairWidth;
        }
    }

    if (withDragHandle)
    {
        dragHandle = std::make_unique<ModulationSourceBaseComponent>(updater);
        addAndMakeVisible(*dragHandle);
        height += 10;
        dragHandle->setBounds(0, height, width, 28);
        height += 28;
    }

    setSize(width, height);
}

OpaqueNodeDataHolder::Editor::~Editor() = default;

void OpaqueNodeDataHolder::Editor::resized()
{
    if (editors.size() % 2 == 0)
        return;

    auto area = getLocalBounds();

    for (auto* e : editors)
        e->setBounds(area.removeFromTop(e->getHeight()));
}

} // namespace weavenet
