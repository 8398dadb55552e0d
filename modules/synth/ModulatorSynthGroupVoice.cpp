/*
 * Plays one note of a group by starting voices in its child generators, rendering them and mixing
 * them into its own buffer. startNote latches the FM state, enabled children and unison amount,
 * then files each started voice in a slot under its unison index. computeBlock renders through
 * renderUnison or, with FM, through renderFm in short passes, then applies the group's gain and
 * effects. Slots tell which voices belong to the note; the 256 child voice bits tell whether a
 * voice other than the modulator's is left. When no bit is set after rendering, the group voice
 * resets itself.
 */
#include "modules/synth/ModulatorSynthGroupVoice.h"

#include "core/util/Balance.h"
#include "core/util/FloatSanitizers.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/synth/ModulatorSynth.h"
#include "modules/synth/ModulatorSynthGroup.h"
#include "modules/synth/ModulatorSynthSound.h"

#include <cmath>

namespace runa
{

//==============================================================================
void ModulatorSynthGroupVoice::UnisonSlot::clear() noexcept
{
    for (int i = 0; i < numVoices; ++i)
        voices[i] = nullptr;

    numVoices = 0;
}

// Returns false and stores nothing when the slot is full. The unison index is kept beside the
// voice because voices of several unison indexes and children can share one slot.
bool ModulatorSynthGroupVoice::UnisonSlot::add(ModulatorSynthVoice* v, int unisonIndex) noexcept
{
    if (isFull())
        return false;

    voices[numVoices] = v;
    unisonIndexes[numVoices] = unisonIndex;
    ++numVoices;
    return true;
}

// Removes the first match and does nothing if v is not held. Later entries move down one place, so
// the used entries stay contiguous and in order. A loop that removes entry i must therefore look
// at i again before advancing.
void ModulatorSynthGroupVoice::UnisonSlot::remove(ModulatorSynthVoice* v) noexcept
{
    for (int i = 0; i < numVoices; ++i)
    {
        if (voices[i] != v)
            continue;

        for (int j = i + 1; j < numVoices; ++j)
        {
            voices[j - 1] = voices[j];
            unisonIndexes[j - 1] = unisonIndexes[j];
        }

        --numVoices;
        voices[numVoices] = nullptr;
        return;
    }
}

ModulatorSynthVoice* ModulatorSynthGroupVoice::UnisonSlot::get(int index) const noexcept
{
    return juce::isPositiveAndBelow(index, numVoices) ? voices[index] : nullptr;
}

// The -1 for a position outside the slot matches no real unison index, so comparisons with an
// index simply fail.
int ModulatorSynthGroupVoice::UnisonSlot::getUnisonIndex(int index) const noexcept
{
    return juce::isPositiveAndBelow(index, numVoices) ? unisonIndexes[index] : -1;
}

//==============================================================================
ModulatorSynthGroupVoice::ModulatorSynthGroupVoice(ModulatorSynthGroup* owner)
    : ModulatorSynthVoice(owner), group(owner)
{
    // 1.0 is the neutral pitch factor: until renderFm fills the buffer, scaling by it changes
    // nothing.
    juce::FloatVectorOperations::fill(fmBuffer, 1.0f, FmBufferSize);
}

//==============================================================================
// Child list.

void ModulatorSynthGroupVoice::addChildSynth(ModulatorSynth* child)
{
    // The list is read while notes start and render, so it changes only under the audio lock. If
    // the lock is refused, the child is not added.
    LockHelpers::SafeLock sl(group->getMainController(), LockHelpers::Type::AudioLock);

    if (sl.isRefused())
        return;

    // Starts disabled; updateEnabledChildren decides at the next note-on.
    childSynths.add({child, false});
}

void ModulatorSynthGroupVoice::removeChildSynth(ModulatorSynth* child)
{
    auto* mc = group->getMainController();
    LockHelpers::SafeLock itLock(mc, LockHelpers::Type::IteratorLock);
    LockHelpers::SafeLock audioLock(mc, LockHelpers::Type::AudioLock);

    if (itLock.isRefused() || audioLock.isRefused())
        return;

    // Voices go before the list entry, so no slot keeps a pointer into the child being removed.
    // resetUnisonSlot empties whole slots, so the voices of the other children in this group voice
    // end as well.
    for (int c = 0; c < NumUnisonSlots; ++c)
        resetUnisonSlot(child, c);

    // Runs backwards because removing an entry shifts those after it.
    for (int i = childSynths.size(); --i >= 0;)
        if (childSynths.getReference(i).synth == child)
            childSynths.remove(i);
}

// Chooses which children take part in the note, in three cases: with FM the modulator and the
// carrier, without FM a named carrier alone, otherwise the children that are not bypassed. It
// reads fmActive, so startNote has to set that first.
void ModulatorSynthGroupVoice::updateEnabledChildren()
{
    auto* modulator = group->getFmModulator();
    auto* carrier = group->getFmCarrier();

    if (fmActive)
    {
        for (auto& c : childSynths)
            c.enabled = c.synth != nullptr && (c.synth == modulator || c.synth == carrier);

        return;
    }

    if (carrier != nullptr)
    {
        for (auto& c : childSynths)
            c.enabled = c.synth == carrier;

        return;
    }

    for (auto& c : childSynths)
        c.enabled = c.synth != nullptr && !c.synth->isBypassed();
}

//==============================================================================
// Unison slots and index bits.

int ModulatorSynthGroupVoice::getNumChildVoices() const noexcept
{
    int n = 0;

    for (const auto& s : unisonSlots)
        n += s.size();

    return n;
}

// Each of the four words holds 64 indexes: index 70 is bit 6 of word 1. Indexes outside 0 to 255
// are ignored.
void ModulatorSynthGroupVoice::setChildVoiceBit(int index) noexcept
{
    if (juce::isPositiveAndBelow(index, 256))
        childVoiceBits[index / 64] |= (std::uint64_t(1) << (index % 64));
}

void ModulatorSynthGroupVoice::clearChildVoiceBit(int index) noexcept
{
    if (juce::isPositiveAndBelow(index, 256))
        childVoiceBits[index / 64] &= ~(std::uint64_t(1) << (index % 64));
}

bool ModulatorSynthGroupVoice::isChildVoiceBitSet(int index) const noexcept
{
    return juce::isPositiveAndBelow(index, 256) &&
           (childVoiceBits[index / 64] & (std::uint64_t(1) << (index % 64))) != 0;
}

bool ModulatorSynthGroupVoice::hasChildVoices() const noexcept
{
    return (childVoiceBits[0] | childVoiceBits[1] | childVoiceBits[2] | childVoiceBits[3]) != 0;
}

void ModulatorSynthGroupVoice::clearChildVoiceBits() noexcept
{
    for (auto& w : childVoiceBits)
        w = 0;
}

//==============================================================================
// Start and stop.

void ModulatorSynthGroupVoice::startNote(int, float, juce::SynthesiserSound*, int)
{
    killThisVoice = false;
    released = false;
    pitchDelta = 1.0;
    uptime = 0.0;
    startPitchDelta = 0.0;
    active = true;

    // Latched for the whole note, together with the enabled children and the unison amount, so
    // that stopping, resetting and rendering follow the same choices the start made.
    fmActive = group->isFmActive();
    updateEnabledChildren();
    unisonAmount = juce::jmax(1, group->getUnisonAmount());
    clearChildVoiceBits();

    const auto& e = getCurrentEvent();
    auto* modulator = fmActive ? group->getFmModulator() : nullptr;

    // The modulator gets one voice per note, filed under the group voice's own index and not under
    // the unison indexes, since one FM signal serves all carrier copies.
    if (modulator != nullptr)
        startChildVoice(modulator, voiceIndex, e);

    // active is checked again on each pass because startChildVoice resets the group's voices when
    // a child has no free voice, and that ends this note too.
    for (int u = 0; u < unisonAmount && active; ++u)
    {
        const int c = getUnisonIndex(u);

        if (c > 255)
            break;

        for (const auto& entry : childSynths)
            if (active && entry.enabled && entry.synth != modulator)
                startChildVoice(entry.synth, c, e);
    }
}

// Starts one voice of the child for each sound collected for this note and files it under index c.
// The voice is the first inactive one that can play the sound, except that the modulator first
// tries the voice with the group voice's index.
void ModulatorSynthGroupVoice::startChildVoice(ModulatorSynth* child, int c, const RunaEvent& e)
{
    if (child == nullptr || c >= 256)
        return;

    const bool isModulator = fmActive && child == group->getFmModulator();
    const auto& childSounds = child->getSoundsToStart();
    auto& slot = getUnisonSlot(c);

    for (int i = 0; i < childSounds.size(); ++i)
    {
        auto* sound = childSounds[i];

        // a full slot could not render the voice, so it is not started
        if (sound == nullptr || slot.isFull())
            continue;

        ModulatorSynthVoice* v = nullptr;

        // the modulator's voice is looked up by the group voice's index when rendering
        if (isModulator)
        {
            auto* preferred = child->getModulatorSynthVoice(voiceIndex);

            if (preferred != nullptr && !preferred->isVoiceActive() && preferred->canPlaySound(sound))
                v = preferred;
        }

        for (int k = 0; v == nullptr && k < child->getNumVoices(); ++k)
        {
            auto* candidate = child->getModulatorSynthVoice(k);

            if (candidate != nullptr && !candidate->isVoiceActive() && candidate->canPlaySound(sound))
                v = candidate;
        }

        // a full stop of the group's notes, this one included
        if (v == nullptr)
        {
            group->resetAllVoices();
            return;
        }

        // The modulator's voice gets no bit, so hasChildVoices reports only the other voices: a
        // modulator that is still sounding does not keep the note alive once the carriers have
        // ended.
        if (!isModulator)
            setChildVoiceBit(v->getVoiceIndex());

        v->setStartTime(child->getMainController()->getUptime());
        v->setStartEvent(e);

        // Shifts each voice by 0 to 440 so that the unison copies of a sound do not all begin at
        // the same position.
        if (unisonAmount != 1)
            v->addToStartOffset(random.nextInt(441));

        child->beforeVoiceStart(v->getVoiceIndex(), e);
        child->startVoiceInternal(v, sound, e);

        // Cannot fail: a full slot was skipped at the top of the loop.
        slot.add(v, c);
    }
}

// Releases the note without cutting it off. The modulation chains of the child voices and of the
// group are told to stop, and the voices sound on until they finish or endIfFinished resets them.
// The velocity and tail arguments are not used.
void ModulatorSynthGroupVoice::stopNote(float, bool)
{
    auto* modulator = fmActive ? group->getFmModulator() : nullptr;

    if (modulator != nullptr)
        stopChildVoice(modulator, voiceIndex);

    for (int u = 0; u < unisonAmount; ++u)
        for (const auto& entry : childSynths)
            if (entry.enabled && entry.synth != modulator)
                stopChildVoice(entry.synth, getUnisonIndex(u));

    released = true;
    group->stopVoiceModulation(voiceIndex);
    endIfFinished();
}

void ModulatorSynthGroupVoice::stopChildVoice(ModulatorSynth* child, int c)
{
    if (child == nullptr || c > 255)
        return;

    // the chains of each child voice were started at that voice's own index
    const auto& slot = getUnisonSlot(c);

    for (int i = 0; i < slot.size(); ++i)
    {
        auto* v = slot.get(i);

        // The slot may also hold voices of other children or other unison indexes, which must not
        // be released here.
        if (v == nullptr || v->getOwnerSynth() != child || slot.getUnisonIndex(i) != c)
            continue;

        for (auto* chain : {child->getGainChain(), child->getPitchChain()})
            if (chain != nullptr && chain->hasVoiceModulators())
                chain->stopVoice(v->getVoiceIndex());
    }
}

// Ends all voices in the slot of index c, whichever child owns them; child only selects whose
// output display is zeroed.
void ModulatorSynthGroupVoice::resetUnisonSlot(ModulatorSynth* child, int c)
{
    if (c > 255)
        return;

    auto& slot = getUnisonSlot(c);
    // The voices are copied out and the slot emptied before any is reset. releaseChildVoiceBit
    // searches the slots, so a voice still listed here would keep its own bit set.
    ModulatorSynthVoice* voices[NumVoicesPerSlot] = {};
    const int numVoices = slot.size();

    for (int i = 0; i < numVoices; ++i)
        voices[i] = slot.get(i);

    slot.clear();

    for (int i = 0; i < numVoices; ++i)
    {
        if (voices[i] == nullptr)
            continue;

        if (child != nullptr)
            child->setOutputDisplayValues(0.0f, 0.0f);

        voices[i]->resetVoice();
        releaseChildVoiceBit(voices[i]->getVoiceIndex());
    }
}

// Expects the finished voice to be out of its slot already. If voice 5 of one child ends while
// voice 5 of another is still held, bit 5 stays; it clears when the second one goes. Modulator
// voices are passed over because they never set a bit.
void ModulatorSynthGroupVoice::releaseChildVoiceBit(int index) noexcept
{
    // voices of different children share an index: the bit stays while one of them is left
    for (const auto& slot : unisonSlots)
        for (int i = 0; i < slot.size(); ++i)
            if (auto* v = slot.get(i))
                if (v->getVoiceIndex() == index && !isFmModulatorVoice(v))
                    return;

    clearChildVoiceBit(index);
}

bool ModulatorSynthGroupVoice::isFmModulatorVoice(const ModulatorSynthVoice* v) const noexcept
{
    return fmActive && v->getOwnerSynth() == group->getFmModulator();
}

// Resets the group voice itself, then the slots used by the modulator and by the enabled children,
// and last whatever is still held in any slot.
void ModulatorSynthGroupVoice::resetVoice()
{
    ModulatorSynthVoice::resetVoice();

    auto* modulator = fmActive ? group->getFmModulator() : nullptr;

    if (modulator != nullptr)
        resetUnisonSlot(modulator, voiceIndex);

    for (int u = 0; u < unisonAmount; ++u)
        for (const auto& entry : childSynths)
            if (entry.enabled && entry.synth != modulator)
                resetUnisonSlot(entry.synth, getUnisonIndex(u));

    // a child that was disabled since the note started still leaves no voice behind
    for (int c = 0; c < NumUnisonSlots; ++c)
        if (unisonSlots[c].size() > 0)
            resetUnisonSlot(unisonSlots[c].get(0)->getOwnerSynth(), c);

    clearChildVoiceBits();
}

// Resets the voice when its kill fade has reached silence, or when the group's gain chain has
// active envelopes and none plays for this voice any more. Without such envelopes the note goes on
// until its child voices have ended, which the render methods detect through the bits.
void ModulatorSynthGroupVoice::endIfFinished()
{
    // already reset in this sub-block
    if (getCurrentlyPlayingSound() == nullptr)
        return;

    if (killThisVoice && FloatSanitizers::isSilence(killFadeGain))
    {
        resetVoice();
        return;
    }

    auto* g = group->getGainChain();

    if (g != nullptr && g->hasActiveEnvelopes() && !g->isPlaying(voiceIndex))
        resetVoice();
}

//==============================================================================
// Rendering.

void ModulatorSynthGroupVoice::computeUnisonValues(int c)
{
    const int n = juce::jmax(1, group->getUnisonAmount());

    // A single copy is neutral, and returning here avoids dividing by n - 1 = 0 below.
    if (n == 1)
    {
        detuneFactor = 1.0f;
        gainNormaliser = 1.0f;
        leftGain = 1.0f;
        rightGain = 1.0f;
        return;
    }

    // Spreads the copies evenly from -1 to 1: with n = 3, the remainders 0, 1 and 2 give -1, 0 and
    // 1.
    const float g = 2.0f * (static_cast<float>(c % n) / static_cast<float>(n - 1)) - 1.0f;
    const double detune = group->getUnisonDetune();
    const float spread = group->getUnisonSpread();

    // Detune is in semitones, so g = 1, a detune of 6 and a modulation value of 1 give 2^0.5,
    // about 1.414. The outermost copies move by the full amount in opposite directions.
    detuneFactor = static_cast<float>(std::exp2(g * detune * detuneModValue / 12.0));
    // Keeps the loudness of uncorrelated copies roughly level: four copies are each scaled by 0.5.
    gainNormaliser = 1.0f / std::sqrt(static_cast<float>(n));

    // With n = 3, a spread of 0.5 and full modulation, the copies sit at -50, 0 and 50.
    const float pan = g * 100.0f * spread * spreadModValue;
    leftGain = balanceGain(pan, true);
    rightGain = balanceGain(pan, false);
}

// Prepares the child's modulation values for one voice. The child's pitch values are shared by its
// voices and refilled here, so v has to be rendered before the next voice of that child is
// prepared.
void ModulatorSynthGroupVoice::computeChildModulation(ModulatorSynth* child, ModulatorSynthVoice* v, int s, int n,
                                                      const float* gp, bool applyDetune)
{
    if (!active)
        return;

    child->computeVoiceModulation(v, s, n);

    // The group's pitch modulation multiplies the child's own; a child without pitch values takes
    // the group's values directly.
    if (gp != nullptr)
    {
        if (auto* p = child->getVoicePitchValues())
            juce::FloatVectorOperations::multiply(p + s, gp + s, n);
        else
            child->overwritePitchValues(gp, s, n);
    }

    v->multiplyPitchDelta(pitchDelta);

    if (applyDetune)
        v->multiplyPitchDelta(detuneFactor);
}

void ModulatorSynthGroupVoice::computeBlock(int s, int n)
{
    const juce::ScopedLock sl(group->getMainController()->getLock());

    // Cleared before the size check, so a block that does not fit gives silence and not the
    // previous output.
    voiceBuffer.clear();

    // not prepared for a block of this size
    if (s + n > voiceBuffer.getNumSamples() || s + n > group->workBuffers[0].getNumSamples())
        return;

    // Read once at the start of the block, so detune and spread modulation move in steps of one
    // block.
    detuneModValue = group->getDetuneModValue(s);
    spreadModValue = group->getSpreadModValue(s);

    if (fmActive)
    {
        // fmBuffer holds FmBufferSize values, so a longer block is rendered in several passes, the
        // last one possibly shorter. The loop stops early if a pass resets the voice.
        for (int offset = 0; offset < n && active; offset += FmBufferSize)
            renderFm(s + offset, juce::jmin(FmBufferSize, n - offset));
    }
    else
    {
        renderUnison(s, n);
    }

    if (const auto* gainValues = group->getVoiceGainValues())
    {
        for (int c = 0; c < voiceBuffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::multiply(voiceBuffer.getWritePointer(c, s), gainValues + s, n);
    }
    else
    {
        const float g = group->getConstantGainValue();

        if (g != 1.0f)
            for (int c = 0; c < voiceBuffer.getNumChannels(); ++c)
                juce::FloatVectorOperations::multiply(voiceBuffer.getWritePointer(c, s), g, n);
    }

    if (auto* fx = group->getEffectChain())
        fx->renderVoice(voiceIndex, voiceBuffer, s, n);
}

// Adds one rendered voice to the mix with separate side gains. A source with one channel feeds
// both sides, and mono replaces both with their average. first is shared by the calls of one
// render pass: the first voice overwrites the range, later ones add to it.
void ModulatorSynthGroupVoice::mixIntoVoiceBuffer(const juce::AudioBuffer<float>& source, int s, int n, float l,
                                                  float r, bool mono, bool& first) noexcept
{
    if (source.getNumChannels() < 1)
        return;

    const float* left = source.getReadPointer(0, s);
    const float* right = source.getNumChannels() > 1 ? source.getReadPointer(1, s) : left;

    if (mono)
    {
        // This buffer also carries the scaled pitch values in renderCarrierVoices; they have been
        // used by now, because the voice is rendered before it is mixed.
        float* sum = group->workBuffers[0].getWritePointer(0, s);
        juce::FloatVectorOperations::add(sum, left, right, n);
        juce::FloatVectorOperations::multiply(sum, 0.5f, n);
        left = sum;
        right = sum;
    }

    if (first)
    {
        voiceBuffer.copyFrom(0, s, left, n, l);
        voiceBuffer.copyFrom(1, s, right, n, r);
        first = false;
    }
    else
    {
        voiceBuffer.addFrom(0, s, left, n, l);
        voiceBuffer.addFrom(1, s, right, n, r);
    }
}

void ModulatorSynthGroupVoice::renderUnison(int s, int n)
{
    bool first = true;
    float* gp = group->getVoicePitchValues();

    for (int u = 0; u < unisonAmount; ++u)
        for (const auto& entry : childSynths)
            if (entry.enabled)
                renderChildVoices(entry.synth, getUnisonIndex(u), s, n, gp, first);

    // Checked after all children are rendered, so the final samples of the last voice are still in
    // the mix.
    if (!hasChildVoices())
        resetVoice();
}

// Returns whether the voice is still in the slot. On false, the next voice has moved into its
// place and the caller must not advance its index.
bool ModulatorSynthGroupVoice::renderAndMixChildVoice(UnisonSlot& slot, ModulatorSynthVoice* v, int s, int n, float l,
                                                      float r, bool mono, bool& first)
{
    v->computeBlock(s, n);

    if (v->isBeingKilled())
        v->applyKillFade(s, n);

    mixIntoVoiceBuffer(v->getVoiceBuffer(), s, n, l, r, mono, first);

    // A voice without a sound finished during this block. It leaves the slot before its bit is
    // released, since the release searches the slots.
    if (v->getCurrentlyPlayingSound() != nullptr)
        return true;

    slot.remove(v);
    releaseChildVoiceBit(v->getVoiceIndex());
    return false;
}

void ModulatorSynthGroupVoice::renderChildVoices(ModulatorSynth* child, int c, int s, int n, const float* gp,
                                                 bool& first)
{
    // The voices of a soft-bypassed child are skipped but stay in their slots with their bits set.
    if (child == nullptr || child->isSoftBypassed() || c >= 256)
        return;

    computeUnisonValues(c);

    const float childGain = child->getGain();
    const float l = leftGain * gainNormaliser * childGain * child->getBalance(0);
    const float r = rightGain * gainNormaliser * childGain * child->getBalance(1);
    const bool mono = group->isForceMono();

    auto& slot = getUnisonSlot(c);

    for (int i = 0; i < slot.size();)
    {
        auto* v = slot.get(i);

        if (v == nullptr || !v->isActive() || v->getOwnerSynth() != child || slot.getUnisonIndex(i) != c)
        {
            ++i;
            continue;
        }

        computeChildModulation(child, v, s, n, gp, true);
        if (renderAndMixChildVoice(slot, v, s, n, l, r, mono, first))
            ++i;
    }

    // Runs after the loop, once no further voice of this child is being visited.
    child->removeResetVoices();
    child->setOutputDisplayValues(childGain, childGain);
}

// Renders the modulator's voice, turns it into pitch factors in fmBuffer and then renders the
// carrier copies with them. s is the position in the block, while fmBuffer is filled from 0 in
// each pass.
void ModulatorSynthGroupVoice::renderFm(int s, int n)
{
    float* gp = group->getVoicePitchValues();
    auto* modulator = group->getFmModulator();

    if (!fmActive || modulator == nullptr)
        return;

    auto* mv = modulator->getModulatorSynthVoice(voiceIndex);

    // Without a sounding modulator voice the carriers are not rendered in this pass either.
    if (modulator->isBypassed() || mv == nullptr || !mv->isActive())
        return;

    // No unison detune for the modulator: its one voice serves all copies.
    computeChildModulation(modulator, mv, s, n, gp, false);
    mv->computeBlock(s, n);

    if (mv->isBeingKilled())
        mv->applyKillFade(s, n);

    // Only the first channel of the modulator is used.
    juce::FloatVectorOperations::copyWithMultiply(fmBuffer, mv->getVoiceBuffer().getReadPointer(0, s),
                                                  modulator->getGain(), n);

    float peak = fmBuffer[0];

    // The peak is taken before 1 is added, so the display shows the modulator's level and not the
    // pitch factor.
    for (int i = 1; i < n; ++i)
        peak = juce::jmax(peak, fmBuffer[i]);

    // Centres the signal on the neutral factor: a scaled sample of 0.25 becomes 1.25, and silence
    // becomes 1 and leaves the pitch alone.
    juce::FloatVectorOperations::add(fmBuffer, 1.0f, n);
    modulator->setOutputDisplayValues(peak, peak);

    modulator->removeResetVoices();

    bool first = true;

    for (int u = 0; u < unisonAmount; ++u)
        renderCarrierVoices(getUnisonIndex(u), s, n, gp, first);

    if (!hasChildVoices())
        resetVoice();
}

void ModulatorSynthGroupVoice::renderCarrierVoices(int c, int s, int n, const float* gp, bool& first)
{
    auto* carrier = group->getFmCarrier();
    auto* modulator = group->getFmModulator();

    if (c >= 256 || carrier == nullptr)
        return;

    computeUnisonValues(c);

    const float carrierGain = carrier->getGain();
    const float l = gainNormaliser * leftGain * carrierGain * carrier->getBalance(0);
    const float r = gainNormaliser * rightGain * carrierGain * carrier->getBalance(1);
    const bool mono = group->isForceMono();

    auto& slot = getUnisonSlot(c);

    for (int i = 0; i < slot.size();)
    {
        auto* v = slot.get(i);

        // The modulator's voice may lie in the same slot and must not be rendered as a carrier.
        if (v == nullptr || v->getOwnerSynth() == modulator || slot.getUnisonIndex(i) != c)
        {
            ++i;
            continue;
        }

        if (carrier->isSoftBypassed())
            return;

        if (!v->isActive())
        {
            ++i;
            continue;
        }

        computeChildModulation(carrier, v, s, n, gp, true);

        // the FM-scaled pitch values, at the positions of the sub-block
        const float* own = carrier->getVoicePitchValues();
        float* y = group->workBuffers[0].getWritePointer(0);

        for (int k = 0; k < n; ++k)
        {
            const float base = gp != nullptr ? gp[s + k] : (own != nullptr ? own[s + k] : 1.0f);
            // The limits keep the pitch factor positive and bounded: a base of 1 with an FM factor
            // of 1.5 gives 1.5, while an FM factor of -0.5 would be negative and becomes 1e-8.
            y[s + k] = juce::jlimit(1e-8f, 1000.0f, base * fmBuffer[k]);
        }

        // Has to come after computeChildModulation, which refills the carrier's pitch values, and
        // before the voice is rendered with them.
        carrier->overwritePitchValues(y, s, n);

        if (renderAndMixChildVoice(slot, v, s, n, l, r, mono, first))
            ++i;
    }

    carrier->removeResetVoices();
}

} // namespace runa
