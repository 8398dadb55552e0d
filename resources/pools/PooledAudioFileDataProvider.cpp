#include "resources/pools/PooledAudioFileDataProvider.h"

#include "core/util/StoredNumber.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "modules/data/ProcessorWithExternalData.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/files/FrontendHandler.h"
#include "resources/files/PoolReference.h"
#include "resources/pools/PoolCollection.h"
#include "resources/pools/XYZSFZProvider.h"

namespace runa
{

PooledAudioFileDataProvider::PooledAudioFileDataProvider(MainController* mc) : ControlledObject(mc) {}

PooledAudioFileDataProvider::~PooledAudioFileDataProvider() = default;

void PooledAudioFileDataProvider::attachTo(MultiChannelAudioBuffer& buffer, MainController* mc)
{
    if (mc != nullptr && buffer.getProvider() == nullptr)
        buffer.setProvider(new PooledAudioFileDataProvider(mc));

    XYZSFZProvider::registerProviders(buffer, mc);
}

void PooledAudioFileDataProvider::installForModules()
{
    ProcessorWithExternalData::setAudioFileSetUp(&PooledAudioFileDataProvider::attachTo);
}

FileHandlerBase* PooledAudioFileDataProvider::getProjectHandler() const
{
    auto* mc = const_cast<PooledAudioFileDataProvider*>(this)->getMainController();
    return mc != nullptr ? &mc->getSampleManager().getProjectHandler() : nullptr;
}

FileHandlerBase* PooledAudioFileDataProvider::getLastHandler() const
{
    {
        const juce::SpinLock::ScopedLockType sl(lastHandlerLock);

        if (!lastWasProject)
            return lastExpansion.get();
    }

    return getProjectHandler();
}

void PooledAudioFileDataProvider::setLastHandler(FileHandlerBase* handler) const
{
    auto* expansion = dynamic_cast<Expansion*>(handler);

    const juce::SpinLock::ScopedLockType sl(lastHandlerLock);
    lastExpansion = expansion;
    lastWasProject = handler != nullptr && expansion == nullptr;
}

FileHandlerBase* PooledAudioFileDataProvider::getFileHandlerForReference(const juce::String& referenceString) const
{
    auto* mc = const_cast<PooledAudioFileDataProvider*>(this)->getMainController();
    auto* expansions = mc != nullptr ? mc->getExpansionHandlerIfAlive() : nullptr;

    if (expansions != nullptr)
        if (auto* e = expansions->getExpansionForWildcardReference(referenceString))
            return e;

    return getProjectHandler();
}

FileHandlerBase* PooledAudioFileDataProvider::getCurrentHandler() const
{
    auto* mc = const_cast<PooledAudioFileDataProvider*>(this)->getMainController();
    auto* expansions = mc != nullptr ? mc->getExpansionHandlerIfAlive() : nullptr;

    if (expansions != nullptr)
        if (auto* e = expansions->getCurrentExpansion())
            return e;

    return getProjectHandler();
}

MultiChannelAudioBuffer::SampleReference::Ptr PooledAudioFileDataProvider::loadFile(const juce::String& referenceString)
{
    if (referenceString.isEmpty())
        return nullptr;

    PoolReference reference(getMainController(), referenceString, FileHandlerBase::AudioFiles);

    auto* handler = getFileHandlerForReference(referenceString);
    setLastHandler(handler);

    if (handler == nullptr || handler->getPoolCollection() == nullptr)
        return nullptr;

    MultiChannelAudioBuffer::SampleReference::Ptr sample;

    {
        auto item = handler->getPoolCollection()->getAudioFilePool().loadFromReference(reference, CacheWeak);

        if (auto* entry = item.get())
        {
            sample = new MultiChannelAudioBuffer::SampleReference(true, referenceString);
            sample->buffer.makeCopyOf(entry->data);

            const auto& metadata = entry->additionalData;
            sample->sampleRate = static_cast<double>(metadata.getProperty("SampleRate", 0.0));

            if (static_cast<bool>(metadata.getProperty("LoopEnabled", false)))
            {
                const int start = StoredNumber::toInt(metadata.getProperty("LoopStart", 0));
                const int end = StoredNumber::toInt(metadata.getProperty("LoopEnd", 0));
                sample->loopRange = {start, juce::jmax(start, end + 1)};
            }

            sample->reference = reference.getReferenceString();
        }
    }

    return sample;
}

juce::File PooledAudioFileDataProvider::parseFileReference(const juce::String& referenceString) const
{
    return getFileForReference(referenceString);
}

juce::File PooledAudioFileDataProvider::getFileForReference(const juce::String& referenceString) const
{
    if (referenceString.isEmpty())
        return {};

    return PoolReference(getMainController(), referenceString, FileHandlerBase::AudioFiles).getFile();
}

juce::File PooledAudioFileDataProvider::getRootDirectory() const
{
    if (rootDirectory.isDirectory())
        return rootDirectory;

    auto* handler = getLastHandler();

    if (handler == nullptr)
    {
        handler = getCurrentHandler();
        setLastHandler(handler);
    }

    return handler != nullptr ? handler->getSubDirectory(FileHandlerBase::AudioFiles) : juce::File();
}

void PooledAudioFileDataProvider::setRootDirectory(const juce::File& newRoot)
{
    rootDirectory = newRoot;
}

} // namespace runa
