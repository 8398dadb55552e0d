/*
 * Looks up, adds, connects and removes modules in the chains of a processor tree for a script. An
 * add first searches the target chain by id, and a miss leads to a new module from the chain's
 * factory; connecting a global modulator builds on the same path. The change to a chain sits in a
 * callback handed to the controller's scheduler, so each callback checks again that its chain is
 * there when it runs.
 */
#include "scripting/api/ScriptModuleHandler.h"

#include "frontend/LockHelpers.h"

#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "frontend/ModuleChangeScheduler.h"
#include "frontend/SuspendHelpers.h"
#include "modules/core/Chain.h"
#include "modules/core/FactoryType.h"
#include "modules/core/Processor.h"
#include "modules/modulators/GlobalModulator.h"
#include "modules/modulators/TimeVariantModulator.h"
#include "modules/modulators/VoiceStartModulator.h"
#include "modules/synth/GlobalModulatorContainer.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/JavascriptThreadPool.h"

namespace runa
{

// Both are held as weak references, so a handler that outlives its parent or owner reads null, not
// a dangling pointer.
ScriptModuleHandler::ScriptModuleHandler(Processor* p, JavascriptProcessor* o) : parent(p), owner(o) {}

// Walks upwards from the module's parent to the nearest chain. The module itself isn't tested, so
// a nested chain yields a chain above it.
Chain* ScriptModuleHandler::findParentChain(Processor* module)
{
    for (auto* p = module->getParentProcessor(false); p != nullptr; p = p->getParentProcessor(false))
        if (auto* c = dynamic_cast<Chain*>(p))
            return c;

    return nullptr;
}

bool ScriptModuleHandler::isAudioThread() const
{
    auto* p = parent.get();
    auto* mc = p != nullptr ? p->getMainController() : nullptr;
    return mc != nullptr && mc->getKillStateHandler().getCurrentThread() == ThreadRole::AudioThread;
}

Processor* ScriptModuleHandler::addModule(Chain* chain, const juce::String& type, const juce::String& id, int index)
{
    auto* p = parent.get();

    if (chain == nullptr || p == nullptr)
        return nullptr;

    auto* handler = chain->getHandler();
    auto* mc = p->getMainController();
    const bool onAudioThread = isAudioThread();

    {
        // chains change under lock 3; the audio thread holds the audio lock,
        // which keeps them from changing
        const LockHelpers::SafeLock sl(mc, LockHelpers::Type::IteratorLock, !onAudioThread);

        // The first id match wins, and it is returned on the audio thread too, as the refusal
        // comes after this search.
        for (int i = 0; i < handler->getNumProcessors(); ++i)
            if (auto* existing = handler->getProcessor(i); existing != nullptr && existing->getId() == id)
                return existing;
    }

    // the audio thread must neither allocate nor wait for itself
    if (onAudioThread)
        throw juce::String("Modules can't be added from the audio thread!");

    const SuspendHelpers::ScopedTicket ticket(mc);

    if (mc != nullptr)
        mc->getJavascriptThreadPool().killVoicesAndExtendTimeout(owner.get(), 1000);

    auto* factory = chain->getFactoryType();
    auto* created = factory != nullptr ? factory->createProcessor(juce::Identifier(type), id) : nullptr;

    if (created == nullptr)
        throw juce::String("Module with type " + type + " could not be generated.");

    auto* chainModule = dynamic_cast<Processor*>(chain);
    juce::WeakReference<Processor> weakChain(chainModule);

    // The raw chain pointer may be used just while weakChain is still set. If the chain has gone,
    // the new module has no owner yet and is deleted here.
    const auto insert = [weakChain, chain, index](Processor* newModule)
    {
        if (weakChain.get() == nullptr)
        {
            delete newModule;
            return SafeFunctionCall::aborted;
        }

        auto* h = chain->getHandler();
        // Looked up before the new module N goes in, so index refers to the old order. With A, B,
        // C and index 1 the sibling is B: N is appended, taken out and put back before B, giving
        // A, N, B, C. With -1 there is no sibling and N stays last.
        Processor* sibling = juce::isPositiveAndBelow(index, h->getNumProcessors()) ? h->getProcessor(index) : nullptr;

        if (!h->addOrDelete(newModule))
            return SafeFunctionCall::aborted;

        if (sibling != nullptr)
        {
            // move it in front of the sibling
            h->remove(newModule, false);
            h->add(newModule, sibling);
        }

        return SafeFunctionCall::done;
    };

    if (mc != nullptr && chainModule != nullptr)
        mc->getModuleChangeScheduler().scheduleAdd(created, insert);
    else
        insert(created);

    return created;
}

Modulator* ScriptModuleHandler::addAndConnectToGlobalModulator(Chain* chain, Modulator* source, const juce::String& id,
                                                               bool isStatic)
{
    if (source == nullptr)
        throw juce::String("Global Modulator does not exist");

    auto* container = dynamic_cast<GlobalModulatorContainer*>(source->getParentProcessor(true));

    if (container == nullptr)
        throw juce::String("The modulator you passed in is not a global modulator. You must specify a modulator in a "
                           "Global Modulator Container");

    juce::String type;

    if (dynamic_cast<VoiceStartModulator*>(source) != nullptr)
        type = "GlobalVoiceStartModulator";
    else if (dynamic_cast<TimeVariantModulator*>(source) != nullptr)
        type = isStatic ? "GlobalStaticTimeVariantModulator" : "GlobalTimeVariantModulator";
    else
        throw juce::String("Not a global modulator");

    // addModule() may hand back an existing module of another type with this id, or null for a
    // missing chain; the cast turns both into the error below.
    auto* receiver = dynamic_cast<GlobalModulator*>(addModule(chain, type, id, -1));

    if (receiver == nullptr)
        throw juce::String("Global modulator can't be created");

    receiver->connectToGlobalModulator(container->getId() + ":" + source->getId());

    if (receiver->getConnectedContainer() == nullptr || receiver->getSourceModulator() == nullptr)
        throw juce::String("Can't connect to global modulator");

    return dynamic_cast<Modulator*>(receiver);
}

bool ScriptModuleHandler::removeModule(Processor* module)
{
    if (module == nullptr)
        return true;

    if (isAudioThread())
        throw juce::String("Effects can't be removed from the audio thread!");

    // a module outside every chain stays where it is: it may still be part of
    // the tree
    if (findParentChain(module) == nullptr)
        return false;

    // Searches for the chain again when it runs, because the module may have moved or left since
    // the check above.
    const auto takeOut = [](Processor* m)
    {
        auto* c = findParentChain(m);

        if (c == nullptr)
            return SafeFunctionCall::aborted;

        c->getHandler()->remove(m, false);
        return SafeFunctionCall::done;
    };

    auto* mc = module->getMainController();

    if (mc == nullptr)
        return false;

    // True means that the removal was handed to the scheduler; an abort inside the callback
    // doesn't reach the caller.
    mc->getModuleChangeScheduler().scheduleRemove(module, takeOut);
    return true;
}

} // namespace runa
