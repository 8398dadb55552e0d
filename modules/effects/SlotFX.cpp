/*
 * Hosts one exchangeable master effect and passes events, voice calls and audio on to it. Every
 * replacement, including clearing, goes through adopt(), which prepares the new effect, and then
 * install(), which exchanges the pointer under the locks and disposes of the loser. The audio side
 * reads the atomic pointer, mostly through getGuarded(), which also hides an empty or bypassed
 * effect. currentIndex, the empty flag and the pointer describe the same effect and have to change
 * together.
 */
#include "modules/effects/SlotFX.h"

#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/ModuleChangeScheduler.h"
#include "frontend/UserPresetHandler.h"
#include "modules/effects/EffectProcessorChainFactoryType.h"
#include "modules/effects/EmptyFX.h"

#include <memory>

namespace runa
{

namespace slot_fx_detail
{
constexpr int FactoryVoices = 128;

std::unique_ptr<EffectProcessorChainFactoryType> makeFactory(Processor* owner)
{
    auto f = std::make_unique<EffectProcessorChainFactoryType>(FactoryVoices, owner);
    f->setConstrainer(new SlotFX::Constrainer(), true);
    return f;
}

/** Locks 3 then 4, each only while the slot is live. */
struct ExchangeLocks
{
    ExchangeLocks(MainController* mc, bool live)
        : iterator(mc, LockHelpers::Type::IteratorLock, live), audio(mc, LockHelpers::Type::AudioLock, live)
    {
    }

    bool refused() const noexcept { return iterator.isRefused() || audio.isRefused(); }

    // Members are constructed in declaration order and destroyed in reverse, so this line fixes
    // the lock order, not the initialiser list. Swapping the two names would swap the order in
    // which the locks are taken.
    LockHelpers::SafeLock iterator, audio;
};

// Accepts null because the first install() in the constructor replaces nothing. Without a
// controller there is no scheduler, so the processor is deleted at once.
void scheduleDeletion(MainController* mc, Processor* p)
{
    if (p == nullptr)
        return;

    if (mc != nullptr)
        mc->getModuleChangeScheduler().scheduleRemove(p);
    else
        delete p;
}
} // namespace slot_fx_detail

bool SlotFX::Constrainer::allowType(const juce::Identifier& typeName)
{
    // Compared by type id. The slot's own type is in the list, so a slot cannot be loaded into
    // another slot.
    static const juce::StringArray rejected{
        "PolyphonicFilter", "PolyshapeFX", "HarmonicFilter", "HarmonicFilterMono",   "StereoFX",
        "RouteFX",          "SlotFX",      "PolyScriptFX",   "HardcodedPolyphonicFX"};
    return !rejected.contains(typeName.toString());
}

SlotFX::SlotFX(MainController* mc, const juce::String& id) : MasterEffectProcessor(mc, id)
{
    finishChainSetup();

    auto factory = slot_fx_detail::makeFactory(this);

    // currentIndex counts positions in this list, with -1 for a cleared slot. It is not used as a
    // factory index; setEffect() asks the factory for that by name.
    for (const auto& t : factory->getAllowedTypes())
        moduleList.add(t.type.toString());

    factory.reset();
    clearEffect();
}

SlotFX::~SlotFX()
{
    delete held.exchange(nullptr);
}

juce::String SlotFX::getCurrentEffectId() const
{
    return juce::isPositiveAndBelow(currentIndex, moduleList.size()) ? moduleList[currentIndex] : "No Effect";
}

// Runs before the effect is visible to the audio thread. If the slot has no sample rate yet,
// preparing is left to the slot's own prepareToPlay(). The id is built from the slot's id:
// clearing a slot called "FX1" gives "FX1_Empty".
void SlotFX::adopt(MasterEffectProcessor& fx, const juce::String& suffix)
{
    if (getSampleRate() > 0.0)
        fx.prepareToPlay(getSampleRate(), getBlockSize());

    fx.setParentProcessor(this);
    fx.setId(getId() + "_" + suffix);
}

// Takes ownership of fx whatever the result. After false, fx is already on its way to deletion and
// the caller must not touch it; the held effect, its index and the empty flag are then unchanged.
bool SlotFX::install(MasterEffectProcessor* fx, int index)
{
    MasterEffectProcessor* old = nullptr;
    bool stored = false;

    {
        const slot_fx_detail::ExchangeLocks locks(getMainController(), isLive());

        if (!locks.refused())
        {
            // one exchange: the audio thread sees the old or the new effect
            old = held.exchange(fx);

            if (old != nullptr)
                old->setLive(false);

            fx->setLive(isLive());
            fx->setDryBuffer(getDryBuffer());
            empty = dynamic_cast<EmptyFX*>(fx) != nullptr;
            currentIndex = index;
            stored = true;
        }
    }

    // Called after the inner scope has ended, so the exchange locks are already released. Exactly
    // one effect is discarded: the old one after an exchange, the new one after a refusal.
    slot_fx_detail::scheduleDeletion(getMainController(), stored ? old : fx);
    return stored;
}

bool SlotFX::setEffect(const juce::String& name, bool)
{
    const int newIndex = moduleList.indexOf(name);

    // An unlisted name gives -1, which equals the index of a cleared slot, so this test also ends
    // the call there before a new EmptyFX is made.
    if (newIndex == currentIndex)
        return true;

    if (newIndex < 0)
    {
        clearEffect();
        return false;
    }

    auto factory = slot_fx_detail::makeFactory(this);
    std::unique_ptr<Processor> created(factory->createProcessor(factory->getTypeIndex(name), name));
    // Null both when nothing was created and when the product is not a master effect; in the
    // second case the unique pointer still owns it and deletes it on return.
    auto* fx = dynamic_cast<MasterEffectProcessor*>(created.get());

    // a listed type that cannot be made leaves the slot cleared, and says so
    if (fx == nullptr)
    {
        clearEffect();
        return false;
    }

    // Ownership leaves the unique pointer here because install() either stores the effect or
    // schedules its deletion; keeping it would delete the effect twice.
    created.release();
    adopt(*fx, fx->getId());

    // refused by the lock order: the held effect stays
    if (!install(fx, newIndex))
        return false;

    // a script effect compiles outside the locks once it is in place; a
    // failing script is its own business
    if (auto* script = dynamic_cast<MainController::UserPresetHandler::FrontInterfaceContent*>(fx))
        script->compileForModuleTree();

    return true;
}

void SlotFX::clearEffect()
{
    auto* fx = new EmptyFX(getMainController(), "Empty");
    adopt(*fx, "Empty");
    install(fx, -1);
}

// Trades the held effects of two slots without creating or deleting either one. Fails for another
// kind of hotswappable processor and for the slot itself.
bool SlotFX::swap(HotswappableProcessor* other)
{
    auto* o = dynamic_cast<SlotFX*>(other);

    if (o == nullptr || o == this)
        return false;

    std::swap(currentIndex, o->currentIndex);

    if (auto* mc = getMainController())
    {
        const juce::ScopedLock sl(mc->getLock());
        const bool e = empty.load();
        empty = o->empty.load();
        o->empty = e;
        held.store(o->held.exchange(held.load()));
    }

    for (auto* s : {this, o})
    {
        if (auto* fx = s->held.load())
            fx->requestEditorRebuild(true);

        s->sendChangeMessage(0, dispatch::DispatchType::sendNotificationAsync);
    }

    return true;
}

// Loads the pointer once and tests that copy, so callers work on a single effect for the whole
// call. Callers that must also reach an empty or bypassed effect, such as onVoicesKilled() and
// hasTail(), read the pointer directly.
MasterEffectProcessor* SlotFX::getGuarded() const noexcept
{
    auto* fx = held.load();
    return !empty.load() && fx != nullptr && !fx->isSoftBypassed() ? fx : nullptr;
}

void SlotFX::handleEvent(RunaEvent& e)
{
    if (auto* fx = getGuarded())
        fx->handleEvent(e);
}

void SlotFX::onVoicesKilled()
{
    if (auto* fx = held.load())
        fx->onVoicesKilled();
}

bool SlotFX::hasTail() const
{
    auto* fx = held.load();
    return fx != nullptr && fx->hasTail();
}

bool SlotFX::isFadingOut() const
{
    auto* fx = held.load();
    return fx != nullptr && fx->isFadingOut();
}

void SlotFX::refreshRampedBypass()
{
    if (auto* fx = held.load())
        fx->refreshRampedBypass();
}

// Does not use getGuarded(), which returns null for a soft-bypassed effect: such an effect could
// then never be told to become active again.
void SlotFX::setRampedBypass(bool shouldBeBypassed, bool useRamp)
{
    // the slot itself stays active: the held effect ramps itself
    if (auto* fx = held.load(); fx != nullptr && !empty.load())
        fx->setRampedBypass(shouldBeBypassed, useRamp);
}

void SlotFX::startMonophonicVoice()
{
    if (auto* fx = getGuarded())
        fx->startMonophonicVoice();
}

void SlotFX::stopMonophonicVoice()
{
    if (auto* fx = getGuarded())
        fx->stopMonophonicVoice();
}

void SlotFX::resetMonophonicVoice()
{
    if (auto* fx = getGuarded())
        fx->resetMonophonicVoice();
}

void SlotFX::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    const LockHelpers::SafeLock sl(getMainController(), LockHelpers::Type::AudioLock);
    MasterEffectProcessor::prepareToPlay(sampleRate, samplesPerBlock);

    if (auto* fx = held.load())
    {
        fx->prepareToPlay(sampleRate, samplesPerBlock);
        fx->setDryBuffer(getDryBuffer());
    }
}

void SlotFX::processWholeBuffer(juce::AudioSampleBuffer& buffer)
{
    auto* fx = getGuarded();

    if (fx == nullptr)
        return;

    const int numSamples = buffer.getNumSamples();

    // the held effect sits in no chain: nobody else renders its modulation
    fx->renderBlock(buffer, 0, numSamples);

    if (buffer.getNumChannels() > 2)
    {
        const int l = getLeftSourceChannel(), r = getRightSourceChannel();
        const int n = buffer.getNumChannels();

        // Two different channel numbers add up to 1 only when they are 0 and 1, and that pair
        // needs no view. Channels 2 and 3 add up to 5 and are routed through one; a channel
        // outside the buffer falls through to the plain call.
        if (juce::isPositiveAndBelow(l, n) && juce::isPositiveAndBelow(r, n) && l + r != 1)
        {
            float* channels[2] = {buffer.getWritePointer(l), buffer.getWritePointer(r)};
            // Refers to the two source channels without copying, so the effect writes its result
            // straight into the large buffer.
            juce::AudioSampleBuffer view(channels, 2, numSamples);
            fx->processWholeBuffer(view);
            return;
        }
    }

    fx->processWholeBuffer(buffer);
}

juce::ValueTree SlotFX::saveToValueTree() const
{
    return MasterEffectProcessor::saveToValueTree();
}

void SlotFX::loadFromValueTree(const juce::ValueTree& v)
{
    MasterEffectProcessor::loadFromValueTree(v);

    const auto child = v.getChildWithName("ChildProcessors").getChild(0);
    // The type comes first, because the state below is loaded into whichever effect the slot holds
    // afterwards.
    setEffect(child.getProperty("Type").toString(), true);

    if (auto* fx = held.load())
        fx->loadFromValueTree(child.isValid() ? child : juce::ValueTree("Processor"));
}

} // namespace runa
