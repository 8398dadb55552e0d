#pragma once

#include "weavenet/hosting/ExternalData.h"

namespace runa
{
class ComplexDataUIBase;
class Table;
class SliderPackData;
class MultiChannelAudioBuffer;
class FilterDataObject;
class SimpleRingBuffer;
} // namespace runa

namespace weavenet
{
class OpaqueNode;
}

namespace kolt
{

/** The interface of every owner of shared data objects: hosts enumerate the
    objects by kind and index through it and link one owner's slot to
    another owner's object. */
class ExternalDataHolder
{
public:
    virtual ~ExternalDataHolder();

    virtual int getNumDataObjects(ExternalData::DataType t) const = 0;

    virtual runa::Table* getTable(int index) = 0;
    virtual runa::SliderPackData* getSliderPack(int index) = 0;
    virtual runa::MultiChannelAudioBuffer* getAudioFile(int index) = 0;
    virtual runa::FilterDataObject* getFilterData(int index) = 0;
    virtual runa::SimpleRingBuffer* getDisplayBuffer(int index) = 0;

    /** Makes the object at targetIndex refer to the source's object at
        sourceIndex. Does nothing unless overridden. */
    virtual void linkTo(ExternalData::DataType t, ExternalDataHolder& source, int sourceIndex, int targetIndex);

    virtual bool removeDataObject(ExternalData::DataType t, int index) = 0;

    /** The object of that kind and index through the typed getters; null for
        kinds outside the five real ones or a missing object. */
    runa::ComplexDataUIBase* getComplexBaseType(ExternalData::DataType t, int index);

    /** The descriptor of the object of that kind and index; the empty
        descriptor for a missing object or a kind outside the real ones. */
    ExternalData getData(ExternalData::DataType t, int index);

    /** The slot number of an object across all kinds: index plus the counts
        of every kind before t (tables, slider packs, audio files, filters,
        display buffers). */
    int getAbsoluteIndex(ExternalData::DataType t, int index) const;

    /** Hands the node a fresh descriptor for each of its data slots, made from
        the source's object of that kind and index (empty when missing), under
        slot numbers counting up from 0 across the kinds. */
    static void refreshExternalData(weavenet::OpaqueNode& node, ExternalDataHolder& source);

    /** Calls f with the descriptor and the running slot number (from 0
        across the kinds) of every object the holder has; nothing for a
        null holder. */
    static void forEachDataObject(ExternalDataHolder* holder, const std::function<void(const ExternalData&, int)>& f);
};

/** An owner that can tell the users of its objects to link again, for
    instance after an object was replaced. */
class ExternalDataHolderWithForcedUpdate : public ExternalDataHolder
{
public:
    class ForcedUpdateListener
    {
    public:
        virtual ~ForcedUpdateListener();

        /** The object of that kind and index may be a different one now. */
        virtual void forceRebuild(ExternalData::DataType t, int index) = 0;

        JUCE_DECLARE_WEAK_REFERENCEABLE(ForcedUpdateListener)
    };

    ~ExternalDataHolderWithForcedUpdate() override;

    void addForcedUpdateListener(ForcedUpdateListener* l);
    void removeForcedUpdateListener(ForcedUpdateListener* l);

    /** Tells every listener but the source. */
    void sendForceUpdateMessage(ForcedUpdateListener* source, ExternalData::DataType t, int index);

private:
    juce::Array<juce::WeakReference<ForcedUpdateListener>> forcedUpdateListeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ExternalDataHolderWithForcedUpdate)
};

} // namespace kolt
