/*
 * Renders one modulator chain for a voice and block, and decides whether the owner gets a buffer
 * or a single number. prepareToPlay() lays out the buffers, and startVoice() records the voice's
 * constant and its expected start value. In each block the monophonic values come first, since the
 * voice calculation mixes them in; the collapse steps come last and flatten nearly constant
 * signals. All voices share one voice buffer, so a result has to be used before the next voice is
 * calculated.
 */
#include "modules/modulators/BufferedChain.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <cstring>
#include <new>

namespace runa
{

namespace buffered_chain_detail
{
// Rounds up to the next multiple of 16 bytes and leaves an aligned address alone: 0x1004 becomes
// 0x1010. A float pointer moves by at most three floats, which the spare floats in setMaxSize()
// cover.
float* alignTo16(float* p) noexcept
{
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    return reinterpret_cast<float*>((address + 15u) & ~static_cast<std::uintptr_t>(15u));
}

/** A block counts as constant against r when r lies within its range and the
    range is below 0.001; r then becomes the block's first value. */
bool isConstantAgainst(const float* values, int numSamples, float& reference) noexcept
{
    if (numSamples <= 0)
        return false;

    auto range = juce::FloatVectorOperations::findMinAndMax(values, numSamples);

    // Flatness alone is not enough: a block flat at 0.5 stays data against a reference of 0.8, and
    // the reference is kept. A block from 0.7000 to 0.7004 passes against 0.7002, and the
    // reference moves to its first sample.
    if (reference >= range.getStart() && reference <= range.getEnd() && range.getLength() < 0.001f)
    {
        reference = values[0];
        return true;
    }

    return false;
}
} // namespace buffered_chain_detail

//==============================================================================
void ModulatorChain::BufferedChain::Buffer::setMaxSize(int n)
{
    n = juce::jmax(0, n);
    // For n = 512 this is 1584 floats. Aligning the three views uses at most nine of the 48 spare
    // ones.
    const auto required = static_cast<size_t>(3 * n + 48);

    // A smaller block size keeps the existing layout, and maxSize stays at the larger value it was
    // made for.
    if (allocatedSize >= required && data != nullptr)
        return;

    data.allocate(required, true);
    allocatedSize = required;
    maxSize = n;

    voiceValues = buffered_chain_detail::alignTo16(data.get());
    monoValues = buffered_chain_detail::alignTo16(voiceValues + n);
    scratchBuffer = buffered_chain_detail::alignTo16(monoValues + n);
}

//==============================================================================
ModulatorChain::BufferedChain::Collection::~Collection()
{
    destroyAll();
}

void ModulatorChain::BufferedChain::Collection::build()
{
    if (setups.isEmpty())
    {
        built = true;
        return;
    }

    const auto n = static_cast<size_t>(setups.size());
    void* memory = ::operator new(sizeof(BufferedChain) * n);
    std::memset(memory, 0, sizeof(BufferedChain) * n);
    slots = static_cast<BufferedChain*>(memory);

    for (const auto& s : setups)
    {
        new (slots + numSlots) BufferedChain(s);
        // Counted only after the constructor returns, so destroyAll() never runs the destructor of
        // a slot that was not fully built.
        ++numSlots;
    }

    setups.clear();
    built = true;
}

// Destroys the slots in reverse order, then frees their shared memory. With pointer and count
// cleared, the destructor's own call finds nothing left to do.
void ModulatorChain::BufferedChain::Collection::destroyAll()
{
    for (int i = numSlots - 1; i >= 0; --i)
        slots[i].~BufferedChain();

    ::operator delete(static_cast<void*>(slots));
    slots = nullptr;
    numSlots = 0;
}

//==============================================================================
ModulatorChain::BufferedChain::BufferedChain(const Setup& s)
    : type(s.type), monophonicConstant(s.mode == Modulation::PanMode ? 0.0f : 1.0f)
{
    jassert(s.parent != nullptr);

    chain = std::make_unique<ModulatorChain>(s.parent->getMainController(), s.chainId, s.parent->getVoiceCount(),
                                             s.mode, s.parent);

    const float neutral = chain->getNeutralValue();

    for (int i = 0; i < MaxVoices; ++i)
    {
        lastConstantValues[i] = neutral;
        expectedStartValues[i] = neutral;
    }

    if (type == VoiceStartOnly)
        chain->setIsVoiceStartChain(true);
}

ModulatorChain::BufferedChain::~BufferedChain()
{
    chain = nullptr;
    envelopeCallback = nullptr;
}

void ModulatorChain::BufferedChain::prepareToPlay(double sampleRate, int blockSize)
{
    chain->prepareToPlay(sampleRate, blockSize);

    // A voice-start chain gets no buffer, so clampRange() refuses every range for it.
    if (type == Normal)
        buffer.setMaxSize(blockSize);
}

void ModulatorChain::BufferedChain::handleEvent(const RunaEvent& e)
{
    if (chain->needsProcessing())
        chain->handleEvent(e);
}

bool ModulatorChain::BufferedChain::usesMonophonicValues() const noexcept
{
    return includeMonophonicValues && chain->hasMonophonicTimeModulators();
}

// Works out two values: c, the constant part, which is returned, and x, the level at which the
// first rendered block is expected to begin. In gain mode a monophonic constant of 0.5, a voice
// start of 0.8 and a monophonic start of 1 give x = 0.4.
float ModulatorChain::BufferedChain::startVoice(int voiceIndex)
{
    const bool pan = chain->getMode() == Modulation::PanMode;
    float x = 1.0f;

    if (usesMonophonicValues())
        x = pan ? x + monophonicConstant : x * monophonicConstant;

    if (chain->hasVoiceModulators())
    {
        const float s = chain->startVoice(voiceIndex);
        x = pan ? x + s : x * s;
    }

    const float monoStart = chain->getMonophonicStartValue();
    x = pan ? x + monoStart : x * monoStart;

    const float c = chain->getConstantVoiceValue(voiceIndex);
    constantVoiceValue = c;
    constantValue = c;

    if (juce::isPositiveAndBelow(voiceIndex, MaxVoices))
    {
        // Overwrites what an earlier note left here, so that the first block does not ramp from
        // that note's level.
        lastConstantValues[voiceIndex] = c;
        expectedStartValues[voiceIndex] = x;
    }

    return c;
}

void ModulatorChain::BufferedChain::stopVoice(int voiceIndex)
{
    if (chain->hasVoiceModulators())
        chain->stopVoice(voiceIndex);
}

void ModulatorChain::BufferedChain::resetVoice(int voiceIndex)
{
    if (!chain->hasAnyEnvelopes())
        return;

    chain->reset(voiceIndex);

    if (juce::isPositiveAndBelow(voiceIndex, MaxVoices))
        expectedStartValues[voiceIndex] = 0.0f;

    monophonicConstant = chain->getNeutralValue();
}

// Shortens numSamples in place and refuses a start outside the buffer: with a size of 512, a start
// of 256 and 512 samples leave 256.
bool ModulatorChain::BufferedChain::clampRange(int& startSample, int& numSamples) const noexcept
{
    const int maxSize = buffer.getMaxSize();

    if (buffer.voiceValues == nullptr || startSample < 0 || startSample >= maxSize || numSamples <= 0)
        return false;

    // an owner that renders beyond its prepared block size must not write
    // past the buffer
    jassert(startSample + numSamples <= maxSize);
    numSamples = juce::jmin(numSamples, maxSize - startSample);
    return true;
}

void ModulatorChain::BufferedChain::calculateMonophonicValues(int startSample, int numSamples)
{
    if (type == VoiceStartOnly || !chain->hasMonophonicTimeModulators() || !clampRange(startSample, numSamples))
        return;

    float* mono = buffer.monoValues;
    float* scratch = buffer.scratchBuffer;

    // The modulators and then the envelopes work on top of this neutral value; without the fill
    // they would start from old samples.
    juce::FloatVectorOperations::fill(mono + startSample, chain->getNeutralValue(), numSamples);

    const auto& h = chain->getModulatorHandler();
    const auto& timeVariants = h.getActiveTimeVariantModulators();

    for (int i = 0; i < timeVariants.size(); ++i)
        if (auto* m = timeVariants[i])
            m->render(mono, scratch, startSample, numSamples);

    const auto& monoEnvelopes = h.getActiveMonophonicEnvelopes();

    for (int i = 0; i < monoEnvelopes.size(); ++i)
        if (auto* e = monoEnvelopes[i])
            e->render(0, mono, scratch, startSample, numSamples);

    firstMonophonicValue = mono[startSample];
}

void ModulatorChain::BufferedChain::calculateVoiceValues(int voiceIndex, int startSample, int numSamples)
{
    if (type == VoiceStartOnly)
        return;

    if (!clampRange(startSample, numSamples))
    {
        currentVoiceData = nullptr;
        return;
    }

    chain->setCurrentVoice(voiceIndex);

    const bool pan = chain->getMode() == Modulation::PanMode;
    const bool useMono = usesMonophonicValues();
    const bool voiceInRange = juce::isPositiveAndBelow(voiceIndex, MaxVoices);

    float* voiceValues = buffer.voiceValues;
    float* mono = buffer.monoValues;

    if (chain->hasPolyphonicModulators())
    {
        const float c = chain->getConstantVoiceValue(voiceIndex);
        const float p = voiceInRange ? lastConstantValues[voiceIndex] : c;

        // A change of more than 0.01 since the last block is spread over this one. From 0.2 to 1.0
        // in four samples gives 0.2, 0.4, 0.6 and 0.8; 1.0 itself comes with the next block.
        if (std::abs(p - c) > 0.01f)
        {
            const float delta = (c - p) / static_cast<float>(numSamples);

            for (int i = 0; i < numSamples; ++i)
                voiceValues[startSample + i] = p + static_cast<float>(i) * delta;
        }
        else
        {
            juce::FloatVectorOperations::fill(voiceValues + startSample, c, numSamples);
        }

        constantVoiceValue = c;
        constantValue = c;

        if (voiceInRange)
            lastConstantValues[voiceIndex] = c;

        const bool hasEnvelopes = chain->hasActiveEnvelopes();

        if (hasEnvelopes)
        {
            const auto& envelopes = chain->getModulatorHandler().getActiveEnvelopes();

            for (int i = 0; i < envelopes.size(); ++i)
            {
                if (auto* e = envelopes[i])
                {
                    e->render(voiceIndex, voiceValues, buffer.scratchBuffer, startSample, numSamples);

                    // The next envelope is given the same scratch buffer, so the callback has to
                    // use the contents before it returns.
                    if (envelopeCallback)
                        envelopeCallback(voiceIndex, e, buffer.scratchBuffer, startSample, numSamples);
                }
            }
        }

        if (useMono)
        {
            if (pan)
                juce::FloatVectorOperations::add(voiceValues + startSample, mono + startSample, numSamples);
            else
                juce::FloatVectorOperations::multiply(voiceValues + startSample, mono + startSample, numSamples);
        }

        // With neither envelopes nor monophonic values the buffer is not handed out, and
        // constantValue stands for the block.
        currentVoiceData = (hasEnvelopes || useMono) ? voiceValues : nullptr;
    }
    else if (useMono)
    {
        const float neutral = chain->getNeutralValue();
        constantVoiceValue = neutral;
        constantValue = neutral;

        if (voiceInRange)
            lastConstantValues[voiceIndex] = neutral;

        // Without the copy the voice data is the monophonic buffer itself, so whatever an owner
        // writes through getVoiceValuesForWriting() also reaches the voices calculated after it in
        // this block.
        if (copyMonophonicValues)
        {
            juce::FloatVectorOperations::copy(voiceValues + startSample, mono + startSample, numSamples);
            currentVoiceData = voiceValues;
        }
        else
        {
            currentVoiceData = mono;
        }
    }
    else
    {
        currentVoiceData = nullptr;
        constantVoiceValue = 1.0f;
        constantValue = 1.0f;

        if (voiceInRange)
            lastConstantValues[voiceIndex] = 1.0f;
    }

    // Only the voice started last feeds the display, otherwise the voices would overwrite each
    // other's value. Pan values are mapped from -1..1 to 0..1, so 0.5 is shown as 0.75.
    if (voiceIndex == chain->getLastStartedVoice())
    {
        float displayValue = currentVoiceData != nullptr ? currentVoiceData[startSample] : constantValue;

        if (pan)
            displayValue = displayValue * 0.5f + 0.5f;

        chain->setOutputValue(displayValue);

        if (currentVoiceData != nullptr && chain->hasPlotter() && chain->shouldUpdatePlotter())
            chain->pushPlotterValues(currentVoiceData, startSample, numSamples);
    }

    chain->setCurrentVoice(-1);
}

void ModulatorChain::BufferedChain::collapseConstantVoiceValues(int voiceIndex, int startSample, int numSamples)
{
    if (currentVoiceData == nullptr || !juce::isPositiveAndBelow(voiceIndex, MaxVoices) ||
        !clampRange(startSample, numSamples))
        return;

    float& reference = expectedStartValues[voiceIndex];

    if (buffered_chain_detail::isConstantAgainst(currentVoiceData + startSample, numSamples, reference))
    {
        constantValue = reference;
        currentVoiceData = nullptr;
    }
    else
    {
        constantValue = 1.0f;
    }
}

void ModulatorChain::BufferedChain::collapseConstantMonophonicValues(int startSample, int numSamples)
{
    if (!chain->hasMonophonicTimeModulators() || !clampRange(startSample, numSamples))
        return;

    float* mono = buffer.monoValues + startSample;

    // The call also moves monophonicConstant to the block's first value, which startVoice() later
    // includes in the expected start value. The samples are levelled, not dropped, so the buffer
    // stays readable.
    if (buffered_chain_detail::isConstantAgainst(mono, numSamples, monophonicConstant))
        juce::FloatVectorOperations::fill(mono, monophonicConstant, numSamples);
}

void ModulatorChain::BufferedChain::clear()
{
    currentVoiceData = nullptr;
    constantValue = chain->getNeutralValue();
}

//==============================================================================
const float* ModulatorChain::BufferedChain::getVoiceValues(int startSample) const noexcept
{
    // startSample counts from the start of the buffer, not from the range rendered last. The
    // contents hold until the next voice is calculated.
    return currentVoiceData != nullptr ? currentVoiceData + startSample : nullptr;
}

float* ModulatorChain::BufferedChain::getVoiceValuesForWriting(int startSample) noexcept
{
    return currentVoiceData != nullptr ? currentVoiceData + startSample : nullptr;
}

const float* ModulatorChain::BufferedChain::getMonophonicValues(int startSample) const noexcept
{
    if (buffer.monoValues == nullptr || !chain->hasMonophonicTimeModulators())
        return nullptr;

    return buffer.monoValues + startSample;
}

float ModulatorChain::BufferedChain::getValueAt(int offset) const noexcept
{
    return currentVoiceData != nullptr ? currentVoiceData[offset] : constantValue;
}

void ModulatorChain::BufferedChain::setExpectedStartValue(int voiceIndex, float value) noexcept
{
    // Replaces the reference that the next collapseConstantVoiceValues() tests against; an index
    // outside the array is ignored.
    if (juce::isPositiveAndBelow(voiceIndex, MaxVoices))
        expectedStartValues[voiceIndex] = value;
}

void ModulatorChain::BufferedChain::setDisplayValue(float value) noexcept
{
    chain->setOutputValue(value);
}

} // namespace runa
