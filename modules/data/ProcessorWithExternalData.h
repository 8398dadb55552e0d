#pragma once

#include "weavenet/hosting/ExternalDataHolder.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace runa
{

class MainController;
class MultiChannelAudioBuffer;
class PooledUIUpdater;

/** The mix-in that gives a module shared data objects (tables, slider packs,
    audio files, filter data, display buffers): it creates them with the main
    controller's UI updater and undo manager attached, links one module's
    slot to another module's object and answers the holder's typed getters.

    The module's lists change on the message thread (construction, linking,
    script calls); audio code reads them through the getters, which take no
    lock. The objects carry their own locks.
*/
class ProcessorWithExternalData : public kolt::ExternalDataHolder
{
public:
    using DataType = kolt::ExternalData::DataType;

    /** One side of a link: both modules record the same random value. */
    struct LinkRecord
    {
        DataType type = DataType::numDataTypes;
        int index = -1;
        int linkValue = 0;
    };

    explicit ProcessorWithExternalData(MainController* mc);
    ~ProcessorWithExternalData() override;

    FilterDataObject* getFilterData(int) override { return nullptr; }

    /** Records the link on both sides when the source is a module with
        external data, then tells linkedDataChanged(). The variants make the
        slot refer to the source's object first and call this last. */
    void linkTo(DataType t, kolt::ExternalDataHolder& source, int sourceIndex, int targetIndex) override;

    bool removeDataObject(DataType, int) override { return true; }

    /** Told after a link replaced the object in a slot. */
    virtual void linkedDataChanged(DataType t, int index) {}

    /** A new object of the kind, with the UI updater and undo manager
        attached, and an audio file with the loaders of the installed set-up;
        null for other values. */
    ComplexDataUIBase* createDataObject(DataType t);

    /** Gives a new audio-file object of a module its loaders. */
    using AudioFileSetUp = void (*)(MultiChannelAudioBuffer& buffer, MainController* mc);

    /** The resource pools install their set-up here once at start-up (this
        layer cannot see them); until then audio files load nothing. */
    static void setAudioFileSetUp(AudioFileSetUp f) noexcept;

    /** The value of the first link record of that slot, 0 when there is none. */
    int getLinkValue(DataType t, int index) const;

    PooledUIUpdater* getUpdater() const;
    juce::UndoManager* getUndoManager() const;

    const std::vector<LinkRecord>& getLinkRecords() const noexcept { return links; }

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(ProcessorWithExternalData)

    std::vector<LinkRecord> links;
    MainController* const dataController;

    JUCE_DECLARE_NON_COPYABLE(ProcessorWithExternalData)
};

} // namespace runa
