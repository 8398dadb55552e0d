/*
 * Runs a set of modulators as one. Owning arrays by kind hold the members, a combined list defines
 * their order, and separate active lists hold the ones that are not bypassed; the voice and event
 * methods walk those active lists. The nested handler files members into the lists and refreshes
 * the flags after each change. At voice start the voice-start members are run and folded into one
 * stored constant before the envelopes start. Gain values multiply, while pitch and pan
 * contributions add up, pitch being turned into a factor at the end.
 */
#include "modules/modulators/ModulatorChain.h"

#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/UserPresetHandler.h"
#include "modules/data/LookupTableProcessor.h"
#include "modules/modulators/ModulatorChainFactoryType.h"
#include "ui/data/Table.h"

#include <cmath>

namespace runa
{

namespace modulator_chain_detail
{
/** A script modulator compiles its script once it is added; while a
    preset's modules are built the tree compiles them all at its end. */
void compileIfScriptModulator(Modulator* m, MainController* mc)
{
    // Members without the script interface, and a null member, fail the cast and are left alone.
    if (auto* content = dynamic_cast<MainController::UserPresetHandler::FrontInterfaceContent*>(m))
        if (mc != nullptr && !mc->isBuildingModules())
            content->compileForModuleTree();
}

// Suspends audio processing for the scope of a member change.
struct ScopedProcessingSuspension
{
    explicit ScopedProcessingSuspension(MainController* c) : mc(c)
    {
        if (mc != nullptr)
        {
            // Remembers a suspension that was already in force, so the destructor leaves it on and
            // a nested scope cannot resume audio while an outer one still needs it stopped.
            wasSuspended = mc->isAudioProcessingSuspended();

            if (!wasSuspended)
                mc->setAudioProcessingSuspended(true);
        }
    }

    ~ScopedProcessingSuspension()
    {
        if (mc != nullptr && !wasSuspended)
            mc->setAudioProcessingSuspended(false);
    }

    MainController* mc;
    bool wasSuspended = false;
};

// The y-axis text of a member's table: the table value as the chain applies
// it, shown through the chain's own converter.
Table::ValueTextConverter makeMemberTableConverter(ModulatorChain& chain, Modulator& member)
{
    const bool bipolarDisplay = chain.getMode() == Modulation::PitchMode || chain.getMode() == Modulation::PanMode;

    // The table may keep the converter longer than the member or the chain lives, so both are held
    // weakly and looked up again at each call.
    juce::WeakReference<Processor> weakMember(&member);
    juce::WeakReference<ModulatorChain> weakChain(&chain);

    return [weakMember, weakChain, bipolarDisplay](float a)
    {
        auto* m = dynamic_cast<Modulation*>(weakMember.get());

        if (m == nullptr)
            return Table::getDefaultTextValue(a);

        const float intensity = m->getIntensity();
        float v;

        // With intensity 0.5 and a table value of 0.25, gain mode shows 0.5 + 0.125 = 0.625, a
        // bipolar member -0.25 and a unipolar one 0.125.
        if (!bipolarDisplay)
            v = (1.0f - intensity) + intensity * a;
        else if (m->isBipolar())
            v = (a - 0.5f) * 2.0f * intensity;
        else
            v = intensity * a;

        // A chain that is gone, or whose converter is empty, falls back to the default text, still
        // with the intensity applied.
        if (auto* c = weakChain.get())
            if (const auto& f = c->getTableValueConverter())
                return f(v);

        return Table::getDefaultTextValue(v);
    };
}
} // namespace modulator_chain_detail

//==============================================================================
ModulatorChain::ModulatorChainHandler::ModulatorChainHandler(ModulatorChain* handledChain)
    : Processor::BypassListener(handledChain->getMainController()->getRootDispatcher()), chain(handledChain),
      tableValueConverter(&Table::getDefaultTextValue)
{
}

ModulatorChain::ModulatorChainHandler::~ModulatorChainHandler() = default;

int ModulatorChain::ModulatorChainHandler::positionOf(const Modulator* m) const noexcept
{
    // The cast only matches the array's element type; nothing is modified. A modulator outside the
    // chain gives -1.
    return chain->allModulators.indexOf(const_cast<Modulator*>(m));
}

void ModulatorChain::ModulatorChainHandler::fileAsActive(Modulator* m)
{
    activeAllList.insert(m);

    if (auto* env = dynamic_cast<EnvelopeModulator*>(m))
    {
        // Taking the envelope out of the opposite list keeps it in just one of the two, even if
        // its monophonic setting has changed since it was last filed.
        if (env->isInMonophonicMode())
        {
            activeMonophonicEnvelopeList.insert(env);
            activeEnvelopeList.remove(env);
        }
        else
        {
            activeEnvelopeList.insert(env);
            activeMonophonicEnvelopeList.remove(env);
        }
    }
    else if (auto* tv = dynamic_cast<TimeVariantModulator*>(m))
    {
        activeTimeVariantList.insert(tv);
    }
    else if (auto* vs = dynamic_cast<VoiceStartModulator*>(m))
    {
        activeVoiceStartList.insert(vs);
    }
}

void ModulatorChain::ModulatorChainHandler::removeFromActive(Modulator* m)
{
    activeAllList.remove(m);

    if (auto* env = dynamic_cast<EnvelopeModulator*>(m))
    {
        // Both lists are cleared because the envelope's present setting need not be the one it was
        // filed under.
        activeEnvelopeList.remove(env);
        activeMonophonicEnvelopeList.remove(env);
    }
    else if (auto* tv = dynamic_cast<TimeVariantModulator*>(m))
    {
        activeTimeVariantList.remove(tv);
    }
    else if (auto* vs = dynamic_cast<VoiceStartModulator*>(m))
    {
        activeVoiceStartList.remove(vs);
    }
}

void ModulatorChain::ModulatorChainHandler::updateFlagsAndSort()
{
    // The flags mirror whether each list has entries, so this has to run after every change to the
    // lists or the flags would go stale.
    activeVoiceStartFlag.store(!activeVoiceStartList.isEmpty());
    activeEnvelopesFlag.store(!activeEnvelopeList.isEmpty());
    activeTimeVariantFlag.store(!activeTimeVariantList.isEmpty());
    activeMonophonicEnvelopesFlag.store(!activeMonophonicEnvelopeList.isEmpty());
    anyActiveFlag.store(!activeAllList.isEmpty());

    // The combined list defines the order; sorting by it puts a member that was bypassed and
    // re-enabled back in its old place, and handleEvent then reaches members in chain order.
    auto position = [this](const Modulator* m) { return positionOf(m); };

    activeVoiceStartList.sort(position);
    activeTimeVariantList.sort(position);
    activeEnvelopeList.sort(position);
    activeAllList.sort(position);
}

void ModulatorChain::ModulatorChainHandler::add(Processor* newProcessor, Processor* siblingToInsertBefore)
{
    auto* m = dynamic_cast<Modulator*>(newProcessor);

    // Refuses null, processors that are not modulators, and a member already present, which would
    // otherwise end up twice in an array that deletes its contents.
    if (m == nullptr || chain->allModulators.contains(m))
    {
        jassertfalse;
        return;
    }

    auto* mc = chain->getMainController();
    const bool isEnvelope = dynamic_cast<EnvelopeModulator*>(m) != nullptr;

    {
        modulator_chain_detail::ScopedProcessingSuspension suspension(mc);

        m->setColour(chain->getColour());

        if (auto* f = chain->getFactoryType())
            m->setConstrainerForFixedChains(f->getConstrainer());

        m->addBypassListener(this, dispatch::DispatchType::sendNotificationSync);

        // Preparation happens before any list exposes the member. In a chain that is not
        // initialised yet, envelopes and time-variant members are prepared later by the chain's
        // own prepareToPlay.
        if (chain->isInitialised())
            m->prepareToPlay(chain->getSampleRate(), chain->getBlockSize());

        // Stays -1 when there is no sibling or it belongs to another chain; the new member is then
        // appended.
        const int siblingIndex = chain->allModulators.indexOf(dynamic_cast<Modulator*>(siblingToInsertBefore));

        m->setParentProcessor(chain);

        {
            const bool live = chain->isLive();
            // The iterator lock is taken before the audio lock, as in remove and clear. Keep the
            // same order in all three, since opposite orders on two threads could deadlock.
            LockHelpers::SafeLock iteratorLock(mc, LockHelpers::Type::IteratorLock, live);
            LockHelpers::SafeLock audioLock(mc, LockHelpers::Type::AudioLock, live);

            if (iteratorLock.isRefused() || audioLock.isRefused())
            {
                // The listener was registered before the locks were requested, so it is withdrawn
                // when the member does not enter the lists.
                m->removeBypassListener(this);
                return;
            }

            m->setLive(live);

            // The array for the member's kind owns it, while the combined list below only points
            // to it. A modulator of none of these kinds would have no owner here.
            if (auto* env = dynamic_cast<EnvelopeModulator*>(m))
                chain->envelopeModulators.add(env);
            else if (auto* tv = dynamic_cast<TimeVariantModulator*>(m))
                chain->timeVariantModulators.add(tv);
            else if (auto* vs = dynamic_cast<VoiceStartModulator*>(m))
                chain->voiceStartModulators.add(vs);

            // Inserting before index 1 of A, B gives A, new, B.
            if (siblingIndex >= 0)
                chain->allModulators.insert(siblingIndex, m);
            else
                chain->allModulators.add(m);

            // a member that arrives bypassed waits for its re-enabling
            if (!m->isBypassed())
                fileAsActive(m);

            updateFlagsAndSort();
        }

        // Sent after both locks have been released but while this scope still keeps processing
        // suspended.
        if (isEnvelope && mc != nullptr)
            mc->notifyEnvelopesChanged(false);

        if (auto* ltp = dynamic_cast<LookupTableProcessor*>(m))
            ltp->registerTextConverter(modulator_chain_detail::makeMemberTableConverter(*chain, *m), chain);

        chain->sendChangeMessage(3, dispatch::DispatchType::sendNotificationAsync);
    }

    // Waits until the member is filed and the suspension scope has closed, so the script compiles
    // inside a chain that already contains it.
    modulator_chain_detail::compileIfScriptModulator(m, mc);

    notifyListeners(Listener::ProcessorAdded, m);
    notifySecondaryListeners(Listener::ProcessorAdded, m);
}

void ModulatorChain::ModulatorChainHandler::remove(Processor* processorToBeRemoved, bool deleteProcessor)
{
    auto* m = dynamic_cast<Modulator*>(processorToBeRemoved);

    if (m == nullptr || !chain->allModulators.contains(m))
        return;

    // These listeners are told while the member is still alive and listed, so they can let go of
    // it. The secondary ones follow after the removal and get null, because the object may be gone
    // by then.
    notifyListeners(Listener::ProcessorDeleted, m);

    auto* mc = chain->getMainController();

    {
        const bool live = chain->isLive();
        LockHelpers::SafeLock iteratorLock(mc, LockHelpers::Type::IteratorLock, live);
        LockHelpers::SafeLock audioLock(mc, LockHelpers::Type::AudioLock, live);

        if (iteratorLock.isRefused() || audioLock.isRefused())
            return;

        m->setLive(false);
        m->removeBypassListener(this);

        removeFromActive(m);

        chain->allModulators.removeFirstMatchingValue(m);

        // Passing false releases ownership without deleting, which leaves the decision to
        // deleteProcessor further down.
        if (auto* env = dynamic_cast<EnvelopeModulator*>(m))
            chain->envelopeModulators.removeObject(env, false);
        else if (auto* tv = dynamic_cast<TimeVariantModulator*>(m))
            chain->timeVariantModulators.removeObject(tv, false);
        else if (auto* vs = dynamic_cast<VoiceStartModulator*>(m))
            chain->voiceStartModulators.removeObject(vs, false);

        updateFlagsAndSort();
    }

    // Deletion waits until the locks are released, so a slow destructor does not hold up threads
    // that need them. When deleteProcessor is false, the caller takes over the object.
    if (deleteProcessor)
        delete m;

    notifySecondaryListeners(Listener::ProcessorDeleted, nullptr);
}

Processor* ModulatorChain::ModulatorChainHandler::getProcessor(int index)
{
    // An index out of range gives null, so callers have to check the result.
    return chain->allModulators[index];
}

const Processor* ModulatorChain::ModulatorChainHandler::getProcessor(int index) const
{
    return chain->allModulators[index];
}

int ModulatorChain::ModulatorChainHandler::getNumProcessors() const
{
    return chain->allModulators.size();
}

void ModulatorChain::ModulatorChainHandler::clear()
{
    notifyListeners(Listener::Cleared, nullptr);

    auto* mc = chain->getMainController();
    const bool live = chain->isLive();
    LockHelpers::SafeLock iteratorLock(mc, LockHelpers::Type::IteratorLock, live);
    LockHelpers::SafeLock audioLock(mc, LockHelpers::Type::AudioLock, live);

    if (iteratorLock.isRefused() || audioLock.isRefused())
        return;

    // The active lists are emptied before any member is deleted, so they never point to a
    // destroyed modulator.
    activeVoiceStartList.clear();
    activeTimeVariantList.clear();
    activeEnvelopeList.clear();
    activeAllList.clear();
    activeMonophonicEnvelopeList.clear();
    updateFlagsAndSort();

    // Members are unregistered while they still exist; the clear calls with true below destroy
    // them.
    for (auto* m : chain->allModulators)
        m->removeBypassListener(this);

    chain->allModulators.clear();
    chain->voiceStartModulators.clear(true);
    chain->envelopeModulators.clear(true);
    chain->timeVariantModulators.clear(true);
}

void ModulatorChain::ModulatorChainHandler::bypassStateChanged(Processor* p, bool bypassed)
{
    auto* m = dynamic_cast<Modulator*>(p);

    if (m == nullptr || !chain->allModulators.contains(m))
        return;

    const bool isEnvelope = dynamic_cast<EnvelopeModulator*>(m) != nullptr;

    if (isEnvelope)
    {
        if (auto* mc = chain->getMainController())
            mc->notifyEnvelopesChanged(false);
    }

    // Bypassing leaves the combined list and the owning array alone, so the member's position is
    // still known when it is filed again.
    if (bypassed)
        removeFromActive(m);
    else
        fileAsActive(m);

    updateFlagsAndSort();

    notifyListeners(Listener::ProcessorBypassChanged, m);
    notifySecondaryListeners(Listener::ProcessorBypassChanged, m);
}

//==============================================================================
ModulatorChain::ModulatorChain(MainController* mc, const juce::String& id, int numVoices, int mode, Processor* parent)
    : Modulation(mode), EnvelopeModulator(mc, id, numVoices, mode), handler(this), parentProcessor(parent)
{
    for (auto& v : voiceStartValues)
        v = 1.0f;

    // installs the factory type
    setMode(mode, juce::dontSendNotification);

    // Leaves the chain's visible state off from the start, without notifying anyone.
    setEditorState(Processor::Visible, false, dispatch::DispatchType::dontSendNotification);
}

ModulatorChain::~ModulatorChain()
{
    handler.clearAsync(this);
    eventCallback = nullptr;
    factoryType = nullptr;
    // Done before the chain's own fields are destroyed, so a member's table converter finds null
    // instead of a chain that is being torn down.
    masterReference.clear();
}

void ModulatorChain::setFactoryType(FactoryType* newFactoryType)
{
    // Takes ownership of the new factory and lets go of the one held before.
    factoryType.reset(newFactoryType);
}

juce::Colour ModulatorChain::getColour() const
{
    const auto c = Modulator::getColour();

    // Zero is the initial value in Modulator and so means that no colour was set; the mode then
    // picks the default.
    if (c.getARGB() != 0)
        return c;

    return getMode() == GainMode ? juce::Colour(0xffbe952cu) : juce::Colour(0xff7559a4u);
}

void ModulatorChain::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    EnvelopeModulator::prepareToPlay(sampleRate, samplesPerBlock);
    chainBlockSize = samplesPerBlock;

    // Walks the owning arrays instead of the active lists, so bypassed members are prepared too
    // and can be re-enabled without another prepareToPlay.
    for (auto* e : envelopeModulators)
        e->prepareToPlay(sampleRate, samplesPerBlock);

    for (auto* t : timeVariantModulators)
        t->prepareToPlay(sampleRate, samplesPerBlock);
}

void ModulatorChain::resetVoiceState(bool flag, int voiceIndex)
{
    if (!hasAnyEnvelopes())
        return;

    // Only active envelopes are told, polyphonic ones first and then monophonic ones; a bypassed
    // envelope is not reached.
    const auto& poly = handler.getActiveEnvelopes();

    for (int i = 0; i < poly.size(); ++i)
        if (auto* e = poly[i])
            e->resetVoiceState(flag, voiceIndex);

    const auto& mono = handler.getActiveMonophonicEnvelopes();

    for (int i = 0; i < mono.size(); ++i)
        if (auto* e = mono[i])
            e->resetVoiceState(flag, voiceIndex);
}

void ModulatorChain::handleEvent(const RunaEvent& e)
{
    EnvelopeModulator::handleEvent(e);

    const auto& all = handler.getActiveModulators();

    for (int i = 0; i < all.size(); ++i)
    {
        if (auto* m = all[i])
        {
            m->handleEvent(e);

            // Called after the member has handled the event, so the callback sees the member's
            // updated state.
            if (eventCallback)
                eventCallback(m, e);
        }
    }
}

float ModulatorChain::getConstantVoiceValue(int voiceIndex) const
{
    if (!hasActiveVoiceStartModulators())
        return getNeutralValue();

    const auto& list = handler.getActiveVoiceStartModulators();

    if (getMode() == GainMode)
    {
        // Intensity blends between 1 and the member's value: at intensity 0.5 a value of 0 gives
        // 0.5, and two such members give 0.25. At intensity 0 a member has no effect.
        float value = 1.0f;

        for (int i = 0; i < list.size(); ++i)
        {
            if (auto* m = list[i])
            {
                const float intensity = m->getIntensity();
                value *= intensity * m->getVoiceStartValue(voiceIndex) + 1.0f - intensity;
            }
        }

        return value;
    }

    // A bipolar member maps 0..1 to -1..1 first. In pitch mode, a bipolar value of 0.75 at
    // intensity 1 adds 0.5 octave, which becomes a factor of about 1.414.
    float sum = 0.0f;

    for (int i = 0; i < list.size(); ++i)
    {
        if (auto* m = list[i])
        {
            const float v = m->getVoiceStartValue(voiceIndex);
            sum += (m->isBipolar() ? 2.0f * v - 1.0f : v) * m->getIntensity();
        }
    }

    if (getMode() == PanMode)
        return sum;

    return std::exp2(sum);
}

float ModulatorChain::getVoiceStartValue(int voiceIndex) const
{
    // Reads what startVoice stored instead of recomputing it, so a later intensity change does not
    // alter this value until the voice starts again.
    if (juce::isPositiveAndBelow(voiceIndex, MaxVoices))
        return voiceStartValues[voiceIndex];

    return getNeutralValue();
}

float ModulatorChain::startVoice(int voiceIndex)
{
    // The bit decides isPlaying when the chain has no active envelopes.
    activeVoices.setBit(voiceIndex, true);
    setLastStartedVoice(voiceIndex);

    // Has to come before getConstantVoiceValue, which reads the values these members hold for the
    // voice.
    const auto& voiceStartList = handler.getActiveVoiceStartModulators();

    for (int i = 0; i < voiceStartList.size(); ++i)
        if (auto* m = voiceStartList[i])
            m->startVoice(voiceIndex);

    const float c = getConstantVoiceValue(voiceIndex);

    if (juce::isPositiveAndBelow(voiceIndex, MaxVoices))
        voiceStartValues[voiceIndex] = c;

    setOutputValue(c);
    monophonicStartValue = 1.0f;

    const auto& poly = handler.getActiveEnvelopes();
    const auto& mono = handler.getActiveMonophonicEnvelopes();

    if (getMode() == GainMode)
    {
        // Polyphonic envelopes scale the returned value, while monophonic ones go into
        // monophonicStartValue and stay out of the voice's own result. With a constant of 0.8, an
        // envelope starting at 0 with intensity 0.5 returns 0.4.
        float r = c;

        for (int i = 0; i < poly.size(); ++i)
        {
            if (auto* env = poly[i])
            {
                const float e = env->startVoice(voiceIndex);
                env->setLastStartedVoice(voiceIndex);
                const float intensity = env->getIntensity();
                r *= intensity * e + 1.0f - intensity;
            }
        }

        for (int i = 0; i < mono.size(); ++i)
        {
            if (auto* env = mono[i])
            {
                const float e = env->startVoice(voiceIndex);
                env->setLastStartedVoice(voiceIndex);
                const float intensity = env->getIntensity();
                monophonicStartValue *= intensity * e + 1.0f - intensity;
            }
        }

        return r;
    }

    // At intensity 1, a start value of 0.25 contributes 0.25 when unipolar and -0.5 when bipolar.
    auto contribution = [](EnvelopeModulator& env, float e)
    { return (env.isBipolar() ? 2.0f * e - 1.0f : e) * env.getIntensity(); };

    float r = 0.0f;

    for (int i = 0; i < poly.size(); ++i)
    {
        if (auto* env = poly[i])
        {
            const float e = env->startVoice(voiceIndex);
            env->setLastStartedVoice(voiceIndex);
            r += contribution(*env, e);
        }
    }

    for (int i = 0; i < mono.size(); ++i)
    {
        if (auto* env = mono[i])
        {
            const float e = env->startVoice(voiceIndex);
            env->setLastStartedVoice(voiceIndex);
            monophonicStartValue += contribution(*env, e);
        }
    }

    // Pitch sums are octaves: -1 returns 0.5, and a chain without polyphonic envelopes returns 1.
    return getMode() == PanMode ? r : std::exp2(r);
}

void ModulatorChain::stopVoice(int voiceIndex)
{
    // Without active envelopes this ends the voice at once. Otherwise isPlaying asks the
    // envelopes, which can go on sounding through their release.
    activeVoices.setBit(voiceIndex, false);

    const auto& poly = handler.getActiveEnvelopes();

    for (int i = 0; i < poly.size(); ++i)
        if (auto* env = poly[i])
            env->stopVoice(voiceIndex);

    const auto& mono = handler.getActiveMonophonicEnvelopes();

    for (int i = 0; i < mono.size(); ++i)
        if (auto* env = mono[i])
            env->stopVoice(voiceIndex);
}

void ModulatorChain::allNotesOff()
{
    if (!hasVoiceModulators())
        return;

    // Covers every voice index, started or not, so envelopes also get stopVoice for idle voices.
    for (int i = 0; i < getNumVoices(); ++i)
        stopVoice(i);
}

bool ModulatorChain::isPlaying(int voiceIndex) const
{
    if (isBypassed())
        return false;

    if (!hasActiveEnvelopes())
        return activeVoices.isBitSet(voiceIndex);

    const auto& poly = handler.getActiveEnvelopes();

    // One finished polyphonic envelope ends the voice even if others are still running. Monophonic
    // envelopes are not asked, as they do not belong to a single voice.
    for (int i = 0; i < poly.size(); ++i)
        if (auto* env = poly[i])
            if (!env->isPlaying(voiceIndex))
                return false;

    return true;
}

void ModulatorChain::reset(int voiceIndex)
{
    // Resets envelopes only; the voice's active bit and its stored constant stay as they are.
    const auto& poly = handler.getActiveEnvelopes();

    for (int i = 0; i < poly.size(); ++i)
        if (auto* env = poly[i])
            env->reset(voiceIndex);

    const auto& mono = handler.getActiveMonophonicEnvelopes();

    for (int i = 0; i < mono.size(); ++i)
        if (auto* env = mono[i])
            env->reset(voiceIndex);
}

void ModulatorChain::setMode(int newMode, juce::NotificationType n)
{
    // Comes before the check for an unchanged mode because the constructor depends on it:
    // Modulation already holds the mode by then, so the call returns right after installing the
    // factory.
    setFactoryType(new ModulatorChainFactoryType(getNumVoices(), newMode, parentProcessor));

    if (newMode == getMode())
        return;

    Modulation::setMode(newMode, n);

    // Bypassed members are included, so they already have the right mode when re-enabled. The cast
    // is needed because Modulator does not derive from Modulation.
    for (auto* m : allModulators)
        if (auto* mod = dynamic_cast<Modulation*>(m))
            mod->setMode(newMode, n);
}

void ModulatorChain::setIsVoiceStartChain(bool isVoiceStartChain)
{
    voiceStartOnly = isVoiceStartChain;

    // Swaps only the factory; members already in the chain are neither removed nor checked against
    // the new one.
    if (voiceStartOnly)
    {
        setFactoryType(new VoiceStartModulatorFactoryType(getNumVoices(), getMode(), parentProcessor));
        setOutputValue(1.0f);
    }
    else
    {
        setFactoryType(new ModulatorChainFactoryType(getNumVoices(), getMode(), parentProcessor));
    }
}

} // namespace runa
