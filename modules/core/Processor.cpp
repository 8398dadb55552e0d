/*
 * Implements the node of the module tree: identity, bypass, attributes, editor states, saving and
 * loading, and the links between parents and children. Bypass and attribute changes are stored in
 * the module first and then announced through its dispatcher, to which the listener classes
 * attach. Saving and loading recurse over the children, and loading finds the state of a child by
 * its ID; the functions at the end wrap such a tree as compressed text. Delete listeners are
 * called from a copy of their list, so the callbacks run outside its lock.
 */
#include "modules/core/Processor.h"

#include "core/util/MemoryBlockText.h"
#include "core/valuetree/BinaryTreeReader.h"
#include "frontend/LockFreeDispatcher.h"
#include "frontend/LockHelpers.h"
#include "frontend/MacroSettings.h"
#include "frontend/MainController.h"
#include "frontend/UserPresetHandler.h"
#include "modules/core/Chain.h"
#include "modules/synth/ModulatorSynthChain.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

namespace processor_cpp_helpers
{
// The ids from Type to ChildProcessors are also the names used in saved states, so a changed text
// would leave that part of existing states unread. Each is a function-local static, built once on
// first use and independent of static initialisation order.
const juce::Identifier& idType()
{
    static const juce::Identifier i("Type");
    return i;
}

const juce::Identifier& idId()
{
    static const juce::Identifier i("ID");
    return i;
}

const juce::Identifier& idBypassed()
{
    static const juce::Identifier i("Bypassed");
    return i;
}

const juce::Identifier& idProcessor()
{
    static const juce::Identifier i("Processor");
    return i;
}

const juce::Identifier& idEditorStates()
{
    static const juce::Identifier i("EditorStates");
    return i;
}

const juce::Identifier& idChildProcessors()
{
    static const juce::Identifier i("ChildProcessors");
    return i;
}

const juce::Identifier& idModulatorChain()
{
    static const juce::Identifier i("ModulatorChain");
    return i;
}

// Accepts non-empty text made of ASCII letters, digits and a few punctuation characters: "Sine_1"
// passes, "Sine 1" fails at the space.
bool isValidIdText(const juce::String& text)
{
    if (text.isEmpty())
        return false;

    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == ':' || c == '#' || c == '@' || c == '$' || c == '%';

        if (!ok)
            return false;
    }

    return true;
}

// Other text gives a null Identifier, so a module may carry a free-form id such as "My Synth"
// while its idAsIdentifier stays null.
juce::Identifier makeIdentifier(const juce::String& text)
{
    return isValidIdText(text) ? juce::Identifier(text) : juce::Identifier();
}

/** The root sound generator of the controller's tree, or null. */
Processor* getRootProcessor(MainController* mc)
{
    return mc != nullptr ? mc->getMainSynthChain() : nullptr;
}

/** Whether p is the controller's master chain. */
bool isRootProcessor(const Processor& p)
{
    auto* mc = p.getMainController();
    return mc != nullptr && mc->getMainSynthChain() != nullptr &&
           static_cast<const Processor*>(mc->getMainSynthChain()) == &p;
}
} // namespace processor_cpp_helpers

dispatch::DispatchType getDefaultAttributeNotification() noexcept
{
    return dispatch::DispatchType::sendNotificationAsync;
}

//==============================================================================
Processor::OldBroadcaster::OldBroadcaster(Processor& p) : SafeChangeBroadcaster(juce::String()), owner(p)
{
    if (auto* mc = p.getMainController())
        setUpdater(mc->getGlobalUIUpdater());
}

Processor::OldBroadcaster::~OldBroadcaster()
{
    setUpdater(nullptr);
}

//==============================================================================
Processor::DeleteListener::~DeleteListener()
{
    // Turns the weak references held in Processor::deleteListeners null, so a listener may be
    // deleted without being removed first; its dead entry is then skipped when the list is walked.
    masterReference.clear();
}

//==============================================================================
Processor::BypassListener::BypassListener(dispatch::RootObject& root)
    : bypassListener(root, *this,
                     [this](dispatch::library::Processor* source, bool state)
                     {
                         // The source hands out its owner as a more general type; an owner that is
                         // no Processor is ignored.
                         if (auto* p = dynamic_cast<Processor*>(source->getOwner()))
                             bypassStateChanged(p, state);
                     })
{
}

Processor::BypassListener::~BypassListener() = default;

//==============================================================================
Processor::AttributeListener::AttributeListener(Processor* p)
    : processor(p), attributeListener(p->getMainController()->getRootDispatcher(), *this,
                                      [this](dispatch::library::Processor* source, std::uint16_t index)
                                      {
                                          if (auto* owner = dynamic_cast<Processor*>(source->getOwner()))
                                              onAttributeUpdate(owner, index);
                                      })
{
}

Processor::AttributeListener::~AttributeListener()
{
    // The weak reference is null once the module is deleted, and then there is no source left to
    // detach from. Unlike OtherListener, this class does not attach itself on construction:
    // addAttributeListener() does that with the wanted indexes.
    if (auto* p = processor.get())
        p->getDispatcher().removeAttributeListener(attributeListener, dispatch::DispatchType::sendNotification);
}

//==============================================================================
Processor::OtherListener::OtherListener(Processor* p, std::uint8_t slotFilter)
    : processor(p), otherListener(
                        p->getMainController()->getRootDispatcher(), *this,
                        [this](dispatch::library::Processor* source)
                        {
                            if (auto* owner = dynamic_cast<Processor*>(source->getOwner()))
                                otherChange(owner);
                        },
                        slotFilter)
{
    auto& source = p->getDispatcher();
    const auto group = static_cast<std::uint8_t>(dispatch::library::Processor::OtherGroup);

    // A non-zero slotFilter attaches the listener to that single slot, 0 to the whole group that
    // sendChangeMessage() sends through.
    if (slotFilter != 0)
        otherListener.addListenerToSingleSlot(source, group, slotFilter, dispatch::DispatchType::sendNotificationAsync);
    else
        otherListener.addListenerToSlotGroup(source, group, dispatch::DispatchType::sendNotificationAsync);
}

Processor::OtherListener::~OtherListener()
{
    if (auto* p = processor.get())
        otherListener.removeFromSource(p->getDispatcher(), dispatch::DispatchType::sendNotification);
}

//==============================================================================
Processor::Processor(MainController* mc, const juce::String& newId, int numVoices)
    : ControlledObject(mc), dispatchName(newId),
      dispatcher(mc->getProcessorDispatchHandler(), this, dispatch::HashedCharPtr(dispatchName.toRawUTF8())),
      oldBroadcaster(*this), voiceCount(numVoices), id(newId),
      idAsIdentifier(processor_cpp_helpers::makeIdentifier(newId))
{
    // The names must be added before the setEditorState() calls below, which look them up by
    // position and silently do nothing for an index without a name. The position is the index
    // callers use, so further names belong at the end.
    editorStateIdentifiers.add("Folded");
    editorStateIdentifiers.add("BodyShown");
    editorStateIdentifiers.add("Visible");
    editorStateIdentifiers.add("Solo");

    setEditorState(BodyShown, true, dispatch::DispatchType::dontSendNotification);
    setEditorState(Visible, true, dispatch::DispatchType::dontSendNotification);
    setEditorState(Solo, false, dispatch::DispatchType::dontSendNotification);

    // made up front: weak references taken later on the audio thread (the
    // debug logger's) then neither allocate nor race with a first creation
    getWeakReferenceHolder();
}

Processor::~Processor()
{
    // The subclass parts are already destroyed at this point, so nothing in this destructor may
    // rely on a virtual method that a subclass implements.
    oldBroadcaster.cancelPendingChangeMessage();
    oldBroadcaster.removeAllChangeListeners();
    oldBroadcaster.setUpdater(nullptr);

    if (auto* mc = getMainController())
        mc->getMacroSettings().removeConnectionsOfProcessor(this);

    // From here on weak references to this module read as null. This comes last, so they still
    // resolve while the macro connections are being removed.
    masterReference.clear();
}

//==============================================================================
float Processor::getDefaultAttribute(int) const
{
    return 1.0f;
}

juce::Colour Processor::getColour() const
{
    return juce::Colour(static_cast<juce::uint8>(128), static_cast<juce::uint8>(128), static_cast<juce::uint8>(128),
                        static_cast<juce::uint8>(255));
}

juce::String Processor::getName() const
{
    return getType().toString();
}

void Processor::setBypassed(bool shouldBeBypassed, dispatch::DispatchType n)
{
    // An unchanged value returns early, so repeated calls neither notify listeners nor reset the
    // display values.
    if (bypassed.load() == shouldBeBypassed)
        return;

    bypassed.store(shouldBeBypassed);
    // Both switching on and switching off put the display values back to their defaults, so the
    // levels from before the change do not linger.
    setDisplayValues({});
    dispatcher.setBypassed(shouldBeBypassed, n);
}

void Processor::prepareToPlay(double newSampleRate, int samplesPerBlock)
{
    sampleRate = newSampleRate;
    blockSize = samplesPerBlock;
}

// The base class keeps no state per voice, so there is nothing to reset.
void Processor::resetVoiceState(bool, int) {}

juce::Identifier Processor::getParameterId(int index) const
{
    return juce::isPositiveAndBelow(index, parameterNames.size()) ? parameterNames.getReference(index)
                                                                  : juce::Identifier();
}

int Processor::getParameterIndex(const juce::Identifier& parameterId) const
{
    // Gives -1 for an unknown id, which getParameterId() and getParameterDescription() treat as
    // out of range.
    return parameterNames.indexOf(parameterId);
}

int Processor::getNumParameters() const
{
    return parameterNames.size();
}

int Processor::getNumAttributes() const
{
    // Script processors with a node network or a scripted interface report
    // their own counts once those module types exist.
    return getNumParameters();
}

juce::Path Processor::getIcon() const
{
    return {};
}

//==============================================================================
juce::ValueTree Processor::saveToValueTree() const
{
    // The node holds Type, ID and Bypassed as properties, then an EditorStates child and a
    // ChildProcessors child with one node for each non-null child module. loadFromValueTree()
    // finds these two by name, so their order carries no meaning; within ChildProcessors the order
    // is that of getChild().
    juce::ValueTree v(processor_cpp_helpers::idProcessor());

    v.setProperty(processor_cpp_helpers::idType(), getType().toString(), nullptr);
    v.setProperty(processor_cpp_helpers::idId(), getId(), nullptr);
    v.setProperty(processor_cpp_helpers::idBypassed(), isBypassed(), nullptr);

    juce::XmlElement editorStates(processor_cpp_helpers::idEditorStates().toString());
    editorStateValues.copyToXmlAttributes(editorStates);
    v.addChild(juce::ValueTree::fromXml(editorStates), -1, nullptr);

    juce::ValueTree children(processor_cpp_helpers::idChildProcessors());

    for (int i = 0; i < getNumChildren(); ++i)
        if (auto* c = getChild(i))
            children.addChild(c->saveToValueTree(), -1, nullptr);

    v.addChild(children, -1, nullptr);

    return v;
}

void Processor::loadFromValueTree(const juce::ValueTree& v)
{
    // an invalid tree would wipe the children of a chain
    if (!v.isValid())
        return;

    // A tree without the property loads as not bypassed.
    setBypassed(static_cast<bool>(v.getProperty(processor_cpp_helpers::idBypassed(), false)),
                dispatch::DispatchType::dontSendNotification);

    // a tree without editor states leaves the current ones alone
    const auto states = v.getChildWithName(processor_cpp_helpers::idEditorStates());

    if (states.isValid())
        if (auto xml = states.createXml())
            restoreEditorStates(xml.get());

    const auto childTrees = v.getChildWithName(processor_cpp_helpers::idChildProcessors());

    // A chain rebuilds its children from the trees first, because the loop below only restores
    // modules that already exist. When the rebuild fails, the loading of the children is skipped.
    if (auto* chain = dynamic_cast<Chain*>(this))
    {
        if (!chain->rebuildChildren(childTrees))
            return;
    }

    for (int i = 0; i < getNumChildren(); ++i)
    {
        auto* k = getChild(i);

        if (k == nullptr)
            continue;

        // The match is by ID and not by position, so reordered trees still find their modules.
        // With duplicates the first tree wins: two children both called "LFO" would both load the
        // first "LFO" tree. A child without a matching tree keeps its state.
        for (const auto& c : childTrees)
        {
            if (c.hasProperty(processor_cpp_helpers::idId()) &&
                c.getProperty(processor_cpp_helpers::idId()).toString() == k->getId())
            {
                k->loadFromValueTree(c);
                break;
            }
        }
    }
}

//==============================================================================
void Processor::setId(const juce::String& newId)
{
    id = newId;
    idAsIdentifier = processor_cpp_helpers::makeIdentifier(newId);

    // the source keeps pointing at the old text until it is renamed
    const auto previousName = dispatchName;
    // previousName shares the old text by reference count, so this assignment does not free it.
    // The dispatcher gets a raw pointer into dispatchName, which therefore must not change without
    // another setName().
    dispatchName = newId;
    dispatcher.setName(dispatch::HashedCharPtr(dispatchName.toRawUTF8()));
}

juce::Path Processor::getSymbol() const
{
    // A path set by setSymbol() wins over getIcon(); setting an empty path brings the icon back.
    return symbol.isEmpty() ? getIcon() : symbol;
}

void Processor::setSymbol(const juce::Path& newSymbol)
{
    symbol = newSymbol;
}

//==============================================================================
void Processor::setAttribute(int index, float value, dispatch::DispatchType n)
{
    // The value is applied before it is announced, so a listener called from the dispatcher comes
    // after the change and not before it.
    applyAttribute(index, value, n);

    // Attribute indexes are 16 bit in the dispatcher: without the check, 65536 would be cut to 0
    // and announce the wrong attribute. An index outside the range is still passed to
    // applyAttribute(), just not announced.
    if (juce::isPositiveAndBelow(index, 65536))
        dispatcher.setAttribute(static_cast<std::uint16_t>(index), value, n);
}

juce::String Processor::getParameterDescription(int index) const
{
    // Descriptions are used only when there are as many as names. With a differing count the two
    // lists could be shifted against each other, so "-" is returned for each index.
    if (parameterDescriptions.size() == parameterNames.size() && juce::isPositiveAndBelow(index, parameterNames.size()))
        return parameterDescriptions[index];

    return "-";
}

void Processor::updateParameterSlots()
{
    // Has to run again after parameterNames changes, since the slot count is taken from its size.
    // The limit keeps the cast from wrapping: 65536 names would otherwise give 0 slots.
    dispatcher.setNumAttributes(static_cast<std::uint16_t>(juce::jlimit(0, 65535, parameterNames.size())));
}

//==============================================================================
Processor::DisplayValues Processor::getDisplayValues() const noexcept
{
    // Each value is atomic on its own, with no order between them. That is enough for a display,
    // but the four need not stem from the same setDisplayValues() call.
    DisplayValues v;
    v.inL = displayInL.load(std::memory_order_relaxed);
    v.outL = displayOutL.load(std::memory_order_relaxed);
    v.inR = displayInR.load(std::memory_order_relaxed);
    v.outR = displayOutR.load(std::memory_order_relaxed);
    return v;
}

void Processor::setDisplayValues(const DisplayValues& v) noexcept
{
    displayInL.store(v.inL, std::memory_order_relaxed);
    displayOutL.store(v.outL, std::memory_order_relaxed);
    displayInR.store(v.inR, std::memory_order_relaxed);
    displayOutR.store(v.outR, std::memory_order_relaxed);
}

void Processor::addBypassListener(BypassListener* l, dispatch::DispatchType n)
{
    if (l != nullptr)
        dispatcher.addBypassListener(l->bypassListener, n);
}

void Processor::removeBypassListener(BypassListener* l)
{
    if (l != nullptr)
        dispatcher.removeBypassListener(l->bypassListener);
}

void Processor::addAttributeListener(AttributeListener* l, const std::uint16_t* attributeIndexes, int count,
                                     dispatch::DispatchType n)
{
    // attributeIndexes must point at count values.
    if (l != nullptr && attributeIndexes != nullptr)
        dispatcher.addAttributeListener(l->attributeListener, attributeIndexes, count, n);
}

void Processor::removeAttributeListener(AttributeListener* l)
{
    if (l != nullptr)
        dispatcher.removeAttributeListener(l->attributeListener, dispatch::DispatchType::sendNotification);
}

//==============================================================================
void Processor::sendChangeMessage(int type, dispatch::DispatchType n)
{
    if (type < 0 || type > 5)
        return;

    // the group has five slots, so type 5 is dropped there
    if (auto* g = dispatcher.getSlotGroup(dispatch::library::Processor::OtherGroup))
        g->sendChangeMessage(static_cast<std::uint8_t>(type), n);
}

//==============================================================================
void Processor::setEditorState(int index, bool value, dispatch::DispatchType)
{
    // The notification type is ignored: editor states are stored but not announced. An index
    // without a name changes nothing.
    const auto state = getEditorStateId(index);

    if (state.isValid())
        editorStateValues.set(state, value);
}

void Processor::setEditorState(const juce::Identifier& state, const juce::var& value)
{
    if (state.isValid())
        editorStateValues.set(state, value);
}

bool Processor::getEditorState(int index) const
{
    const auto state = getEditorStateId(index);

    if (!state.isValid())
        return false;

    // A state that was never set is a void var and reads as false, so toggleEditorState() turns it
    // on at the first call.
    return static_cast<bool>(editorStateValues[state]);
}

juce::var Processor::getEditorState(const juce::Identifier& state) const
{
    return state.isValid() ? editorStateValues[state] : juce::var();
}

void Processor::toggleEditorState(int index)
{
    setEditorState(index, !getEditorState(index), dispatch::DispatchType::sendNotification);
}

juce::Identifier Processor::getEditorStateId(int index) const
{
    return juce::isPositiveAndBelow(index, editorStateIdentifiers.size()) ? editorStateIdentifiers.getReference(index)
                                                                          : juce::Identifier();
}

std::unique_ptr<juce::XmlElement> Processor::exportEditorStates() const
{
    // The tag differs from the EditorStates node in saveToValueTree(), but restoreEditorStates()
    // reads only the attributes and so takes either.
    auto e = std::make_unique<juce::XmlElement>("EditorState");
    editorStateValues.copyToXmlAttributes(*e);
    return e;
}

void Processor::restoreEditorStates(const juce::XmlElement* e)
{
    // setFromXmlAttributes() clears the set first, so states absent from the element are dropped
    // and read as false, even those the constructor had set to true. Values come back as text,
    // where "1" converts to true.
    if (e != nullptr)
        editorStateValues.setFromXmlAttributes(*e);
}

//==============================================================================
void Processor::setParentProcessor(Processor* p)
{
    parentProcessor = p;

    // Each child gets this module as its parent and passes the call on, so one call on the top of
    // a subtree sets the links at all depths below it.
    for (int i = 0; i < getNumChildren(); ++i)
        if (auto* c = getChild(i))
            c->setParentProcessor(this);
}

Processor* Processor::getParentProcessor(bool ownerSynth)
{
    if (!ownerSynth)
        return parentProcessor.get();

    // The walk starts at the parent, so a synth does not find itself. From a modulator in a chain
    // of a synth it passes the chain and returns the synth.
    for (auto* p = parentProcessor.get(); p != nullptr; p = p->parentProcessor.get())
        if (dynamic_cast<ModulatorSynth*>(p) != nullptr)
            return p;

    return nullptr;
}

const Processor* Processor::getParentProcessor(bool ownerSynth) const
{
    // The cast only lets both versions share one body; the non-const one modifies nothing.
    return const_cast<Processor*>(this)->getParentProcessor(ownerSynth);
}

// Looks for the parent even when the parent links are not set. The links are tried first; failing
// that, the tree is listed depth first from the root, parents before their children, and searched
// for this module. The result is null for the master chain, when the lock is refused, and when the
// search has no match.
Processor* Processor::findParentProcessor(bool ownerSynth)
{
    if (processor_cpp_helpers::isRootProcessor(*this))
        return nullptr;

    auto* root = processor_cpp_helpers::getRootProcessor(getMainController());

    if (auto* p = getParentProcessor(ownerSynth))
        return p;

    if (root == nullptr)
        return nullptr;

    // Weak references, because the list is still used after the lock that protects its filling is
    // released: a module deleted in between reads as null in the searches below.
    juce::Array<juce::WeakReference<Processor>> all;

    {
        LockHelpers::SafeLock sl(getMainController(), LockHelpers::Type::IteratorLock);

        if (sl.isRefused())
            return nullptr;

        // A std::function, since the lambda needs a name to call itself.
        std::function<void(Processor*)> collect = [&](Processor* p)
        {
            all.add(p);

            for (int i = 0; i < p->getNumChildren(); ++i)
                if (auto* c = p->getChild(i))
                    collect(c);
        };

        collect(root);
    }

    if (!ownerSynth)
    {
        for (auto& w : all)
        {
            auto* p = w.get();

            if (p == nullptr)
                continue;

            for (int i = 0; i < p->getNumChildren(); ++i)
                if (p->getChild(i) == this)
                    return p;
        }

        return nullptr;
    }

    if (dynamic_cast<ModulatorSynth*>(this) == nullptr)
    {
        Processor* lastSynth = nullptr;

        for (auto& w : all)
        {
            auto* p = w.get();

            if (p == this)
                return lastSynth;

            if (dynamic_cast<ModulatorSynth*>(p) != nullptr)
                lastSynth = p;
        }

        return nullptr;
    }

    // A synth is looked up in the handlers of the chains, so the result is the chain that lists
    // it.
    for (auto& w : all)
    {
        auto* c = dynamic_cast<Chain*>(w.get());

        if (c == nullptr || c->getHandler() == nullptr)
            continue;

        auto* h = c->getHandler();

        for (int i = 0; i < h->getNumProcessors(); ++i)
            if (h->getProcessor(i) == this)
                return w.get();
    }

    return nullptr;
}

void Processor::setLive(bool shouldBeLive)
{
    live.store(shouldBeLive);

    // The children pass the call on themselves, so the flag reaches the whole subtree.
    for (int i = 0; i < getNumChildren(); ++i)
        if (auto* c = getChild(i))
            c->setLive(shouldBeLive);
}

void Processor::setPendingDelete()
{
    // From here on SafeFunctionCall::call() no longer runs functions on this module, nor on the
    // ones below it once the loop has marked them.
    pendingDelete.store(true);

    for (int i = 0; i < getNumChildren(); ++i)
        if (auto* c = getChild(i))
            c->setPendingDelete();
}

bool Processor::isOnAir(bool checkLive) const
{
    if (checkLive && !isLive())
        return false;

    // The master chain counts as on air without a parent, so it is tested separately; other
    // modules need a parent link.
    return processor_cpp_helpers::isRootProcessor(*this) || parentProcessor.get() != nullptr;
}

void Processor::setConstrainerForFixedChains(FactoryType::Constrainer* c)
{
    for (int i = 0; i < getNumFixedChains(); ++i)
    {
        // Relies on the fixed chains being the first getNumFixedChains() children. Those that are
        // not modulator chains are skipped.
        auto* child = getChild(i);

        if (child == nullptr || child->getType() != processor_cpp_helpers::idModulatorChain())
            continue;

        auto* chain = dynamic_cast<Chain*>(child);

        if (chain == nullptr)
            continue;

        // Passed as not owned, because the same constrainer goes to several factories and each
        // owner would delete it. The caller has to keep c alive for as long as the factories use
        // it.
        if (auto* f = chain->getFactoryType())
            f->setConstrainer(c, false);

        // Modulators can have fixed chains of their own, so the rule is passed down to them as
        // well.
        if (auto* h = chain->getHandler())
            for (int j = 0; j < h->getNumProcessors(); ++j)
                if (auto* m = h->getProcessor(j))
                    m->setConstrainerForFixedChains(c);
    }
}

//==============================================================================
void Processor::addDeleteListener(DeleteListener* l)
{
    if (l == nullptr)
        return;

    const juce::ScopedLock sl(deleteListenerLock);

    // Adding a listener twice keeps one entry, so it is called once per event.
    for (const auto& w : deleteListeners)
        if (w.get() == l)
            return;

    deleteListeners.emplace_back(l);
}

void Processor::removeDeleteListener(DeleteListener* l)
{
    const juce::ScopedLock sl(deleteListenerLock);

    // Walks from the end because erase() shifts the later entries: counting up, the entry after an
    // erased one would be skipped.
    for (int i = static_cast<int>(deleteListeners.size()) - 1; i >= 0; --i)
        if (deleteListeners[static_cast<size_t>(i)].get() == l)
            deleteListeners.erase(deleteListeners.begin() + i);

    // Gives memory back when less than half of it is in use, keeping room for at least 8 entries.
    // At capacity 32 with 15 entries left, 30 < 32 holds and the list moves to a vector with room
    // for 15; with 16 entries it stays as it is.
    if (deleteListeners.size() * 2 < deleteListeners.capacity())
    {
        std::vector<juce::WeakReference<DeleteListener>> shrunk;
        shrunk.reserve(juce::jmax<size_t>(8, deleteListeners.size()));
        shrunk.insert(shrunk.end(), deleteListeners.begin(), deleteListeners.end());
        deleteListeners.swap(shrunk);
    }
}

void Processor::notifyDeleteListeners()
{
    // The callbacks run on a copy and without the lock, so they may add or remove listeners. One
    // that an earlier callback deleted reads as null and is skipped. The listener added last is
    // told first.
    std::vector<juce::WeakReference<DeleteListener>> copy;

    {
        const juce::ScopedLock sl(deleteListenerLock);
        copy = deleteListeners;
    }

    for (auto it = copy.rbegin(); it != copy.rend(); ++it)
        if (auto* l = it->get())
            l->onProcessorDeleted(this);
}

// Merges requests: when this module or one above it already waits for a rebuild, true is returned
// and nothing new is queued. Otherwise the flag is set and a job goes to the message thread, which
// refreshes the highest waiting module instead of this one if there is one above by then.
bool Processor::requestEditorRebuild(bool forced)
{
    for (auto* p = this; p != nullptr; p = p->parentProcessor.get())
        if (p->pendingRebuild.load())
            return true;

    pendingRebuild.store(true);

    auto job = [forced](Dispatchable* d)
    {
        auto* self = dynamic_cast<Processor*>(d);

        if (self == nullptr)
            return Dispatchable::Status::OK;

        auto hasPendingFrom = [](Processor* p)
        {
            for (; p != nullptr; p = p->parentProcessor.get())
                if (p->pendingRebuild.load())
                    return true;

            return false;
        };

        // Climbs as long as something further up still waits, even across parents that do not.
        // With R above C above S, and R and S waiting, the job of S climbs past C to R and calls
        // the listeners of R.
        auto* target = self;

        while (auto* parent = target->parentProcessor.get())
        {
            if (!hasPendingFrom(parent))
                break;

            target = parent;
        }

        std::vector<juce::WeakReference<DeleteListener>> listeners;

        {
            const juce::ScopedLock sl(target->deleteListenerLock);
            listeners = target->deleteListeners;
        }

        for (auto& w : listeners)
            if (auto* l = w.get())
                l->refreshChildEditors(forced);

        // Cleared only after the listeners ran, so a request for this module made during the
        // refresh is merged and queues no further job. The walk then clears waiting parents until
        // the first one that does not wait: with R above C above S and only R and S waiting, it
        // stops at C and R keeps its flag for its own job.
        if (self->pendingRebuild.exchange(false))
        {
            for (auto* p = self->parentProcessor.get(); p != nullptr; p = p->parentProcessor.get())
                if (!p->pendingRebuild.exchange(false))
                    break;
        }

        return Dispatchable::Status::OK;
    };

    return getMainController()->getLockFreeDispatcher().callOnMessageThreadOutsideSuspension(this, job);
}

juce::WeakReference<Processor>::SharedRef Processor::getWeakReferenceHolder()
{
    // The shared holder is created on the first call, which the constructor makes; later calls
    // return the same one.
    return masterReference.getSharedPointer(this);
}

//==============================================================================
SafeFunctionCall::SafeFunctionCall(Processor* p, const Function& f) : function(f), processor(p) {}

// Runs the function only while the module exists and is not marked for deletion. Otherwise the
// status tells the cases apart: noModule for a marked module or a call made with a null one,
// moduleGone when the module was deleted after this object was made.
SafeFunctionCall::Status SafeFunctionCall::call() const
{
    if (auto* p = processor.get())
    {
        if (!p->isPendingDelete())
            return function(p);

        return noModule;
    }

    return processor.wasObjectDeleted() ? moduleGone : noModule;
}

//==============================================================================
juce::String base64FromValueTree(const juce::ValueTree& v)
{
    juce::MemoryOutputStream raw(256);
    v.writeToStream(raw);

    juce::MemoryOutputStream compressed;

    {
        // flush() and the end of the scope finish the compressed stream before it is read below;
        // otherwise its last bytes could be absent from the text. Level 9 is the strongest
        // compression.
        juce::GZIPCompressorOutputStream zipper(compressed, 9);
        zipper.write(raw.getData(), raw.getDataSize());
        zipper.flush();
    }

    // This is JUCE's own text form, which starts with the byte count and a dot. It is not standard
    // Base64, so a general decoder cannot read it.
    return compressed.getMemoryBlock().toBase64Encoding();
}

juce::ValueTree valueTreeFromBase64(const juce::String& text)
{
    // A state text is outside data: a broken count must not allocate, and a
    // small text must not inflate without bound.
    constexpr juce::int64 maxTreeSize = 1 << 30;
    juce::MemoryBlock compressed;

    if (!MemoryBlockText::decode(text, compressed) || compressed.getSize() == 0)
        return {};

    // Reads the block in place without a copy, so compressed has to outlive both streams.
    juce::MemoryInputStream source(compressed, false);
    juce::GZIPDecompressorInputStream unzipper(source);

    juce::MemoryOutputStream raw;

    // Asking for one byte beyond the limit tells a tree of exactly 1073741824 bytes, which passes,
    // from a longer one, which is refused.
    if (raw.writeFromInputStream(unzipper, maxTreeSize + 1) > maxTreeSize || raw.getDataSize() == 0)
        return {};

    return valuetree::BinaryTreeReader::read(raw.getData(), raw.getDataSize());
}

juce::String getStateAsBase64(Processor* p, bool copyToClipboard, bool contentOnly)
{
    if (p == nullptr)
        return {};

    using Content = MainController::UserPresetHandler::FrontInterfaceContent;

    juce::String text;

    if (contentOnly)
    {
        // only modules with a scripted interface have a content state
        auto* content = dynamic_cast<Content*>(p);

        if (content == nullptr)
            return {};

        text = base64FromValueTree(content->exportContentAsValueTree());
    }
    else
        text = base64FromValueTree(p->saveToValueTree());

    // Only the clipboard text is put in quotes, so it can be pasted as a string literal; the
    // returned text has none.
    if (copyToClipboard)
        juce::SystemClipboard::copyTextToClipboard("\"" + text + "\"");

    return text;
}

// True means that the text held a valid tree and that it was handed over. It does not say that
// each child found its state, since loadFromValueTree() returns nothing.
bool restoreStateFromBase64(Processor* p, const juce::String& text, bool contentOnly)
{
    if (p == nullptr)
        return false;

    const auto v = valueTreeFromBase64(text);

    if (!v.isValid())
        return false;

    if (contentOnly)
    {
        auto* content = dynamic_cast<MainController::UserPresetHandler::FrontInterfaceContent*>(p);

        if (content == nullptr)
            return false;

        content->restoreAllControlsFromPreset(v);
        return true;
    }

    const auto treeId = v.getProperty(processor_cpp_helpers::idId()).toString();

    if (treeId.isEmpty())
    {
        p->loadFromValueTree(v);
        return true;
    }

    // The module carries the ID of the tree while it loads and then gets its own back, so a state
    // taken from another module does not rename this one. An early return between the two setId()
    // calls would leave it with the foreign ID.
    const auto ownId = p->getId();
    p->setId(treeId);
    p->loadFromValueTree(v);
    p->setId(ownId);
    return true;
}

} // namespace runa
