/*
 * Runs one compiled node for many voices by setting the voice handler to a voice around the calls
 * into the node. startVoice() lists the voice with its note-on, handleEvent() uses that list to
 * pick the voices an event concerns, and rendering goes through renderNodeVoice(), which reaches
 * processData() for the silence checks. A voice leaves the list through reset() or, when the node
 * ends it, through onVoiceReset(). The node is used under the read lock, and the list is kept
 * dense: entries below numActiveVoices are valid, the rest are stale.
 */
#include "weavenet/hardcoded/HardcodedPolyphonicFX.h"

#include <algorithm>

namespace runa
{

HardcodedPolyphonicFX::HardcodedPolyphonicFX(MainController* mc, const juce::String& id, int numVoices)
    : VoiceEffectProcessor(mc, id, numVoices), HardcodedSwappableEffect(mc, true)
{
    getPolyHandler().setVoiceResetter(juce::WeakReference<kolt::Types::VoiceResetter>(this));

    finishChainSetup();

    auto& m = getMatrix();
    m.setChannelLimit(RoutableProcessor::MatrixData::NumMaxChannels);
    m.setTargetProcessor(this);
    m.setAllowResizing(true);

    channelsMatch.store(checkHardcodedChannelCount());
}

HardcodedPolyphonicFX::~HardcodedPolyphonicFX() = default;

//==============================================================================
void HardcodedPolyphonicFX::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    // A host block of 4096 samples is prepared as 1024, while 512 stays 512.
    VoiceEffectProcessor::prepareToPlay(sampleRate, juce::jmin(samplesPerBlock, MaxBlockSize));
    prepareHardcoded();
}

juce::ValueTree HardcodedPolyphonicFX::saveToValueTree() const
{
    auto v = VoiceEffectProcessor::saveToValueTree();
    v.addChild(getMatrix().saveToValueTree(), -1, nullptr);
    return writeHardcodedData(v);
}

void HardcodedPolyphonicFX::loadFromValueTree(const juce::ValueTree& v)
{
    VoiceEffectProcessor::loadFromValueTree(v);

    const auto matrixTree = v.getChildWithName("RoutingMatrix");

    // A tree without this child leaves the matrix as it is.
    if (matrixTree.isValid())
        getMatrix().loadFromValueTree(matrixTree);

    restoreHardcodedData(v);
}

//==============================================================================
void HardcodedPolyphonicFX::handleEvent(RunaEvent& e)
{
    VoiceEffectProcessor::handleEvent(e);

    if (e.isNoteOn())
        return;

    ReadWriteSpinLock::ScopedReadLock sl(lock);

    if (opaqueNode == nullptr || opaqueNode->eventFunc == nullptr)
        return;

    // The node may end voices while it handles an event, which changes the
    // list: walk a copy of the entries listed now.
    const auto numListed = numActiveVoices;
    // The copy lives on the stack, so handling an event allocates nothing for it. Entries past
    // numListed stay at their defaults and are not read.
    VoiceEntry listed[NumVoiceEntries];
    std::copy(voiceList.begin(), voiceList.begin() + numListed, listed);

    if (e.isNoteOff())
    {
        // Matched by event id rather than note number, so two voices playing the same note are
        // released separately.
        for (int i = 0; i < numListed; ++i)
            if (listed[i].noteOn.getEventId() == e.getEventId())
                sendToVoice(listed[i].voiceIndex, e);
    }
    else if (e.isAllNotesOff())
    {
        for (int i = 0; i < numListed; ++i)
        {
            // Each voice gets a note-off made from its own note-on, so the node sees the event
            // data of the note it is ending instead of a general message.
            auto noteOff = listed[i].noteOn;
            noteOff.setType(RunaEvent::Type::NoteOff);
            noteOff.setVelocity(0);
            sendToVoice(listed[i].voiceIndex, noteOff);
        }
    }
    else if (e.isController() || e.isPitchWheel() || e.isAftertouch())
    {
        // Without a listed voice the event still reaches the node once, with no voice set, so a
        // controller moved between notes is not lost. Once voices are listed, only those on the
        // event's channel receive it.
        if (numListed == 0)
        {
            sendToVoice(-1, e);
            return;
        }

        for (int i = 0; i < numListed; ++i)
            if (listed[i].noteOn.getChannel() == e.getChannel())
                sendToVoice(listed[i].voiceIndex, e);
    }
    else
    {
        for (int i = 0; i < numListed; ++i)
            sendToVoice(listed[i].voiceIndex, e);
    }
}

void HardcodedPolyphonicFX::sendToVoice(int voiceIndex, const RunaEvent& e)
{
    const PolyHandler::ScopedVoiceSetter vs(voiceIndex >= 0 ? &getPolyHandler() : nullptr, voiceIndex);
    // Each call passes its own copy, so nothing the node changes in it reaches the next voice or
    // the caller's event.
    auto copy = e;
    opaqueNode->handleRunaEvent(copy);
}

void HardcodedPolyphonicFX::startVoice(int voiceIndex, const RunaEvent& e)
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);

    VoiceEffectProcessor::startVoice(voiceIndex, e);

    if (opaqueNode == nullptr)
        return;

    // with 255 voices listed the last entry is overwritten and stays unlisted
    voiceList[(size_t)numActiveVoices] = {voiceIndex, e};
    // With 254 listed, the new entry goes to index 254 and the count becomes 255; from then on the
    // count stays there, which keeps the index above within the 256 entries.
    numActiveVoices = juce::jmin(numActiveVoices + 1, MaxListedVoices);

    const PolyHandler::ScopedVoiceSetter vs(&getPolyHandler(), voiceIndex);

    const auto previousStartingVoice = startingVoice;
    startingVoice = voiceIndex;
    // The voice is already listed here, so if the node ends it during the reset or the note-on
    // below, onVoiceReset() finds its entry. Resetting before the note-on keeps the reset from
    // wiping what that event sets up.
    opaqueNode->reset();
    startingVoice = previousStartingVoice;

    if (opaqueNode->eventFunc != nullptr)
    {
        auto copy = e;
        opaqueNode->handleRunaEvent(copy);
    }
}

void HardcodedPolyphonicFX::renderVoice(int voiceIndex, juce::AudioSampleBuffer& buffer, int startSample,
                                        int numSamples)
{
    renderNodeVoice(voiceIndex, buffer, startSample, numSamples);
}

void HardcodedPolyphonicFX::applyEffect(int voiceIndex, juce::AudioSampleBuffer& buffer, int startSample,
                                        int numSamples)
{
    renderNodeVoice(voiceIndex, buffer, startSample, numSamples);
}

void HardcodedPolyphonicFX::renderNodeVoice(int voiceIndex, juce::AudioSampleBuffer& buffer, int startSample,
                                            int numSamples)
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);
    const PolyHandler::ScopedVoiceSetter vs(&getPolyHandler(), voiceIndex);

    // No event buffer is passed, because the node gets its events per voice from startVoice() and
    // handleEvent(); passing the block's events here would repeat them for each voice.
    const bool processed = processHardcoded(buffer, nullptr, startSample, numSamples);
    getMatrix().handleDisplayValues(buffer, buffer, true);

    // Checked after processing, since the node may have ended this voice while rendering, and a
    // voice that has left the list must not be kept alive by a tail.
    setTailActive(processed && isVoiceListed(voiceIndex));
}

void HardcodedPolyphonicFX::reset(int voiceIndex)
{
    VoiceEffectProcessor::reset(voiceIndex);
    // Does nothing if the node has already taken the voice off the list.
    removeFirstEntry(voiceIndex);
}

void HardcodedPolyphonicFX::processData(weavenet::ProcessData& d)
{
    const auto voice = getPolyHandler().getVoiceIndex();

    // refers to the channels, no allocation below 32 channels
    juce::AudioSampleBuffer view(d.data, d.numChannels, d.numSamples);

    if (checkPreSuspension(voice, view, 0, d.numSamples))
        return;

    if (opaqueNode->processFunc != nullptr)
        opaqueNode->process(d);

    // The view shares its channels with the node's data, so this check sees what the node wrote.
    checkPostSuspension(voice, view, 0, d.numSamples);
}

//==============================================================================
void HardcodedPolyphonicFX::onVoiceReset(bool allVoices, std::int32_t voiceIndex)
{
    // Dropping the count is enough: stale entries are not read and later starts overwrite them.
    if (allVoices)
        numActiveVoices = 0;
    else
        removeFirstEntry(voiceIndex);
}

bool HardcodedPolyphonicFX::isVoiceListed(int voiceIndex) const noexcept
{
    for (int i = 0; i < numActiveVoices; ++i)
        if (voiceList[(size_t)i].voiceIndex == voiceIndex)
            return true;

    return false;
}

void HardcodedPolyphonicFX::removeFirstEntry(int voiceIndex) noexcept
{
    for (int i = 0; i < numActiveVoices; ++i)
    {
        if (voiceList[(size_t)i].voiceIndex == voiceIndex)
        {
            // The last entry fills the gap, so removal needs no shifting but changes the order:
            // removing voice 4 from 4, 7, 9 leaves 9, 7. If the entry is itself the last one, it
            // is copied onto itself and the count drops past it.
            voiceList[(size_t)i] = voiceList[(size_t)(numActiveVoices - 1)];
            --numActiveVoices;
            return;
        }
    }
}

} // namespace runa
