/*
 * Keeps a set of child sound generators playing under one set of group voices, with unison and an
 * optional FM pair of carrier and modulator. The handler adds and removes children under the
 * iterator and audio locks and keeps the child list, the enabled bits and the group voices' own
 * child lists in step. Changes that affect FM lead to a check that runs after the voices were
 * killed and stores a flag, which getFmModulator reads. When notes start, collectSoundsToStart
 * records the sounds of each enabled child, and enforceVoiceLimit works from these records, so it
 * has to come second.
 */
#include "modules/synth/ModulatorSynthGroup.h"

#include "core/util/FloatSanitizers.h"
#include "frontend/KillStateHandler.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/effects/VoiceEffectProcessor.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/synth/ModulatorSynthChainFactoryType.h"
#include "modules/synth/ModulatorSynthGroupVoice.h"
#include "modules/synth/SynthGroupConstrainer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

//==============================================================================
// Handler.

ModulatorSynthGroup::ModulatorSynthGroupHandler::ModulatorSynthGroupHandler(ModulatorSynthGroup& g) : group(g) {}

ModulatorSynthGroup::ModulatorSynthGroupHandler::~ModulatorSynthGroupHandler() = default;

// The sibling is ignored and a new child goes to the end. The positions of the existing children,
// which the FM indexes and the enabled bits refer to, therefore do not shift.
void ModulatorSynthGroup::ModulatorSynthGroupHandler::add(Processor* newProcessor, Processor*)
{
    auto* s = dynamic_cast<ModulatorSynth*>(newProcessor);

    // Refuses anything that is not a sound generator, a child beyond MaxNumChildren and a child
    // that is already in the list.
    if (s == nullptr || group.children.size() >= MaxNumChildren || group.children.contains(s))
    {
        jassertfalse;
        return;
    }

    auto* fx = s->getEffectChain();

    if (fx != nullptr && fx->getHandler()->getNumProcessors() > 0)
    {
        auto* fxHandler = fx->getHandler();
        bool removedAny = false;

        // Runs backwards because removing an effect shifts the ones behind it to lower indexes.
        for (int i = fxHandler->getNumProcessors(); --i >= 0;)
        {
            auto* e = fxHandler->getProcessor(i);

            // Only effects derived from VoiceEffectProcessor may stay, since a group renders its
            // children voice by voice.
            if (e != nullptr && dynamic_cast<VoiceEffectProcessor*>(e) == nullptr)
            {
                fxHandler->remove(e, true);
                removedAny = true;
            }
        }

        if (removedAny)
            group.showInfoMessage("Removed non-polyphonic FX",
                                  "A child of a synth group can only render polyphonic effects");
    }
    else if (isStreamingSampler(s) && static_cast<int>(s->getAttribute(6)) != group.getNumVoices())
    {
        // A cancelled question ends the call before the child is linked or listed. The same
        // happens when no question can be shown, because askVoiceAmountResize then answers false.
        if (!group.askVoiceAmountResize("Different Voice Amount detected",
                                        "StreamingSamplers that are added to a SynthGroup must have the same voice "
                                        "number as the SynthGroup\n Press OK to resize the voice amount."))
            return;

        s->setAttribute(6, static_cast<float>(group.getNumVoices()), dispatch::DispatchType::sendNotification);
    }

    // The child is linked to the group and prepared before the locks below are taken, so the audio
    // thread does not wait for the preparation and finds a prepared child once it is in the list.
    s->setGroup(&group);
    s->prepareToPlay(group.getSampleRate(), group.getBlockSize());
    s->setParentProcessor(&group);

    {
        auto* mc = group.getMainController();
        const bool live = group.isLive();

        // The iterator lock comes before the audio lock, here as in remove(). Both methods must
        // keep the same order, or two threads could each hold one lock and wait for the other.
        LockHelpers::SafeLock itLock(mc, LockHelpers::Type::IteratorLock, live);
        LockHelpers::SafeLock audioLock(mc, LockHelpers::Type::AudioLock, live);

        if (itLock.isRefused() || audioLock.isRefused())
            return;

        s->setLive(live);
        group.children.add(s);
        // The bit number is the child's position, so the third child switches on bit 2. A new
        // child starts enabled.
        group.enabledChildren.setBit(group.children.size() - 1, true);

        // Each group voice keeps its own list of children, so the new child has to be announced to
        // all of them while the audio thread is still locked out.
        for (int i = 0; i < group.getNumVoices(); ++i)
            if (auto* v = dynamic_cast<ModulatorSynthGroupVoice*>(group.getVoice(i)))
                v->addChildSynth(s);
    }

    // A new child can make a stored carrier or modulator index valid, so the FM setup is checked
    // again.
    group.requestFmCheck();

    group.getDispatcher().setAttribute(EnableFM, group.getAttribute(EnableFM),
                                       dispatch::DispatchType::sendNotificationAsync);
    notifyListeners(Listener::ProcessorAdded, newProcessor);
}

void ModulatorSynthGroup::ModulatorSynthGroupHandler::remove(Processor* processorToBeRemoved, bool deleteProcessor)
{
    auto* s = dynamic_cast<ModulatorSynth*>(processorToBeRemoved);

    if (s == nullptr || !group.children.contains(s))
        return;

    // Listeners are told while the child is still in the list, so they can still use the pointer
    // they are given.
    notifyListeners(Listener::ProcessorDeleted, processorToBeRemoved);

    {
        auto* mc = group.getMainController();
        const bool live = group.isLive();

        LockHelpers::SafeLock itLock(mc, LockHelpers::Type::IteratorLock, live);
        LockHelpers::SafeLock audioLock(mc, LockHelpers::Type::AudioLock, live);

        if (itLock.isRefused() || audioLock.isRefused())
            return;

        // The group voices drop the child before it leaves the list, so that none of them goes on
        // rendering it.
        for (int i = 0; i < group.getNumVoices(); ++i)
            if (auto* v = dynamic_cast<ModulatorSynthGroupVoice*>(group.getVoice(i)))
                v->removeChildSynth(s);

        s->setLive(false);

        // the enabled bits follow the children's positions
        const int index = group.children.indexOf(s);
        group.children.remove(index);

        // Moves the bits above the gap down by one. With three children and the bits 1, 0, 1,
        // removing position 1 copies bit 2 into bit 1 and leaves 1, 1 for the two that remain.
        for (int i = index; i < MaxNumChildren; ++i)
            group.enabledChildren.setBit(i, group.enabledChildren[i + 1]);
    }

    // Losing a child can break the FM pair, and the children behind it have moved down, so the
    // stored indexes may now name other generators.
    group.requestFmCheck();

    if (deleteProcessor)
        delete s;
}

Processor* ModulatorSynthGroup::ModulatorSynthGroupHandler::getProcessor(int index)
{
    return group.children[index];
}

const Processor* ModulatorSynthGroup::ModulatorSynthGroupHandler::getProcessor(int index) const
{
    return group.children[index];
}

int ModulatorSynthGroup::ModulatorSynthGroupHandler::getNumProcessors() const
{
    return group.children.size();
}

void ModulatorSynthGroup::ModulatorSynthGroupHandler::clear()
{
    notifyListeners(Listener::Cleared, nullptr);
    group.children.clear();
}

//==============================================================================
// Child iterator.

ModulatorSynthGroup::ChildSynthIterator::ChildSynthIterator(ModulatorSynthGroup* g, Mode m) noexcept
    : group(g), mode(m), limit(g != nullptr ? g->handler.getNumProcessors() : 0)
{
}

// The child is null whenever the result is false, so a caller can loop on the result alone.
bool ModulatorSynthGroup::ChildSynthIterator::getNextAllowedChild(ModulatorSynth*& child) noexcept
{
    child = nullptr;

    if (group == nullptr)
        return false;

    if (mode == IterateAllSynths && group->isFmActive())
    {
        if (carrierDone)
            return false;

        carrierDone = true;
        child = group->getFmCarrier();
        return child != nullptr;
    }

    while (index < limit)
    {
        auto* c = group->children[index];

        // The limit was taken when the iterator was made. If the list has become shorter since
        // then, the array gives null for the missing position and the walk ends.
        if (c == nullptr)
            return false;

        // The index moves on before the result is used, so a disabled child is passed over and the
        // next call continues behind the last child returned.
        const bool allowed = mode == IterateAllSynths || group->enabledChildren[index];
        ++index;

        if (allowed)
        {
            child = c;
            return true;
        }
    }

    return false;
}

//==============================================================================
// Construction.

ModulatorSynthGroup::Documentation::Documentation()
{
    setTitle("Synthesiser Group");

    addParameter({EnableFM, "EnableFM", "Enable FM", "Enables FM synthesis for this group.", {}});
    addParameter({CarrierIndex, "CarrierIndex", "Carrier Index", "the index for the FM carrier.", {}});
    addParameter({ModulatorIndex, "ModulatorIndex", "Modulator Index", "the index for the FM Modulator", {}});
    addParameter({UnisonoVoiceAmount, "UnisonoVoiceAmount", "Unisono Voices", "the number of unisono voices", {}});
    addParameter({UnisonoDetune, "UnisonoDetune", "Unisono Detune", "The detune amount for the unisono voices", {}});
    addParameter({UnisonoSpread, "UnisonoSpread", "Unisono Spread", "the spread amount for the unisono voices", {}});
    addParameter({ForceMono, "ForceMono", "Force Mono", "if enabled, the voices will be rendered as mono voice", {}});
    addParameter({KillSecondVoices, "KillSecondVoices", "Kill second voices", "kills the second voices", {}});

    addChain({DetuneModulation, "DetuneModulation", "Detune Mod", "Modulates the unisono detune amount.", {}});
    addChain({SpreadModulation, "SpreadModulation", "Spread mod", "Modulates the unisono stereo spread amount.", {}});
}

ProcessorDocumentation* ModulatorSynthGroup::makeDocumentation() const
{
    return new Documentation();
}

ModulatorSynthGroup::ModulatorSynthGroup(MainController* mc, const juce::String& id, int numVoicesToUse)
    : ModulatorSynth(mc, id, numVoicesToUse), handler(*this), numVoices(numVoicesToUse)
{
    // One channel without samples for now; prepareToPlay gives it the length of a block.
    workBuffers[0].setSize(1, 0);

    // These two setups follow those of the base class and end up at positions 2 and 3 of
    // modChains. The lines below and the two modulation getters use these fixed positions, so the
    // order must not change.
    addChainSetup({this, "Detune Mod", ModulatorChain::BufferedChain::Normal, Modulation::GainMode});
    addChainSetup({this, "Spread Mod", ModulatorChain::BufferedChain::Normal, Modulation::GainMode});
    finishChainSetup();

    detuneChain = modChains[2].getChain();
    spreadChain = modChains[3].getChain();

    // The factory passes the group's voice count on to the children it creates. The counts matter
    // because a child voice is looked up with the index of its group voice.
    factory = std::make_unique<ModulatorSynthChainFactoryType>(numVoicesToUse, this);
    factory->setConstrainer(new SynthGroupConstrainer());

    detuneChain->setColour(juce::Colour(0xff880022));
    spreadChain->setColour(juce::Colour(0xff22aa88));

    setAttribute(Gain, 1.0f, dispatch::DispatchType::dontSendNotification);

    parameterNames.add("EnableFM");
    parameterNames.add("CarrierIndex");
    parameterNames.add("ModulatorIndex");
    parameterNames.add("UnisonoVoiceAmount");
    parameterNames.add("UnisonoDetune");
    parameterNames.add("UnisonoSpread");
    parameterNames.add("ForceMono");
    parameterNames.add("KillSecondVoices");
    updateParameterSlots();

    enabledChildren.clear();

    // a unison amount of 1 needs no detune or spread
    detuneChain->setBypassed(true, dispatch::DispatchType::dontSendNotification);
    spreadChain->setBypassed(true, dispatch::DispatchType::dontSendNotification);

    for (int i = 0; i < numVoicesToUse; ++i)
        addVoice(new ModulatorSynthGroupVoice(this));

    // One sound stands for whatever the children play. It is put into soundsToStart once, here,
    // and collectSoundsToStart leaves that list alone and reports one sound.
    groupSound = new ModulatorSynthGroupSound();
    addSound(groupSound.get());
    soundsToStart.insertWithoutSearch(groupSound.get());
}

ModulatorSynthGroup::~ModulatorSynthGroup()
{
    handler.clearAsync(this);
    soundsToStart.clear();
    // From here on, weak references to this group read null.
    masterReference.clear();
}

//==============================================================================
// Attributes.

float ModulatorSynthGroup::getAttribute(int index) const
{
    // Indexes below numModulatorSynthParameters belong to the base class; the group's own
    // attributes follow them. The default and the setter split the range in the same way.
    if (index < numModulatorSynthParameters)
        return ModulatorSynth::getAttribute(index);

    switch (index)
    {
    case EnableFM:
        return fmEnabled.load() ? 1.0f : 0.0f;
    case CarrierIndex:
        return static_cast<float>(carrierIndex.load());
    case ModulatorIndex:
        return static_cast<float>(modulatorIndex.load());
    case UnisonoVoiceAmount:
        return static_cast<float>(unisonAmount.load());
    case UnisonoDetune:
        return static_cast<float>(unisonDetune.load());
    case UnisonoSpread:
        return unisonSpread.load();
    case ForceMono:
        return forceMono.load() ? 1.0f : 0.0f;
    case KillSecondVoices:
        return killSecondVoices.load() ? 1.0f : 0.0f;
    default:
        return -1.0f;
    }
}

float ModulatorSynthGroup::getDefaultAttribute(int index) const
{
    if (index < numModulatorSynthParameters)
        return ModulatorSynth::getDefaultAttribute(index);

    switch (index)
    {
    case EnableFM:
        return 0.0f;
    // The value -1 stands for no child, as real child indexes count from 1.
    case CarrierIndex:
    case ModulatorIndex:
        return -1.0f;
    case UnisonoVoiceAmount:
        return 1.0f;
    case UnisonoDetune:
        return 0.0f;
    case UnisonoSpread:
        return 1.0f;
    case ForceMono:
    case KillSecondVoices:
    default:
        return 0.0f;
    }
}

namespace synth_group_detail
{
/** -1 (none) for a value that is not finite; indexes past any child stay
    invalid, the bound only keeps the index arithmetic in range. */
int toStoredChildIndex(float value)
{
    return FloatSanitizers::toClampedInt(value, -1, 1 << 16, -1);
}
} // namespace synth_group_detail

void ModulatorSynthGroup::applyAttribute(int index, float newValue, dispatch::DispatchType n)
{
    if (index < numModulatorSynthParameters)
    {
        ModulatorSynth::applyAttribute(index, newValue, n);
        return;
    }

    switch (index)
    {
    case EnableFM:
    {
        const bool shouldBeEnabled = newValue > 0.5f;

        // The exchange returns the previous value, so setting the same state again does not
        // request a check, which would kill the playing voices for nothing.
        if (fmEnabled.exchange(shouldBeEnabled) != shouldBeEnabled)
            requestFmCheck();

        break;
    }
    case CarrierIndex:
    {
        const int i = synth_group_detail::toStoredChildIndex(newValue);

        if (carrierIndex.exchange(i) != i)
        {
            requestFmCheck();
            // Index 3 means children[2]. The validity test comes first, so the type is read from
            // an existing child only. handleRetriggeredNote uses this flag to decide whether the
            // carrier's rule applies.
            carrierIsSampler.store(isValidChildIndex(i) && isStreamingSampler(children[i - 1]));
        }

        break;
    }
    case ModulatorIndex:
    {
        const int i = synth_group_detail::toStoredChildIndex(newValue);

        if (modulatorIndex.exchange(i) != i)
            requestFmCheck();

        break;
    }
    case UnisonoVoiceAmount:
        // The lower bound of 1 keeps the division in setUnisonAmount away from zero, and the upper
        // bound keeps the resulting voice limit at 1 or more.
        setUnisonAmount(FloatSanitizers::toClampedInt(newValue, 1, NumMaxVoices, 1));
        break;
    case UnisonoDetune:
        setUnisonDetune(newValue);
        break;
    case UnisonoSpread:
        setUnisonSpread(newValue);
        break;
    case ForceMono:
        forceMono.store(newValue > 0.5f);
        break;
    case KillSecondVoices:
        killSecondVoices.store(newValue > 0.5f);
        break;
    default:
        break;
    }
}

// Each group voice stands for several unison voices, so the voice limit falls as the amount rises.
// If NumMaxVoices were 256, an amount of 3 would give 256 / 3 = 85. The call replaces whatever
// limit was set before, and the detune and spread chains only run for amounts above 1.
void ModulatorSynthGroup::setUnisonAmount(int newAmount)
{
    const int amount = juce::jmax(1, newAmount);
    unisonAmount.store(amount);

    const bool bypassChains = amount == 1;
    detuneChain->setBypassed(bypassChains, dispatch::DispatchType::dontSendNotification);
    spreadChain->setBypassed(bypassChains, dispatch::DispatchType::dontSendNotification);

    setVoiceLimit(NumMaxVoices / amount);
}

void ModulatorSynthGroup::setUnisonDetune(float newDetune)
{
    unisonDetune.store(static_cast<double>(newDetune));
}

void ModulatorSynthGroup::setUnisonSpread(float newSpread)
{
    unisonSpread.store(newSpread);
}

//==============================================================================
// Children.

Processor* ModulatorSynthGroup::getChild(int index)
{
    if (index < ModulatorSynth::numInternalChains)
        return ModulatorSynth::getChild(index);

    if (index == DetuneModulation)
        return detuneChain;

    if (index == SpreadModulation)
        return spreadChain;

    // The children are numbered behind the fixed chains, so the index numSynthGroupChains is the
    // first child. An index past the last child gives null, which isValidChildIndex relies on.
    return handler.getProcessor(index - numSynthGroupChains);
}

const Processor* ModulatorSynthGroup::getChild(int index) const
{
    // Reuses the lookup of the other overload, which changes nothing in the group.
    return const_cast<ModulatorSynthGroup*>(this)->getChild(index);
}

// Takes ownership of the new factory and deletes the previous one.
void ModulatorSynthGroup::setFactoryType(FactoryType* newFactoryType)
{
    factory.reset(newFactoryType);
}

void ModulatorSynthGroup::setChildEnabled(int index, bool shouldBeEnabled)
{
    enabledChildren.setBit(index, shouldBeEnabled);
}

void ModulatorSynthGroup::setAllChildrenEnabled(bool shouldBeEnabled)
{
    enabledChildren.setRange(0, numVoices, shouldBeEnabled);
}

// Child indexes count from 1: index 1 asks getChild for numSynthGroupChains, which is children[0].
// The values 0 and -1 fail the first test, and an index behind the last child finds null.
bool ModulatorSynthGroup::isValidChildIndex(int index) const
{
    return index >= 1 && getChild(index + numSynthGroupChains - 1) != nullptr;
}

// Compares the type name instead of casting, so the sampler class need not be known here. The
// string has to match the sampler's row in the generator factory.
bool ModulatorSynthGroup::isStreamingSampler(const Processor* p)
{
    return p != nullptr && p->getType() == juce::Identifier("StreamingSampler");
}

//==============================================================================
// FM.

void ModulatorSynthGroup::checkFmState()
{
    // The children must not change while the indexes are tested against them. If the lock is
    // refused, the flag keeps its previous value.
    LockHelpers::SafeLock sl(getMainController(), LockHelpers::Type::AudioLock);

    if (sl.isRefused())
        return;

    const int m = modulatorIndex.load();
    const int c = carrierIndex.load();

    // FM needs two different existing children. With two children, modulator 1 and carrier 2 pass,
    // while 1 and 1 fail for being the same and a carrier of 3 fails because no such child exists.
    fmIsCorrectlySetup.store(fmEnabled.load() && isValidChildIndex(m) && isValidChildIndex(c) && m != c);
}

void ModulatorSynthGroup::requestFmCheck()
{
    // The check is handed over to run on the message thread once the voices are killed, so the FM
    // routing does not switch under a sounding note. Until then the flag still describes the old
    // setup. The function captures nothing and gets the group back as its argument, which makes
    // the static cast valid.
    getMainController()->getKillStateHandler().killVoicesAndCall(
        this,
        [](Processor* p)
        {
            static_cast<ModulatorSynthGroup*>(p)->checkFmState();
            return SafeFunctionCall::done;
        },
        ThreadRole::MessageThread);

    // Sent for index and child changes as well, because the FM status can change while the
    // attribute itself keeps its value.
    getDispatcher().setAttribute(EnableFM, getAttribute(EnableFM), dispatch::DispatchType::sendNotificationAsync);
}

juce::String ModulatorSynthGroup::getFmStatusText() const
{
    // Applies the conditions of checkFmState to the current indexes and does not read the flag.
    // The text can therefore be ahead of a check that is still waiting for the voices to stop.
    const int c = carrierIndex.load();
    const int m = modulatorIndex.load();

    if (fmEnabled.load())
    {
        if (!isValidChildIndex(c))
            return "The carrier syntesizer is not valid.";

        if (!isValidChildIndex(m))
            return "The modulation synthesizer is not valid.";

        if (c == m)
            return "You can't use the same synthesiser as carrier and modulator.";

        return "FM is working.";
    }

    if (c > 0 && isValidChildIndex(c))
        return children[c - 1]->getId() + " is soloed (no FM)";

    return "FM is deactivated";
}

ModulatorSynth* ModulatorSynthGroup::getFmModulator() const
{
    if (!fmIsCorrectlySetup.load())
        return nullptr;

    // The flag was set for an index of at least 1. Should the index have changed since that check,
    // the array gives null for a position outside its range.
    return children[modulatorIndex.load() - 1];
}

ModulatorSynth* ModulatorSynthGroup::getFmCarrier() const
{
    // Works from the index alone and does not ask whether FM is set up. No selection and an index
    // past the last child both give null.
    const int c = carrierIndex.load();
    return c > 0 ? children[c - 1] : nullptr;
}

//==============================================================================
// Unison modulation.

float ModulatorSynthGroup::getDetuneModValue(int startSample) const noexcept
{
    return modChains[2].getValueAt(startSample);
}

float ModulatorSynthGroup::getSpreadModValue(int startSample) const noexcept
{
    return modChains[3].getValueAt(startSample);
}

//==============================================================================
// Overrides of the sound generator.

int ModulatorSynthGroup::getNumActiveVoices() const
{
    // Counts the voices sounding in the children, not the group voices: two active group voices
    // with three child voices each give 6.
    int n = 0;

    // every voice of a group is a group voice
    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = static_cast<ModulatorSynthGroupVoice*>(getVoice(i)))
            if (v->isVoiceActive())
                n += v->getNumChildVoices();

    return n;
}

void ModulatorSynthGroup::beforeVoiceRendering(int startSample, int numSamples)
{
    ModulatorSynth::beforeVoiceRendering(startSample, numSamples);

    // Goes through the list directly, so disabled children are included, unlike in
    // beforeEventHandling.
    for (auto* c : children)
        c->beforeVoiceRendering(startSample, numSamples);
}

void ModulatorSynthGroup::beforeEventHandling(const RunaEvent& e)
{
    ModulatorSynth::beforeEventHandling(e);

    // Only enabled children get the event, the same selection that collectSoundsToStart makes.
    ChildSynthIterator it(this, ChildSynthIterator::SkipUnallowedSynths);
    ModulatorSynth* child = nullptr;

    while (it.getNextAllowedChild(child))
        child->beforeEventHandling(e);
}

void ModulatorSynthGroup::resetAllVoices()
{
    ModulatorSynth::resetAllVoices();

    for (auto* c : children)
        c->resetAllVoices();
}

void ModulatorSynthGroup::killAllVoices()
{
    for (auto* v : activeVoices)
    {
        if (v == nullptr)
            continue;

        v->killVoice();

        if (auto* gv = static_cast<ModulatorSynthGroupVoice*>(v))
        {
            for (int i = 0; i < gv->getNumChildSynths(); ++i)
            {
                // A child voice shares the index of its group voice: killing group voice 5 also
                // kills voice 5 of each child enabled in that voice's entries.
                const auto entry = gv->getChildSynthEntry(i);

                if (entry.enabled && entry.synth != nullptr)
                    if (auto* childVoice = entry.synth->getModulatorSynthVoice(v->getVoiceIndex()))
                        childVoice->killVoice();
            }
        }
    }

    getEffectChain()->killMasterEffects();
}

// Notes for each enabled child how many sounds the event starts there, which enforceVoiceLimit
// needs for counting voices. The result is 1 whatever the children report, because the group
// itself starts just its own single sound.
int ModulatorSynthGroup::collectSoundsToStart(const RunaEvent& e)
{
    numChildSounds = 0;

    ChildSynthIterator it(this, ChildSynthIterator::SkipUnallowedSynths);
    ModulatorSynth* child = nullptr;

    while (it.getNextAllowedChild(child))
    {
        childSounds[numChildSounds] = {child, child->collectSoundsToStart(e)};
        // The count stops at the last slot, so the write above stays inside the array.
        numChildSounds = juce::jmin(numChildSounds + 1, NumChildSoundSlots - 1);
    }

    return 1;
}

void ModulatorSynthGroup::clearInternalBuffer()
{
    ModulatorSynth::clearInternalBuffer();

    for (auto* c : children)
        c->clearInternalBuffer();
}

void ModulatorSynthGroup::handleRetriggeredNote(ModulatorSynthVoice* v)
{
    if (killSecondVoices.load())
    {
        // Kills only voices that play the same note and started earlier. With voices on note 60
        // started at 100 and 200 and v started at 200, the first one goes, while v and any voice
        // with the same start time stay.
        for (auto* other : activeVoices)
            if (other != nullptr && other->isActive() &&
                other->getCurrentlyPlayingNote() == v->getCurrentlyPlayingNote() &&
                other->getStartTime() < v->getStartTime())
                other->killVoice();

        return;
    }

    // a carrier removed after its index was set falls back to the base rule
    if (carrierIsSampler.load() && isValidChildIndex(carrierIndex.load()))
    {
        // With a sampler as carrier, the sampler's own retrigger rule decides, although v is a
        // voice of the group.
        children[carrierIndex.load() - 1]->handleRetriggeredNote(v);
        return;
    }

    ModulatorSynth::handleRetriggeredNote(v);
}

bool ModulatorSynthGroup::enforceVoiceLimit(int numVoicesToStart)
{
    // The group's own limit is applied first. If that already killed voices, the children are not
    // examined for this start.
    if (ModulatorSynth::enforceVoiceLimit(numVoicesToStart))
        return true;

    bool killed = false;
    const int amount = unisonAmount.load();

    for (int i = 0; i < numChildSounds; ++i)
    {
        auto* child = childSounds[i].child;

        if (child == nullptr)
            continue;

        int f = child->getNumFreeVoices();

        // Each sound takes one child voice per unison voice, and the comparison keeps one more
        // free. Two sounds at an amount of 4 need 8, so the loop runs until 9 are free: with 5
        // free, a kill that releases 4 is enough.
        while (f <= childSounds[i].numSounds * amount)
        {
            const int r = killLastVoice(f != 0);

            // Nothing was left to kill, so another round could not free a voice and the loop would
            // not end.
            if (r == 0)
                break;

            f += r;
            killed = true;
        }
    }

    return killed;
}

void ModulatorSynthGroup::prepareToPlay(double newSampleRate, int samplesPerBlock)
{
    // A sample rate of -1 means that no rate is known yet; neither the group nor its children are
    // touched.
    if (newSampleRate == -1.0)
        return;

    if (samplesPerBlock > 0)
        resizeBufferForDevice(workBuffers[0], 1, samplesPerBlock);

    ModulatorSynth::prepareToPlay(newSampleRate, samplesPerBlock);

    for (auto* c : children)
        c->prepareToPlay(newSampleRate, samplesPerBlock);
}

//==============================================================================
// State.

juce::ValueTree ModulatorSynthGroup::saveToValueTree() const
{
    auto v = ModulatorSynth::saveToValueTree();

    // loadFromValueTree reads these same keys. A key renamed on one side only would load as 0
    // without any message.
    v.setProperty("EnableFM", getAttribute(EnableFM), nullptr);
    v.setProperty("CarrierIndex", getAttribute(CarrierIndex), nullptr);
    v.setProperty("ModulatorIndex", getAttribute(ModulatorIndex), nullptr);
    v.setProperty("UnisonoVoiceAmount", getAttribute(UnisonoVoiceAmount), nullptr);
    v.setProperty("UnisonoDetune", getAttribute(UnisonoDetune), nullptr);
    v.setProperty("UnisonoSpread", getAttribute(UnisonoSpread), nullptr);
    v.setProperty("KillSecondVoices", getAttribute(KillSecondVoices), nullptr);

    return v;
}

void ModulatorSynthGroup::loadFromValueTree(const juce::ValueTree& v)
{
    ModulatorSynth::loadFromValueTree(v);

    static const std::pair<const char*, int> properties[] = {
        {"EnableFM", EnableFM},
        {"CarrierIndex", CarrierIndex},
        {"ModulatorIndex", ModulatorIndex},
        {"UnisonoVoiceAmount", UnisonoVoiceAmount},
        {"UnisonoDetune", UnisonoDetune},
        {"UnisonoSpread", UnisonoSpread},
        {"KillSecondVoices", KillSecondVoices},
    };

    // Applied in table order through the normal setters, so clamping and FM checks work as for a
    // live change. A missing property arrives as 0, which the unison amount raises to 1 and which
    // names no child when used as an index.
    for (const auto& p : properties)
        setAttribute(p.second, static_cast<float>(v.getProperty(p.first, 0.0f)),
                     dispatch::DispatchType::dontSendNotification);

    // the unison amount set the limit it implies; a stored limit wins
    if (v.hasProperty("VoiceLimit"))
        setAttribute(VoiceLimit, static_cast<float>(v.getProperty("VoiceLimit")),
                     dispatch::DispatchType::dontSendNotification);
}

//==============================================================================
// Messages.

void ModulatorSynthGroup::showInfoMessage(const juce::String& title, const juce::String& text)
{
    // The strings are captured by value because the message may be shown after this call has
    // returned.
    auto show = [title, text]()
    { juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::InfoIcon, title, text); };

    // Without a message manager, as in a run with no user interface, the message is dropped. The
    // test uses the variant that does not create one.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        show();
    else
        juce::MessageManager::callAsync(show);
}

bool ModulatorSynthGroup::askVoiceAmountResize(const juce::String& title, const juce::String& text)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    // The box waits for an answer, which only the message thread can do. On other threads the
    // answer is no, so add() turns down a sampler whose voice amount differs.
    if (mm == nullptr || !mm->isThisTheMessageThread())
        return false;

    return juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::QuestionIcon, title, text);
}

} // namespace runa
