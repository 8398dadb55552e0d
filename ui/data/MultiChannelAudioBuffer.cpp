/*
 * Keeps audio in two copies, the whole loaded audio and the part inside the current range, and
 * replaces them while readers and channel views may still use the old samples. Text given to
 * fromBase64String() passes through an undo step when undo is on, then goes to an XYZ provider
 * that fills a list of items, or to the data provider that loads one sample. Loads and range
 * changes prepare their storage first, swap it in under the data write lock and announce it after
 * the lock is released.
 */
#include "ui/data/MultiChannelAudioBuffer.h"

#include "core/util/StoredNumber.h"
#include "ui/data/MultiChannelAudioBufferDisplay.h"

#include "core/util/CheckedAudioReader.h"
#include "resources/pools/FileReferenceParser.h"

#include <utility>

namespace runa
{

namespace audio_buffer_helpers
{

juce::SpinLock factoryLock;
// A weak pointer, so the registry lives as long as some buffer holds it; the next buffer after
// that starts with an empty one.
std::weak_ptr<MultiChannelAudioBuffer::XYZProviderFactory> sharedFactory;

std::shared_ptr<MultiChannelAudioBuffer::XYZProviderFactory> getOrCreateFactory()
{
    const juce::SpinLock::ScopedLockType sl(factoryLock);

    auto f = sharedFactory.lock();

    if (f == nullptr)
    {
        f = std::make_shared<MultiChannelAudioBuffer::XYZProviderFactory>();
        sharedFactory = f;
    }

    return f;
}

void releaseFactory(std::shared_ptr<MultiChannelAudioBuffer::XYZProviderFactory>& f)
{
    // the last buffer deletes the registry under the same lock that creates it
    const juce::SpinLock::ScopedLockType sl(factoryLock);
    f.reset();
}

const juce::String xyzPrefix("{XYZ::");

/** A channel view that holds the keeper of the samples it refers to. */
class KeptChannelView : public juce::VariantBuffer
{
public:
    KeptChannelView(float* data, int numSamples, juce::ReferenceCountedObject* k)
        : VariantBuffer(data, numSamples), keeper(k)
    {
    }

private:
    // This reference raises the keeper's count above one, which is how installStorage() learns
    // that a view still points to the samples.
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> keeper;
};

} // namespace audio_buffer_helpers

//==============================================================================
MultiChannelAudioBuffer::SampleReference::SampleReference(bool ok, const juce::String& referenceText)
    : result(ok ? juce::Result::ok() : juce::Result::fail(referenceText + " not found")), reference(referenceText)
{
}

//==============================================================================
MultiChannelAudioBuffer::DataProvider::DataProvider() = default;

MultiChannelAudioBuffer::DataProvider::~DataProvider()
{
    masterReference.clear();
}

// A failure comes back as a reference with a failed result, not as null or an exception. The
// half-filled sample is dropped when reading stops early, so a good result means that the whole
// file was read.
MultiChannelAudioBuffer::SampleReference::Ptr
MultiChannelAudioBuffer::DataProvider::loadAbsoluteFile(const juce::File& f, const juce::String& referenceString)
{
    const auto reader = CheckedAudioReader::open(formatManager, f);
    SampleReference::Ptr s = new SampleReference(true, referenceString);

    if (reader == nullptr || !CheckedAudioReader::readWhole(*reader, s->buffer))
        return new SampleReference(false, f.getFullPathName() + " can't be loaded");

    s->sampleRate = reader->sampleRate;
    return s;
}

//==============================================================================
MultiChannelAudioBuffer::SampleReference::Ptr
MultiChannelAudioBuffer::XYZPool::loadFile(const juce::String& referenceString)
{
    const juce::ScopedLock sl(poolLock);

    for (auto* s : pool)
    {
        if (s->reference == referenceString)
            return s;
    }

    // A miss is a failed reference and not null, so callers have to look at the result as well as
    // the pointer.
    return new SampleReference(false, referenceString);
}

juce::File MultiChannelAudioBuffer::XYZPool::parseFileReference(const juce::String& referenceString) const
{
    return FileReferenceParser::parseFileReference(referenceString);
}

int MultiChannelAudioBuffer::XYZPool::indexOf(const juce::String& referenceString) const
{
    const juce::ScopedLock sl(poolLock);

    for (int i = 0; i < pool.size(); ++i)
    {
        if (pool.getUnchecked(i)->reference == referenceString)
            return i;
    }

    return -1;
}

void MultiChannelAudioBuffer::XYZPool::addSample(SampleReference::Ptr s)
{
    if (s == nullptr)
        return;

    const juce::ScopedLock sl(poolLock);
    // Duplicates are recognised by object, not by text. Two samples with the same reference can
    // both be in the pool, and loadFile() then finds the one added first.
    pool.addIfNotAlreadyThere(s.get());
}

void MultiChannelAudioBuffer::XYZPool::removeSample(SampleReference::Ptr s)
{
    const juce::ScopedLock sl(poolLock);
    pool.removeObject(s.get());
}

//==============================================================================
MultiChannelAudioBuffer::XYZProviderBase::XYZProviderBase(XYZPool::Ptr p) : pool(std::move(p)) {}

MultiChannelAudioBuffer::XYZProviderBase::~XYZProviderBase() = default;

juce::String MultiChannelAudioBuffer::XYZProviderBase::getWildcard() const
{
    return audio_buffer_helpers::xyzPrefix + getId().toString() + "}";
}

// Tries the pool, then the data provider, and throws a juce::String when neither has the sample. A
// sample enters the pool after its result has been checked, so failed loads are not cached and the
// next call tries the loader again. fromBase64String() catches the exception around parse().
MultiChannelAudioBuffer::SampleReference::Ptr
MultiChannelAudioBuffer::XYZProviderBase::loadSample(const juce::String& referenceString)
{
    if (pool != nullptr)
    {
        auto pooled = pool->loadFile(referenceString);

        if (pooled != nullptr && pooled->result.wasOk())
            return pooled;
    }

    auto loader = getDataProvider();

    if (loader == nullptr)
        throw juce::String(referenceString + " not found");

    auto s = loader->loadFile(referenceString);

    if (s == nullptr)
        throw juce::String(referenceString + " not found");

    if (s->result.failed())
        throw s->result.getErrorMessage();

    if (pool != nullptr)
        pool->addSample(s);

    return s;
}

void MultiChannelAudioBuffer::XYZProviderBase::removeFromPool(SampleReference::Ptr s)
{
    if (pool != nullptr)
        pool->removeSample(s);
}

MultiChannelAudioBuffer::SampleReference::Ptr MultiChannelAudioBuffer::XYZProviderBase::getPoolItem(int index) const
{
    return pool != nullptr ? pool->getSample(index) : nullptr;
}

juce::Identifier MultiChannelAudioBuffer::XYZProviderBase::getIdFromReference(const juce::String& referenceString)
{
    if (!referenceString.startsWith(audio_buffer_helpers::xyzPrefix))
        return {};

    // the id ends at the first closing brace after the prefix, so the text
    // after it (a path with a drive colon, say) does not matter
    const auto afterPrefix = referenceString.substring(audio_buffer_helpers::xyzPrefix.length());
    const auto closing = afterPrefix.indexOfChar('}');

    // Both a missing brace (-1) and an empty id (0) give a null identifier, which
    // fromBase64String() treats as plain text. "{XYZ::Abc}C:/x" gives "Abc".
    if (closing <= 0)
        return {};

    return juce::Identifier(afterPrefix.substring(0, closing));
}

//==============================================================================
void MultiChannelAudioBuffer::XYZProviderFactory::registerXYZProvider(const juce::Identifier& id,
                                                                      const XYZProviderCreateFunction& f)
{
    const juce::ScopedLock sl(entryLock);

    // The first registration of an id wins; a later one with the same id is ignored without
    // notice.
    for (const auto& e : entries)
    {
        if (e.id == id)
            return;
    }

    entries.push_back({id, f});
}

MultiChannelAudioBuffer::XYZProviderBase*
MultiChannelAudioBuffer::XYZProviderFactory::create(const juce::Identifier& id) const
{
    // The function is copied under the lock and called after its release, so building a provider
    // does not block other threads that use the registry. An unknown id or an empty function gives
    // null. The caller has to take ownership of the raw pointer.
    XYZProviderCreateFunction f;

    {
        const juce::ScopedLock sl(entryLock);

        for (const auto& e : entries)
        {
            if (e.id == id)
            {
                f = e.f;
                break;
            }
        }
    }

    return f ? f() : nullptr;
}

juce::Array<juce::Identifier> MultiChannelAudioBuffer::XYZProviderFactory::getIds() const
{
    juce::Array<juce::Identifier> ids;
    const juce::ScopedLock sl(entryLock);

    for (const auto& e : entries)
        ids.add(e.id);

    return ids;
}

//==============================================================================
void MultiChannelAudioBuffer::Listener::onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var v)
{
    // Other event types are ignored. The index change that setLoopRange() sends arrives here as
    // bufferWasModified().
    if (t == ComplexDataUIUpdaterBase::EventType::ContentChange)
        bufferWasLoaded();
    else if (t == ComplexDataUIUpdaterBase::EventType::IndexChange)
        bufferWasModified();
    else if (t == ComplexDataUIUpdaterBase::EventType::DisplayValue)
        playbackIndexChanged(StoredNumber::toInt(v));
}

//==============================================================================
MultiChannelAudioBuffer::UndoableBufferLoad::UndoableBufferLoad(MultiChannelAudioBuffer* b,
                                                                const juce::String& newReference)
    : buffer(b), newText(newReference), oldText(b != nullptr ? b->toBase64String() : juce::String())
{
    // Audio that was set directly has no text it could be loaded from again, so the step keeps its
    // own copy. For other references the old text is enough. The read lock makes the samples, rate
    // and loop range belong together.
    if (b != nullptr && oldText == InternalReference)
    {
        ReadWriteSpinLock::ScopedReadLock sl(b->getDataLock());
        oldAudio.makeCopyOf(b->loadedBuffer);
        oldSampleRate = b->sampleRate;
        oldLoopRange = b->loopRange;
    }
}

bool MultiChannelAudioBuffer::UndoableBufferLoad::load(const juce::String& text, bool restoresOldAudio)
{
    if (buffer == nullptr)
        return false;

    const auto wasUsingUndo = buffer->loadWithUndo;
    // With undo left on, fromBase64String() would record a second step instead of loading. The
    // former setting is put back after the load.
    buffer->loadWithUndo = false;

    // Just undo() takes this path. perform() passes false because the stored audio belongs to the
    // old state, not to the new one.
    if (restoresOldAudio && text == InternalReference)
    {
        buffer->loadInternalAudio(oldAudio, oldSampleRate, &oldLoopRange);
        lastResult = true;
    }
    else
    {
        lastResult = buffer->fromBase64String(text);
    }

    buffer->loadWithUndo = wasUsingUndo;

    // the step stays undoable whatever the load answered
    return true;
}

bool MultiChannelAudioBuffer::UndoableBufferLoad::perform()
{
    return load(newText, false);
}

bool MultiChannelAudioBuffer::UndoableBufferLoad::undo()
{
    return load(oldText, true);
}

//==============================================================================
MultiChannelAudioBuffer::MultiChannelAudioBuffer() : factory(audio_buffer_helpers::getOrCreateFactory()) {}

MultiChannelAudioBuffer::~MultiChannelAudioBuffer()
{
    // Weak references are cleared before anything else is torn down. The registry is then let go
    // by hand, because the member's own destructor would run outside the factory lock.
    masterReference.clear();
    audio_buffer_helpers::releaseFactory(factory);
}

// Answers true when new content was installed, or for an XYZ reference when the provider could
// parse it. Repeating text that is already loaded answers false and sends no message, so false
// does not have to mean an error.
bool MultiChannelAudioBuffer::fromBase64String(const juce::String& b64)
{
    if (loadWithUndo)
    {
        // Without an undo manager the call falls through and loads directly. Otherwise the step
        // calls this method again with undo switched off, and the load below runs inside that
        // nested call.
        if (auto* um = getUndoManager(true))
        {
            auto* action = new UndoableBufferLoad(this, b64);

            // the manager keeps a performed step until it is undone
            return um->perform(action) && action->getLastResult();
        }
    }

    // a failed load is tried again when the same text comes again
    if (b64 == referenceString && !lastLoadFailed)
        return false;

    referenceString = b64;
    lastLoadFailed = false;

    // As with the audio below, the content change is sent after the lock is
    // released, and the previous items live until it has been.
    juce::Array<XYZItem> previousItems;

    // Empty text clears the items but keeps the provider, so the buffer stays in its XYZ mode.
    if (b64.isEmpty() && xyzProvider != nullptr)
    {
        {
            ReadWriteSpinLock::ScopedWriteLock sl(getDataLock());
            previousItems.swapWith(xyzItems);
        }

        getUpdater().sendContentChangeMessage();
        return true;
    }

    const auto id = XYZProviderBase::getIdFromReference(b64);

    if (id.isValid())
    {
        setXYZProvider(id);

        // Set in advance so that both early exits below, no provider and an exception from
        // parse(), count as failures and the same text can be tried again. A finished parse
        // overwrites it.
        lastLoadFailed = true;

        if (xyzProvider == nullptr)
            return false;

        bool ok = false;

        {
            ReadWriteSpinLock::ScopedWriteLock sl(getDataLock());
            // parse() starts with an empty list, because the swap moves the old items into the
            // local array. They are destroyed when the method returns, after the lock is released
            // and the message sent.
            previousItems.swapWith(xyzItems);

            try
            {
                ok = xyzProvider->parse(b64, xyzItems);
            }
            catch (const juce::String&)
            {
                // what was added before the error stays, and nobody is told
                return false;
            }
        }

        lastLoadFailed = !ok;
        getUpdater().sendContentChangeMessage();
        return ok;
    }

    // Plain text leaves the XYZ mode, and createEditor() goes back to the standard display.
    xyzProvider = nullptr;

    if (provider == nullptr)
    {
        lastLoadFailed = true;
        return false;
    }

    auto s = provider->loadFile(b64);

    // a failed load keeps the requested text, so that saving the state does
    // not lose the reference to a file that is missing right now
    if (s == nullptr || s->result.failed())
    {
        clearLoadedAudio();
        lastLoadFailed = true;
        return false;
    }

    juce::AudioSampleBuffer newLoaded;
    // Both buffers get copies of their own, since the sample object may be shared and views can
    // write into a buffer's samples.
    newLoaded.makeCopyOf(s->buffer);
    const auto n = juce::jmax(0, newLoaded.getNumSamples());

    juce::AudioSampleBuffer newRanged;

    if (n > 0)
    {
        newRanged.setSize(newLoaded.getNumChannels(), n);

        for (int c = 0; c < newLoaded.getNumChannels(); ++c)
            newRanged.copyFrom(c, 0, newLoaded, c, 0, n);
    }

    // The sample's own reference replaces the requested text, and the next call is compared with
    // this one.
    referenceString = s->reference;

    auto newLoop = s->loopRange;
    // The loop is limited to the audio. With 1000 samples, 900 to 1200 becomes 900 to 1000, while
    // 1500 to 2000 collapses to an empty range at 1000, which getLoopRange() answers with the
    // whole range.
    auto loopStart = juce::jmax(0, newLoop.getStart());
    const auto loopEnd = juce::jmin(juce::jmax(newLoop.getEnd(), loopStart), n);
    loopStart = juce::jmin(loopStart, loopEnd);

    // Content changes go out after the data lock is released (a listener may
    // take that lock while the update bus is locked); what the listeners'
    // holders still point to stays alive until the message has been sent.
    StorageKeeper::Ptr spareLoaded(new StorageKeeper()), spareRanged(new StorageKeeper());

    {
        // Both buffers, the range, the rate and the loop change under one lock, so a reader that
        // holds the read lock cannot see new samples with an old range.
        ReadWriteSpinLock::ScopedWriteLock sl(getDataLock());
        installStorage(loadedBuffer, newLoaded, loadedKeeper, spareLoaded);
        installStorage(buffer, newRanged, rangedKeeper, spareRanged);
        bufferRange = {0, n};
        sampleRate = s->sampleRate;
        loopRange = {loopStart, loopEnd};
    }

    getUpdater().sendContentChangeMessage();
    return true;
}

void MultiChannelAudioBuffer::clearLoadedAudio()
{
    juce::AudioSampleBuffer oldLoaded, oldRanged;
    StorageKeeper::Ptr spareLoaded(new StorageKeeper()), spareRanged(new StorageKeeper());

    {
        ReadWriteSpinLock::ScopedWriteLock sl(getDataLock());
        installStorage(loadedBuffer, oldLoaded, loadedKeeper, spareLoaded);
        installStorage(buffer, oldRanged, rangedKeeper, spareRanged);
        // The loop range is left alone. With an empty buffer range, getLoopRange() treats a loop
        // that starts at 0 or later as lying outside and returns the empty range.
        bufferRange = {};
    }

    getUpdater().sendContentChangeMessage();
}

// Positions count from the start of the loaded audio, and r has to lie inside it; setRange()
// clamps before it calls. An empty range gives a buffer without channels. The method takes the
// read lock itself, so it must not be called with the write lock held.
juce::AudioSampleBuffer MultiChannelAudioBuffer::createSubBuffer(juce::Range<int> r) const
{
    if (r.isEmpty())
        return {};

    ReadWriteSpinLock::ScopedReadLock sl(getDataLock());

    juce::AudioSampleBuffer b(loadedBuffer.getNumChannels(), r.getLength());

    for (int c = 0; c < loadedBuffer.getNumChannels(); ++c)
        b.copyFrom(c, 0, loadedBuffer, c, r.getStart(), r.getLength());

    return b;
}

// The view refers to the buffer's samples instead of copying them, so writing to it changes the
// audio. A channel that does not exist gives undefined, an empty buffer a view without data. The
// view stays valid after a replacement, but then shows the old samples.
juce::var MultiChannelAudioBuffer::getChannelBuffer(int channelIndex, bool wholeAudio)
{
    float* data = nullptr;
    int numSamples = 0;
    StorageKeeper::Ptr keeper;

    {
        ReadWriteSpinLock::ScopedReadLock sl(getDataLock());
        auto& source = wholeAudio ? loadedBuffer : buffer;

        if (!juce::isPositiveAndBelow(channelIndex, source.getNumChannels()))
            return juce::var::undefined();

        numSamples = source.getNumSamples();
        data = numSamples > 0 ? source.getWritePointer(channelIndex) : nullptr;

        // taken under the lock, so that a replacement sees this view coming
        keeper = wholeAudio ? loadedKeeper : rangedKeeper;
    }

    return juce::var(new audio_buffer_helpers::KeptChannelView(data, numSamples, keeper.get()));
}

juce::Range<int> MultiChannelAudioBuffer::getTotalRange() const noexcept
{
    return {0, juce::jmax(0, loadedBuffer.getNumSamples())};
}

void MultiChannelAudioBuffer::setRange(juce::Range<int> newRange)
{
    // With 1000 loaded samples, -50 to 300 becomes 0 to 300, and 1200 to 1500 becomes an empty
    // range at 1000.
    auto start = juce::jmax(0, newRange.getStart());
    const auto end = juce::jmin(juce::jmax(newRange.getEnd(), start), loadedBuffer.getNumSamples());
    start = juce::jmin(start, end);

    const juce::Range<int> clamped(start, end);

    if (clamped == bufferRange)
        return;

    // Cut from the loaded audio and not from the current part, so a narrowed range can be widened
    // again. This has to come before the write lock, because createSubBuffer() takes the read
    // lock.
    auto newBuffer = createSubBuffer(clamped);
    StorageKeeper::Ptr spare(new StorageKeeper());

    {
        ReadWriteSpinLock::ScopedWriteLock sl(getDataLock());
        bufferRange = clamped;
        installStorage(buffer, newBuffer, rangedKeeper, spare);
    }

    getUpdater().sendContentChangeMessage();
}

void MultiChannelAudioBuffer::setLoopRange(juce::Range<int> newLoopRange, bool notify)
{
    // The loop uses positions in the loaded audio and is limited to the current range: inside 100
    // to 500, a loop of 50 to 300 is stored as 100 to 300.
    auto start = juce::jmax(newLoopRange.getStart(), bufferRange.getStart());
    const auto end = juce::jmin(juce::jmax(newLoopRange.getEnd(), start), bufferRange.getEnd());
    start = juce::jmin(start, end);

    const juce::Range<int> clamped(start, end);

    if (clamped == loopRange)
        return;

    {
        ReadWriteSpinLock::ScopedWriteLock sl(getDataLock());
        loopRange = clamped;
    }

    // Sent synchronously, so it has to wait until the write lock above is released: a listener may
    // take the data lock.
    if (notify)
        getUpdater().sendIndexChangeMessage(juce::sendNotificationSync, -1);
}

juce::Range<int> MultiChannelAudioBuffer::getLoopRange(bool relativeToRangeStart) const noexcept
{
    juce::Range<int> r;

    // An empty loop, or one that starts behind the range, means the whole range.
    if (loopRange.isEmpty() || loopRange.getStart() >= bufferRange.getEnd())
    {
        r = bufferRange;
    }
    else
    {
        // The stored loop may be older than the current range, so it is clipped again on reading.
        // With a range of 100 to 500, a loop of 200 to 900 gives 200 to 500, or 100 to 400
        // relative to the range start. A loop that ends before the range gives an empty result at
        // its start.
        const auto start = juce::jmax(loopRange.getStart(), bufferRange.getStart());
        r = {start, juce::jmax(juce::jmin(loopRange.getEnd(), bufferRange.getEnd()), start)};
    }

    if (relativeToRangeStart)
        r -= bufferRange.getStart();

    return r;
}

void MultiChannelAudioBuffer::loadBuffer(const juce::AudioSampleBuffer& audio, double newSampleRate)
{
    // The null pointer leaves the stored loop range as it is.
    loadInternalAudio(audio, newSampleRate, nullptr);
}

// Installs a copy of samples that have no file behind them and marks the text as
// InternalReference, which tells a later undo step to save the audio itself. A given loop range is
// stored unclamped; getLoopRange() limits it on reading.
void MultiChannelAudioBuffer::loadInternalAudio(const juce::AudioSampleBuffer& audio, double newSampleRate,
                                                const juce::Range<int>* newLoopRange)
{
    referenceString = InternalReference;
    lastLoadFailed = false;

    juce::AudioSampleBuffer newLoaded, newRanged;
    newLoaded.makeCopyOf(audio);
    newRanged.makeCopyOf(audio);
    const auto n = juce::jmax(0, newLoaded.getNumSamples());

    StorageKeeper::Ptr spareLoaded(new StorageKeeper()), spareRanged(new StorageKeeper());

    {
        ReadWriteSpinLock::ScopedWriteLock sl(getDataLock());
        installStorage(loadedBuffer, newLoaded, loadedKeeper, spareLoaded);
        installStorage(buffer, newRanged, rangedKeeper, spareRanged);
        sampleRate = newSampleRate;
        bufferRange = {0, n};

        // set before the event, so that its listeners see the whole change
        if (newLoopRange != nullptr)
            loopRange = *newLoopRange;
    }

    getUpdater().sendContentChangeMessage();
}

void MultiChannelAudioBuffer::loadFromSampleReference(SampleReference::Ptr s)
{
    if (s == nullptr)
        return;

    const auto newLoopRange = s->loopRange;
    // The sample's own reference text is not taken over: from here on the audio counts as
    // internal.
    loadInternalAudio(s->buffer, s->sampleRate, &newLoopRange);
}

// Swaps new samples into target without copying or freeing, which keeps the time under the lock
// short. The spare must be a fresh keeper made by the caller before locking. The old samples leave
// through incoming or spare, so the caller has to keep both until its message has been sent.
void MultiChannelAudioBuffer::installStorage(juce::AudioSampleBuffer& target, juce::AudioSampleBuffer& incoming,
                                             StorageKeeper::Ptr& keeper, StorageKeeper::Ptr& spare)
{
    std::swap(target, incoming);

    // A count of 1 is the buffer's own pointer, and one view makes it 2. In that case the old
    // samples move into the keeper the views hold, and the spare becomes the keeper of the new
    // samples. Without this step the views would point to freed memory.
    if (keeper->getReferenceCount() > 1)
    {
        std::swap(keeper->audio, incoming);
        std::swap(keeper, spare);
    }
}

// Exchanges the ranged part alone and gives the old samples back in newBuffer. The loaded audio
// stays as it was, so the next change of range cuts from it and drops the samples installed here.
void MultiChannelAudioBuffer::replaceBuffer(juce::AudioSampleBuffer& newBuffer)
{
    StorageKeeper::Ptr spare(new StorageKeeper());
    installStorage(buffer, newBuffer, rangedKeeper, spare);

    // views kept the old samples: the caller gets a copy of them
    if (spare->getReferenceCount() > 1)
        newBuffer.makeCopyOf(spare->audio);

    getUpdater().sendContentChangeMessage();
}

void MultiChannelAudioBuffer::setXYZProvider(const juce::Identifier& id)
{
    // These ids stand for no provider. An id that neither registry knows ends the same way,
    // because create() then answers null.
    if (id.isNull() || id == juce::Identifier("Single Sample") || disabledXYZProviders.contains(id))
    {
        xyzProvider = nullptr;
        return;
    }

    // Asking for the current id keeps the existing provider object instead of building a new one.
    if (xyzProvider != nullptr && xyzProvider->getId() == id)
        return;

    // The buffer's own registrations come first and can override a shared provider with the same
    // id.
    XYZProviderBase::Ptr newProvider = ownProviders.create(id);

    if (newProvider == nullptr)
        newProvider = factory->create(id);

    if (newProvider != xyzProvider)
        xyzProvider = newProvider;
}

juce::Array<juce::Identifier> MultiChannelAudioBuffer::getAvailableXYZProviders() const
{
    auto ids = factory->getIds();

    for (const auto& id : ownProviders.getIds())
        ids.addIfNotAlreadyThere(id);

    // Disabled ids are taken out last, so they disappear whichever registry they came from.
    ids.removeValuesIn(disabledXYZProviders);
    return ids;
}

juce::Identifier MultiChannelAudioBuffer::getCurrentXYZId() const
{
    return xyzProvider != nullptr ? xyzProvider->getId() : juce::Identifier();
}

MultiChannelAudioBuffer::SampleReference::Ptr MultiChannelAudioBuffer::getFirstXYZSample() const
{
    return xyzItems.isEmpty() ? nullptr : xyzItems.getReference(0).data;
}

void MultiChannelAudioBuffer::registerXYZProvider(const juce::Identifier& id, const XYZProviderCreateFunction& f)
{
    ownProviders.registerXYZProvider(id, f);
}

ComplexDataUIBase::EditorBase* MultiChannelAudioBuffer::createEditor()
{
    // A provider may answer null to get the standard display. The caller owns the new editor.
    if (xyzProvider != nullptr)
        if (auto* e = xyzProvider->createEditor(this))
            return e;

    return new MultiChannelAudioBufferDisplay();
}

} // namespace runa
