/*
 * Creates data objects for a module and records which slots share an object across modules. A
 * subclass puts the source's object into its own slot and then calls the link method here, which
 * stores one random number on both sides and notifies the target through a virtual call. Creation
 * picks the class by kind and attaches the main controller's updater and undo manager.
 */
#include "modules/data/ProcessorWithExternalData.h"

#include "frontend/MainController.h"
#include "ui/data/FilterDataObject.h"
#include "ui/data/MultiChannelAudioBuffer.h"
#include "ui/data/SimpleRingBuffer.h"
#include "ui/data/SliderPackData.h"
#include "ui/data/Table.h"

#include <atomic>

namespace runa
{

namespace
{
// One pointer serves all modules of the process; null means that no set-up is installed. Being
// atomic, it can be stored while another thread creates an audio file.
std::atomic<ProcessorWithExternalData::AudioFileSetUp> audioFileSetUp{nullptr};
}

void ProcessorWithExternalData::setAudioFileSetUp(AudioFileSetUp f) noexcept
{
    audioFileSetUp.store(f);
}

ProcessorWithExternalData::ProcessorWithExternalData(MainController* mc) : dataController(mc) {}

ProcessorWithExternalData::~ProcessorWithExternalData()
{
    links.clear();
    masterReference.clear();
}

void ProcessorWithExternalData::linkTo(DataType t, kolt::ExternalDataHolder& source, int sourceIndex, int targetIndex)
{
    const auto value = juce::Random::getSystemRandom().nextInt();

    // A holder of another class gets no record, and linkedDataChanged() is not called, although
    // the subclass has already replaced the object.
    if (auto* other = dynamic_cast<ProcessorWithExternalData*>(&source))
    {
        // Each side stores its own slot index. Linking slot 0 here to slot 2 there records index 2
        // in the source and index 0 here, both with the same value.
        other->links.push_back({t, sourceIndex, value});
        links.push_back({t, targetIndex, value});
        linkedDataChanged(t, targetIndex);
    }
}

ComplexDataUIBase* ProcessorWithExternalData::createDataObject(DataType t)
{
    ComplexDataUIBase* obj = nullptr;

    switch (t)
    {
    case DataType::Table:
        obj = new SampleLookupTable();
        break;
    case DataType::SliderPack:
        obj = new SliderPackData(nullptr, nullptr);
        break;
    case DataType::AudioFile:
    {
        auto* b = new MultiChannelAudioBuffer();

        // the audio-file pool, and the sample-map and SFZ providers
        if (auto setUp = audioFileSetUp.load())
            setUp(*b, dataController);

        obj = b;
        break;
    }
    case DataType::Filter:
        obj = new FilterDataObject();
        break;
    case DataType::DisplayBuffer:
        obj = new SimpleRingBuffer();
        break;
    case DataType::numDataTypes:
    case DataType::ConstantLookup:
    default:
        // Leaves before the attach calls below, which need an object.
        return nullptr;
    }

    obj->attachUpdater(getUpdater());
    obj->setUndoManager(getUndoManager());
    return obj;
}

int ProcessorWithExternalData::getLinkValue(DataType t, int index) const
{
    for (const auto& l : links)
    {
        if (l.type == t && l.index == index)
            return l.linkValue;
    }

    return 0;
}

PooledUIUpdater* ProcessorWithExternalData::getUpdater() const
{
    // A module may be built without a controller; its objects then get a null updater.
    return dataController != nullptr ? dataController->getGlobalUIUpdater() : nullptr;
}

juce::UndoManager* ProcessorWithExternalData::getUndoManager() const
{
    return dataController != nullptr ? dataController->getControlUndoManager() : nullptr;
}

} // namespace runa
