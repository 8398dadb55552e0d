/*
 * Connects a broadcaster to changes in the audio engine, so that engine callbacks become
 * broadcaster messages. An attach method first resolves ids, parameters and indexes, and returns
 * with the broadcaster unchanged when they cannot be used. It then builds one source, which for
 * module events holds a listener per module or data object, and hands it to addSource. From there
 * an event runs from the engine's callback through a filter to sendMessageInternal on the
 * broadcaster, which is held by weak reference and checked before each send. Registration is
 * undone in the destructors, so deleting a source ends its callbacks. The getInitialArgs methods
 * return sets in the message's argument order, read from current state, or nothing where a source
 * has no value to offer.
 */
#include "scripting/api/ScriptBroadcaster.h"

#include "core/data/ComplexDataUIBase.h"
#include "frontend/MainController.h"
#include "modules/doc/ProcessorHelpers.h"
#include "modules/effects/CurveEq.h"
#include "modules/modulators/Modulation.h"
#include "modules/routing/RoutableProcessor.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/sampler/ModulatorSamplerSound.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/api/ScriptBroadcasterHelpers.h"
#include "scripting/api/ScriptRoutingMatrix.h"
#include "scripting/api/ScriptingSamplerSound.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "ui/widgets/MapItemWithScriptComponentConnection.h"
#include "ui/widgets/ModuleConnectionViewer.h"
#include "ui/widgets/SimpleVarBody.h"
#include "weavenet/hosting/ExternalDataHolder.h"

// The sources that follow modules and the audio engine: parameters, data
// objects, routing, sample maps, equalisers, offline rendering and the
// processing specs.

namespace runa
{

using namespace script_broadcaster_cpp;

namespace script_broadcaster_cpp
{
/** The editor of {"processorId", "index", "type"}'s data object, 200 by 100;
    null unless the module holds such data. */
ComponentWithPreferredSize* createComplexDataBody(MainController* mc, const juce::var& v)
{
    // A null controller gives a null root, so both cases leave through the check below.
    auto* root = mc != nullptr ? mc->getMainSynthChain() : nullptr;

    if (root == nullptr || !v.isObject())
        return nullptr;

    // The cast of a null module is null, so an unknown id and a module that holds no data objects
    // take the same exit.
    auto* holder = dynamic_cast<kolt::ExternalDataHolder*>(
        ProcessorHelpers::findProcessorById(root, v.getProperty("processorId", {}).toString()));

    if (holder == nullptr)
        return nullptr;

    // The type may carry an event after a dot, as in the text attachToComplexData accepts:
    // "Type.Event" is cut to "Type", and a text without a dot stays whole.
    const auto typeName = v.getProperty("type", {}).toString().upToFirstOccurrenceOf(".", false, false);

    // Tested before the Identifier is built, because JUCE does not allow an empty Identifier.
    if (typeName.isEmpty())
        return nullptr;

    const auto type = kolt::ExternalData::getDataTypeForId(juce::Identifier(typeName), false);

    if (!kolt::ExternalData::isRealDataType(type))
        return nullptr;

    // A missing index becomes -1, which the range check below rejects along with anything at or
    // past the object count.
    const int index = VarKind::toInt(v.getProperty("index", -1));

    if (!juce::isPositiveAndBelow(index, holder->getNumDataObjects(type)))
        return nullptr;

    auto* data = holder->getComplexBaseType(type, index);

    if (data == nullptr)
        return nullptr;

    // The editor is owned from the start, so it is deleted if it turns out not to be a Component.
    std::unique_ptr<ComplexDataUIBase::EditorBase> editor(kolt::ExternalData::createEditor(data));
    auto* c = dynamic_cast<juce::Component*>(editor.get());

    if (c == nullptr)
        return nullptr;

    // The pointer c refers to the same object as editor, so ownership is given up here before the
    // wrapper takes it; otherwise the editor would be deleted twice.
    editor.release();
    return new PrefferedSizeWrapper(std::unique_ptr<juce::Component>(c), 200, 100);
}
} // namespace script_broadcaster_cpp

/** Sends (module id, parameter, value) on attribute changes of the watched
    modules; "Bypassed" and "Enabled" follow the bypass state. */
struct Broadcaster::ModuleParameterListener : public ListenerBase
{
    // Watches one module. Attributes, bypass state and intensity are registered separately, but
    // all of them end in send, which builds the message.
    struct ProcessorListener : public Processor::AttributeListener, public Processor::BypassListener
    {
        // An invalid special means that only ordinary parameters are watched; specialName is then
        // empty.
        ProcessorListener(Broadcaster* b, Processor* p, const juce::Array<int>& indexes, bool sendIndex,
                          const juce::Identifier& special)
            : Processor::AttributeListener(p), Processor::BypassListener(p->getMainController()->getRootDispatcher()),
              parent(b), module(p), specialName(special.toString())
        {
            // The three arrays are filled together and share positions: entry n of each belongs to
            // the same parameter. onAttributeUpdate depends on this.
            for (const int i : indexes)
            {
                watched.add(static_cast<std::uint16_t>(i));
                // The script gets back either the number or the parameter's id. The choice holds
                // for the whole list, not for each entry.
                names.add(sendIndex ? juce::var(i) : juce::var(p->getParameterId(i).toString()));
                // Seeding with the current value means that a first callback without a real change
                // is dropped.
                lastValues.add(p->getAttribute(i));
            }

            // Registered only after the arrays are filled, since the callback looks its index up
            // in them. With nothing but a special name there is nothing to register.
            if (!watched.isEmpty())
                p->addAttributeListener(this, watched.getRawDataPointer(), watched.size(),
                                        dispatch::DispatchType::sendNotificationAsyncHiPriority);

            if (specialName == "Intensity")
            {
                // Only the first module of the list was tested for being a modulator, so a later
                // one may fail this cast; it then gets no intensity listener.
                if (auto* mod = dynamic_cast<Modulation*>(p))
                    mod->getIntensityBroadcaster().addListener(
                        *this, [](ProcessorListener& l, float v) { l.send(l.specialName, v); }, false);
            }
            else if (special.isValid())
                p->addBypassListener(this, dispatch::DispatchType::sendNotificationAsyncHiPriority);
        }

        ~ProcessorListener() override
        {
            // The weak reference is null once the module is gone, and then there is nothing left
            // to unregister from.
            if (auto* p = module.get())
            {
                p->removeAttributeListener(this);
                p->removeBypassListener(this);

                if (auto* mod = dynamic_cast<Modulation*>(p))
                    mod->getIntensityBroadcaster().removeListener(this);
            }
        }

        // Forwards an attribute only when its value differs from the last one sent or seeded. The
        // value is read from the module at callback time, so several quick changes can collapse
        // into one message.
        void onAttributeUpdate(Processor* p, std::uint16_t index) override
        {
            const int pos = watched.indexOf(index);
            const float v = p->getAttribute(index);
            // An index outside the watched list has no stored value: it is compared with 0 and, if
            // different, sent with an undefined name.
            const float last = pos == -1 ? 0.0f : lastValues[pos];

            if (v == last)
                return;

            // Stored before sending, so that a repeated callback with the same value stops at the
            // comparison above.
            if (pos != -1)
                lastValues.set(pos, v);

            send(pos == -1 ? juce::var::undefined() : names[pos], v);
        }

        void bypassStateChanged(Processor*, bool bypassed) override
        {
            // One comparison serves both names. For a bypassed module, "Bypassed" gives true ==
            // true and sends 1, while "Enabled" gives false == true and sends 0; for an active
            // module the two results swap.
            const bool matches = (specialName == "Bypassed") == bypassed;
            send(specialName, matches ? 1 : 0);
        }

        // Returns one (id, name, value) set per watched item, the special one first and then the
        // parameters in list order. Values are read live rather than from lastValues, and a
        // deleted module gives an empty list.
        juce::Array<juce::var> getInitialArgs() const
        {
            juce::Array<juce::var> sets;
            auto* p = module.get();

            if (p == nullptr)
                return sets;

            // Intensity comes from the Modulation interface and not from the bypass state, so it
            // needs its own branch here as in the constructor.
            if (specialName == "Intensity")
            {
                if (auto* mod = dynamic_cast<Modulation*>(p))
                    sets.add(juce::Array<juce::var>{p->getId(), specialName, mod->getIntensity()});
            }
            else if (specialName.isNotEmpty())
                sets.add(juce::Array<juce::var>{p->getId(), specialName,
                                                (specialName == "Bypassed") == p->isBypassed() ? 1 : 0});

            for (int i = 0; i < watched.size(); ++i)
                sets.add(juce::Array<juce::var>{p->getId(), names[i], p->getAttribute(watched[i])});

            return sets;
        }

        void send(const juce::var& name, const juce::var& value)
        {
            auto* b = parent.get();
            auto* p = module.get();

            // Either side can be deleted while the other lives on, so both are checked for each
            // message.
            if (b == nullptr || p == nullptr)
                return;

            // A juce::String thrown while sending ends here and does not travel back into the
            // module's notification code.
            try
            {
                // The cast gives the receiver a double in each case, so the 1 or 0 of a bypass
                // change has the same type as a parameter value.
                b->sendMessageInternal(juce::Array<juce::var>{p->getId(), name, static_cast<double>(value)}, false);
            }
            catch (const juce::String&)
            {
            }
        }

        juce::WeakReference<Broadcaster> parent;
        juce::WeakReference<Processor> module;
        juce::Array<std::uint16_t> watched;
        juce::Array<juce::var> names;
        juce::Array<float> lastValues;
        juce::String specialName;

        JUCE_DECLARE_WEAK_REFERENCEABLE(ProcessorListener)
    };

    ModuleParameterListener(MainController* c, const juce::var& m) : ListenerBase(m), mc(c) {}

    juce::Identifier getItemId() const override { return "ModuleParameter"; }
    void registerSpecialBodyItems(ComponentWithPreferredSize::BodyFactory& f) override
    {
        // The pointer is copied into the lambda instead of capturing this, so the creator does not
        // depend on the lifetime of this source.
        f.registerCreator([mc = mc](juce::Component*, const juce::var& v) -> ComponentWithPreferredSize*
                          { return ModuleConnectionViewer::create(mc, v); });
    }

    juce::Array<juce::var> getElementsAsArray() const override
    {
        juce::Array<juce::var> list;

        // Deleted modules are left out, so the list can be shorter than listeners.
        for (auto* l : listeners)
            if (auto* p = l->module.get())
                list.add(p->getId());

        return list;
    }

    juce::Array<juce::var> getInitialArgs() const override
    {
        juce::Array<juce::var> sets;

        // The sets are joined module by module: two modules with two parameters each give four
        // sets.
        for (auto* l : listeners)
            sets.addArray(l->getInitialArgs());

        return sets;
    }

    MainController* mc;
    // Owns the listeners; clearing it runs their destructors and so unregisters them from the
    // modules.
    juce::OwnedArray<ProcessorListener> listeners;
};

/** Sends (module id, index, value) for events of modules' data objects: the
    display value of a display source, the base64 text for any other event. */
struct Broadcaster::ComplexDataListener : public ListenerBase
{
    // Follows one data object for one kind of event, either display values or everything else.
    struct Item : public ComplexDataUIUpdaterBase::EventListener
    {
        Item(Broadcaster* b, ComplexDataUIBase* d, const juce::String& id, int i, bool display)
            : data(d), moduleId(id), index(i), isDisplay(display), parent(b)
        {
            // The pointer is used unchecked here, so the caller must pass an existing object;
            // attachToComplexData creates an item only for a non-null one.
            data->getUpdater().addEventListener(this);
        }

        ~Item() override
        {
            if (data != nullptr)
                data->getUpdater().removeEventListener(this);
        }

        juce::var getValue() const
        {
            // A display source answers with the position last shown; any other source serialises
            // the whole data object.
            if (isDisplay)
                return data->getUpdater().getLastDisplayValue();

            return data->toBase64String();
        }

        void onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var newValue) override
        {
            const bool displayEvent = t == ComplexDataUIUpdaterBase::EventType::DisplayValue;

            // Both kinds of event arrive at the same updater, so each item drops the kind it was
            // not made for.
            if (displayEvent != isDisplay)
                return;

            if (auto* b = parent.get())
            {
                try
                {
                    // A display event carries its value with it. For other events newValue is
                    // ignored and the complete content is serialised again.
                    b->sendMessageInternal(juce::Array<juce::var>{moduleId, index, isDisplay ? newValue : getValue()},
                                           false);
                }
                catch (const juce::String&)
                {
                }
            }
        }

        // This strong reference keeps the data object alive as long as the item, which is why
        // getValue can use it without a check and the destructor can still reach its updater.
        juce::ReferenceCountedObjectPtr<ComplexDataUIBase> data;
        juce::String moduleId;
        int index;
        bool isDisplay;
        juce::WeakReference<Broadcaster> parent;
    };

    // The full "Type.Event" text becomes the item id, so sources for different events of one type
    // have different ids.
    ComplexDataListener(MainController* c, const juce::String& typeAndEvent, const juce::var& m)
        : ListenerBase(m), kind(typeAndEvent), mc(c)
    {
    }

    juce::Identifier getItemId() const override { return kind; }
    void registerSpecialBodyItems(ComponentWithPreferredSize::BodyFactory& f) override
    {
        // As with the module parameters, only the controller pointer is captured and not this
        // source.
        f.registerCreator([mc = mc](juce::Component*, const juce::var& v) { return createComplexDataBody(mc, v); });
    }

    juce::Array<juce::var> getElementsAsArray() const override
    {
        juce::Array<juce::var> list;

        for (auto* i : items)
            list.add(i->moduleId + "[" + juce::String(i->index) + "]");

        return list;
    }

    juce::Array<juce::var> getInitialArgs() const override
    {
        juce::Array<juce::var> sets;

        for (auto* i : items)
            sets.add(juce::Array<juce::var>{i->moduleId, i->index, i->getValue()});

        return sets;
    }

    juce::Identifier kind;
    MainController* mc;
    juce::OwnedArray<Item> items;
};

/** Sends (module id, routing matrix) when a module's routing changes. */
struct Broadcaster::RoutingMatrixListener : public ListenerBase
{
    struct MatrixListener : public SafeChangeListener
    {
        // A module without routing gets neither a matrix object nor a registration. Its
        // matrixObject stays void, though the listener still appears in the element list and the
        // initial values.
        MatrixListener(Broadcaster* b, Processor* p) : parent(b), module(p), moduleId(p->getId())
        {
            if (auto* rp = dynamic_cast<RoutableProcessor*>(p))
            {
                // Created once and sent again with each change, so receivers get the same script
                // object every time.
                matrixObject = juce::var(new ScriptingObjects::ScriptRoutingMatrix(b->getScriptProcessor(), p));
                rp->getMatrix().addChangeListener(this);
            }
        }

        ~MatrixListener() override
        {
            matrixObject = juce::var();

            // A deleted module gives a null pointer here, the cast stays null and the removal is
            // skipped.
            if (auto* rp = dynamic_cast<RoutableProcessor*>(module.get()))
                rp->getMatrix().removeChangeListener(this);
        }

        void changeListenerCallback(SafeChangeBroadcaster*) override
        {
            if (auto* b = parent.get())
                b->sendMessageInternal(juce::Array<juce::var>{moduleId, matrixObject}, false);
        }

        juce::WeakReference<Broadcaster> parent;
        juce::WeakReference<Processor> module;
        // Copied at construction, so the id can still be reported after the module is gone.
        juce::var moduleId;
        juce::var matrixObject;
    };

    explicit RoutingMatrixListener(const juce::var& m) : ListenerBase(m) {}

    juce::Identifier getItemId() const override { return "RoutingMatrix"; }

    juce::Array<juce::var> getElementsAsArray() const override
    {
        juce::Array<juce::var> ids;

        for (auto* l : listeners)
            ids.add(l->moduleId);

        return ids;
    }

    juce::Array<juce::var> getInitialArgs() const override
    {
        juce::Array<juce::var> sets;

        for (auto* l : listeners)
            sets.add(juce::Array<juce::var>{l->moduleId, l->matrixObject});

        return sets;
    }

    juce::OwnedArray<MatrixListener> listeners;
};

/** Sends whether the host renders offline, synchronously. */
struct Broadcaster::NonRealtimeSource : public ListenerBase
{
    NonRealtimeSource(Broadcaster* b, MainController* m, const juce::var& md) : ListenerBase(md), parent(b), mc(m)
    {
        // The source registers itself while it is being constructed, so changes can reach it from
        // here on.
        mc->getNonRealtimeBroadcaster().addListener(*this,
                                                    [](NonRealtimeSource& s, bool offline) { s.changed(offline); });
    }

    // The controller is a plain pointer used here without a check, so it must outlive this source.
    ~NonRealtimeSource() override { mc->getNonRealtimeBroadcaster().removeListener(this); }

    void changed(bool offline)
    {
        // This is the one source here that passes true as the second argument; the others pass
        // false.
        if (auto* b = parent.get())
            b->sendMessageInternal(offline, true);
    }

    juce::Identifier getItemId() const override { return "NonRealtimeChangeEvent"; }
    juce::Array<juce::var> getElementsAsArray() const override { return {}; }
    // The state is not stored, so attaching offers no initial value and the first message comes
    // with the first change.
    juce::Array<juce::var> getInitialArgs() const override { return {}; }

    juce::WeakReference<Broadcaster> parent;
    MainController* mc;

    JUCE_DECLARE_WEAK_REFERENCEABLE(NonRealtimeSource)
};

/** Sends (sample rate, block size) each time the audio is prepared. */
struct Broadcaster::ProcessingSpecSource : public ListenerBase
{
    ProcessingSpecSource(Broadcaster* b, MainController* m, const juce::var& md) : ListenerBase(md), parent(b), mc(m)
    {
        mc->getSpecBroadcaster().addListener(*this,
                                             [](ProcessingSpecSource& s, double sr, int bs) { s.changed(sr, bs); });
    }

    ~ProcessingSpecSource() override { mc->getSpecBroadcaster().removeListener(this); }

    void changed(double sampleRate, int blockSize)
    {
        // Stored before the broadcaster is checked, so the element list shows the latest specs
        // whether or not a message goes out. A rate of 44100 with blocks of 512 gives [44100.0,
        // 512].
        currentValues = juce::Array<juce::var>{sampleRate, blockSize};

        if (auto* b = parent.get())
            b->sendMessageInternal(currentValues, false);
    }

    juce::Identifier getItemId() const override { return "ProcessingSpecs"; }
    void registerSpecialBodyItems(ComponentWithPreferredSize::BodyFactory& f) override
    {
        f.registerCreator([](juce::Component*, const juce::var& v) -> ComponentWithPreferredSize*
                          { return new ValueHolderBody(v); });
    }
    juce::Array<juce::var> getElementsAsArray() const override { return currentValues; }
    // Stays empty even when currentValues is filled; the stored specs serve the element list and
    // the message, not the initial call.
    juce::Array<juce::var> getInitialArgs() const override { return {}; }

    juce::WeakReference<Broadcaster> parent;
    MainController* mc;
    juce::Array<juce::var> currentValues;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ProcessingSpecSource)
};

// Appends the modules found for the ids, in order and with duplicates kept, so an id given twice
// yields two listeners. An entry that is not a string counts as missing. False means there is no
// synth chain or, without skipMissing, that an id was not found; modules may then be partly filled
// and callers must discard it. An empty list succeeds.
bool Broadcaster::findModules(const juce::var& moduleIds, juce::Array<Processor*>& modules, bool skipMissing) const
{
    auto* mc = getScriptProcessor() != nullptr ? getScriptProcessor()->getMainController() : nullptr;
    auto* root = mc != nullptr ? mc->getMainSynthChain() : nullptr;

    if (root == nullptr)
        return false;

    for (const auto& id : toArray(moduleIds))
    {
        auto* module = id.isString() ? ProcessorHelpers::findProcessorById(root, id.toString()) : nullptr;

        if (module == nullptr && skipMissing)
            continue;

        if (module == nullptr)
            return false;

        modules.add(module);
    }

    return true;
}

// Works in three stages: find the modules, turn the parameter list into indexes plus at most one
// special name, then check each index on each module. Listeners are created only after all of that
// succeeds, so there is no partial attachment.
void Broadcaster::attachToModuleParameter(const juce::var& moduleIds, const juce::var& parameterIds, const juce::var& m)
{
    juce::Array<Processor*> modules;

    if (!findModules(moduleIds, modules))
        return;

    // Parameters are resolved on the first module and used for all.
    juce::Array<int> indexes;
    juce::Identifier special;
    bool sendIndex = false;

    for (const auto& p : toArray(parameterIds))
    {
        if (p.isInt() || p.isInt64() || p.isDouble())
        {
            // A single number switches the whole list to numbers: a list with one name and the
            // number 2 reports both parameters by index.
            sendIndex = true;
            indexes.add(VarKind::toInt(p));
            continue;
        }

        const auto name = p.toString();

        // "Intensity" is the pseudo-parameter of modulators only; elsewhere it is a name like any other.
        const bool intensity = name == "Intensity" && !modules.isEmpty() && dynamic_cast<Modulation*>(modules[0]);

        if (name == "Bypassed" || name == "Enabled" || intensity)
        {
            // There is room for one special name, so a later one replaces an earlier one. It has
            // no attribute index and therefore skips the lookup below.
            special = juce::Identifier(name);
            continue;
        }

        const int index = modules.isEmpty() ? -1 : modules[0]->getParameterIndex(juce::Identifier(name));

        // One unknown name cancels the whole call. With no modules a name cannot be resolved
        // either, so that case ends here too.
        if (index == -1)
            return;

        indexes.add(index);
    }

    // Indexes were resolved on the first module or given as numbers, so another module may have
    // fewer attributes. Negative numbers are rejected here as well.
    for (auto* module : modules)
        for (const int index : indexes)
            if (!juce::isPositiveAndBelow(index, module->getNumAttributes()))
                return;

    // The script processor and its controller need no check here: findModules returns true only
    // when both exist.
    auto* source = new ModuleParameterListener(getScriptProcessor()->getMainController(), m);

    for (auto* module : modules)
        source->listeners.add(
            new ModuleParameterListener::ProcessorListener(this, module, indexes, sendIndex, special));

    addSource(source);
    enableQueue = true;
}

void Broadcaster::attachToRoutingMatrix(const juce::var& moduleIds, const juce::var& m)
{
    juce::Array<Processor*> modules;

    if (!findModules(moduleIds, modules))
        return;

    auto* source = new RoutingMatrixListener(m);

    for (auto* module : modules)
        source->listeners.add(new RoutingMatrixListener::MatrixListener(this, module));

    // The listeners are complete before the source is handed over, so it joins the broadcaster
    // with all its modules.
    addSource(source);
    enableQueue = true;
}

// A broadcaster of another argument count is attached all the same: its messages follow the count rule of
// sendMessageInternal (a single value fills every argument, a pair fills the first two).
void Broadcaster::attachToNonRealtimeChange(const juce::var& m)
{
    auto* mc = getScriptProcessor() != nullptr ? getScriptProcessor()->getMainController() : nullptr;

    if (mc == nullptr)
        return;

    // Set before the source is built, because its constructor already registers for changes and
    // the mode should be in place by then.
    realtimeMode = true;
    addSource(new NonRealtimeSource(this, mc, m));
}

void Broadcaster::attachToProcessingSpecs(const juce::var& m)
{
    auto* mc = getScriptProcessor() != nullptr ? getScriptProcessor()->getMainController() : nullptr;

    if (mc == nullptr)
        return;

    addSource(new ProcessingSpecSource(this, mc, m));
    // The flag is assigned and not combined with its earlier value, so the latest attach call that
    // sets it decides.
    enableQueue = false;
}

//==============================================================================
const juce::Identifier& Broadcaster::SamplemapListener::getSampleMapProperty(int index)
{
    // the sampler's own table of sound properties
    const auto& ids = ModulatorSamplerSound::getSamplePropertyIds();
    // The method returns a reference, so an index out of range needs a null Identifier that
    // outlives the call.
    static const juce::Identifier none;
    return juce::isPositiveAndBelow(index, ids.size()) ? ids.begin()[index] : none;
}

// Turns the script's event list into entries. It is all or nothing: one entry that is neither a
// known name nor a valid property index makes the result empty, even if the entries before it were
// good.
juce::Array<Broadcaster::SamplemapListener::EventEntry>
Broadcaster::SamplemapListener::getEventTypes(const juce::var& eventTypes)
{
    juce::Array<EventEntry> entries;

    for (const auto& v : toArray(eventTypes))
    {
        EventEntry e;

        if (v.isString() && v.toString() == "SampleMapChanged")
            e.type = MapChanged;
        else if (v.isString() && v.toString() == "SamplesAddedOrRemoved")
            e.type = SamplesAddedOrRemoved;
        else if ((v.isInt() || v.isInt64()) && juce::isPositiveAndBelow(VarKind::toInt(v), numSampleMapProperties))
        {
            // A property is chosen by its number. Both the number and the Identifier are kept, the
            // first to report to the script and the second to match the sampler's callbacks.
            e.type = SampleChanged;
            e.propertyIndex = VarKind::toInt(v);
            e.property = getSampleMapProperty(e.propertyIndex);
        }
        else if (v.isDouble() && static_cast<double>(VarKind::toInt(v)) == static_cast<double>(v) &&
                 juce::isPositiveAndBelow(VarKind::toInt(v), numSampleMapProperties))
        {
            // Whole numbers may also arrive as doubles: 3.0 is taken as 3, while 3.5 equals no
            // integer, fails the comparison and empties the result.
            e.type = SampleChanged;
            e.propertyIndex = VarKind::toInt(v);
            e.property = getSampleMapProperty(e.propertyIndex);
        }
        else
            return {};

        entries.add(e);
    }

    return entries;
}

// Only records what to listen for. No event arrives until listenTo has been called.
Broadcaster::SamplemapListener::SamplemapListenerItem::SamplemapListenerItem(Broadcaster* b, const juce::String& id,
                                                                             const juce::Array<EventEntry>& entries)
    : parent(b), samplerId(id)
{
    for (const auto& e : entries)
    {
        // The event type is the position in active. getEventTypes adds an entry only after giving
        // it one of the three real types.
        active[e.type] = true;

        if (e.type == SampleChanged)
        {
            // Both arrays grow together, so a property's position in the first finds its number in
            // the second.
            watchedProperties.add(e.property);
            watchedIndexes.add(e.propertyIndex);
        }
    }
}

Broadcaster::SamplemapListener::SamplemapListenerItem::~SamplemapListenerItem()
{
    // The map is reached directly and not through the sampler, and it is skipped if it no longer
    // exists.
    if (auto* m = map.get())
        m->removeListener(this);

    // Turns the weak references to this item null before its members are destroyed.
    masterReference.clear();
}

// Completes the construction of an item and is meant to be called once: a second call would
// replace map, and the destructor could then unregister only from the newer one.
void Broadcaster::SamplemapListener::SamplemapListenerItem::listenTo(ModulatorSampler& s)
{
    sampler = &s;
    map = s.getSampleMap();

    if (auto* m = map.get())
        m->addListener(this);
}

void Broadcaster::SamplemapListener::SamplemapListenerItem::onSampleMapChanged(const PoolReference& newMap)
{
    // The map is sent as its reference string; sendEvent drops the event if it was not asked for.
    sendEvent(MapChanged, newMap.getReferenceString());
}

void Broadcaster::SamplemapListener::SamplemapListenerItem::onSamplePropertyChanged(ModulatorSamplerSound* sound,
                                                                                    const juce::Identifier& id,
                                                                                    const juce::var& newValue)
{
    auto* b = parent.get();
    auto* s = dynamic_cast<ModulatorSampler*>(sampler.get());

    // Checked before the sound is wrapped, so no script object is created when no property is
    // watched.
    if (b == nullptr || s == nullptr || !active[SampleChanged])
        return;

    // Passes on to the overload that takes a var, which filters by property and sends the message.
    onSamplePropertyChanged(juce::var(new ScriptingObjects::ScriptingSamplerSound(b->getScriptProcessor(), s, sound)),
                            id, newValue);
}

void Broadcaster::SamplemapListener::SamplemapListenerItem::onSampleCountChanged()
{
    if (auto* s = dynamic_cast<ModulatorSampler*>(sampler.get()))
        onSampleCountChanged(s->getNumSounds());
}

// The order is fixed, count first and then map, whatever order the script listed. Property changes
// have no initial set, since they concern a particular sound.
juce::Array<juce::var> Broadcaster::SamplemapListener::SamplemapListenerItem::getInitialArgs() const
{
    juce::Array<juce::var> sets;
    auto* s = dynamic_cast<ModulatorSampler*>(sampler.get());

    if (s == nullptr)
        return sets;

    if (active[SamplesAddedOrRemoved])
        sets.add(juce::Array<juce::var>{"SamplesAddedOrRemoved", samplerId, s->getNumSounds()});

    if (active[MapChanged])
        sets.add(juce::Array<juce::var>{"SampleMapChanged", samplerId,
                                        s->getSampleMap()->getReference().getReferenceString()});

    return sets;
}

juce::Array<juce::var> Broadcaster::SamplemapListener::getInitialArgs() const
{
    juce::Array<juce::var> sets;

    for (auto* i : items)
        sets.addArray(i->getInitialArgs());

    return sets;
}

void Broadcaster::attachToComplexData(const juce::var& dataTypeAndEvent, const juce::var& moduleIds,
                                      const juce::var& dataIndexes, const juce::var& m)
{
    // The text is split at the first dot: "Type.Display" gives "Type" and "Display", and "A.B.C"
    // would give "A" and "B.C". Both halves must be present.
    const auto text = dataTypeAndEvent.toString();
    const auto typeName = text.upToFirstOccurrenceOf(".", false, false);
    const auto event = text.fromFirstOccurrenceOf(".", false, false);

    if (!text.containsChar('.') || typeName.isEmpty() || event.isEmpty())
        return;

    const auto type = kolt::ExternalData::getDataTypeForId(juce::Identifier(typeName), false);

    if (!kolt::ExternalData::isRealDataType(type))
        return;

    auto* mc = getScriptProcessor() != nullptr ? getScriptProcessor()->getMainController() : nullptr;
    auto* root = mc != nullptr ? mc->getMainSynthChain() : nullptr;

    if (root == nullptr)
        return;

    // modules without data objects, and ids that find none, are skipped
    juce::Array<Processor*> modules;

    for (const auto& id : toArray(moduleIds))
    {
        auto* module = id.isString() ? ProcessorHelpers::findProcessorById(root, id.toString()) : nullptr;

        // An id that was not found is null here and fails the cast, so it is skipped like a module
        // without data.
        if (dynamic_cast<kolt::ExternalDataHolder*>(module) != nullptr)
            modules.add(module);
    }

    juce::Array<int> indexes;

    for (const auto& i : toArray(dataIndexes))
        indexes.add(VarKind::toInt(i));

    for (auto* module : modules)
    {
        auto* holder = dynamic_cast<kolt::ExternalDataHolder*>(module);

        // The unsigned comparison covers both ends: -1 becomes 4294967295, which is above any
        // count. All pairs are checked before the first item exists, so one bad index leaves
        // nothing attached.
        for (const int i : indexes)
            if (static_cast<unsigned>(i) >= static_cast<unsigned>(holder->getNumDataObjects(type)))
                return;
    }

    auto source = std::make_unique<ComplexDataListener>(mc, text, m);
    // Only the exact word "Display" selects display values; any other event name follows the
    // remaining events.
    const bool display = event == "Display";

    for (auto* module : modules)
    {
        auto* holder = dynamic_cast<kolt::ExternalDataHolder*>(module);

        // An index within range may still give no object, and no item is made for it.
        for (const int i : indexes)
            if (auto* d = holder->getComplexBaseType(type, i))
                source->items.add(new ComplexDataListener::Item(this, d, module->getId(), i, display));
    }

    // Ownership leaves the unique pointer here, after the last step that fills the source.
    addSource(source.release());
    // Counts what was asked for, not the items made: one module with the indexes 0 and 1 gives
    // true, one module with one index gives false.
    enableQueue = modules.size() > 1 || indexes.size() > 1;
}

void Broadcaster::attachToSampleMap(const juce::var& samplerIds, const juce::var& eventTypes, const juce::var& m)
{
    juce::Array<Processor*> modules;

    // Missing ids are skipped, so this fails only when there is no synth chain to search.
    if (!findModules(samplerIds, modules, true))
        return;

    // When the event list is rejected, entries is empty: the items are still created and attached,
    // but none of their events is active.
    const auto entries = SamplemapListener::getEventTypes(eventTypes);
    auto* source = new SamplemapListener(m);

    // entries that are no sampler are skipped
    for (auto* module : modules)
    {
        if (auto* s = dynamic_cast<ModulatorSampler*>(module))
        {
            // The item is owned by the source before it starts listening, so its destructor will
            // undo the registration.
            auto* item = source->items.add(new SamplemapListener::SamplemapListenerItem(this, s->getId(), entries));
            item->listenTo(*s);
        }
    }

    // One sampler with only "SampleMapChanged" leaves the queue off. One sampler with only a
    // property number turns it on, as does a second sampler or a second event.
    const bool onlyProperty = entries.size() == 1 && entries[0].type == SamplemapListener::SampleChanged;
    addSource(source);
    enableQueue = source->items.size() > 1 || entries.size() > 1 || onlyProperty;
}

// There are three cases: a null id is sent with an undefined "id", an unwatched property is
// dropped, and a watched one is sent with its number.
void Broadcaster::SamplemapListener::SamplemapListenerItem::onSamplePropertyChanged(const juce::var& sound,
                                                                                    const juce::Identifier& id,
                                                                                    const juce::var& newValue)
{
    if (!active[SampleChanged])
        return;

    const int pos = id.isNull() ? -1 : watchedProperties.indexOf(id);

    if (id.isValid() && pos == -1)
        return;

    // The object is reference-counted and is taken over by the var in the last line.
    auto* o = new juce::DynamicObject();
    o->setProperty("sound", sound);
    // The script gets the number it subscribed with, not the property's name.
    o->setProperty("id", pos == -1 ? juce::var::undefined() : watchedIndexes[pos]);
    o->setProperty("value", newValue);
    sendEvent(SampleChanged, juce::var(o));
}

void Broadcaster::SamplemapListener::SamplemapListenerItem::sendEvent(EventType t, const juce::var& value)
{
    // The order must match the values of EventType, because t is used directly as the index.
    static const char* names[] = {"SampleMapChanged", "SamplesAddedOrRemoved", "SampleChanged"};

    // Unknown is tested first so that it is never used as an index. The active flag filters the
    // map and count events, which arrive here unfiltered.
    if (t == Unknown || !active[t])
        return;

    if (auto* b = parent.get())
        b->sendMessageInternal(juce::Array<juce::var>{names[t], samplerId, value}, false);
}

juce::Array<juce::var> Broadcaster::SamplemapListener::getElementsAsArray() const
{
    juce::Array<juce::var> ids;

    for (auto* i : items)
        ids.add(i->samplerId);

    return ids;
}

//==============================================================================
juce::StringArray Broadcaster::EqListener::getEventTypes(const juce::var& eventTypes)
{
    juce::StringArray types;

    // Empty texts are dropped first, so a list holding nothing else counts as empty and selects
    // the default below.
    for (const auto& t : toArray(eventTypes))
        if (t.toString().isNotEmpty())
            types.add(t.toString());

    // No selection means all four event types.
    if (types.isEmpty())
        types = {"BandAdded", "BandRemoved", "BandSelected", "FFTEnabled"};

    return types;
}

// Registers at once, unlike the sample map items, which wait for listenTo. The accepted types are
// set before that, so the first event can already be filtered.
Broadcaster::EqListener::InternalListener::InternalListener(Broadcaster* b, CurveEq& eq,
                                                            const juce::StringArray& accepted)
    : parent(b), module(&eq), acceptedTypes(accepted)
{
    eq.getEqBroadcaster().addListener(
        *this, [](InternalListener& l, const juce::String& type, const juce::var& value) { l.onEvent(type, value); },
        false);
}

Broadcaster::EqListener::InternalListener::~InternalListener()
{
    // A deleted equaliser gives null here and needs no removal.
    if (auto* eq = dynamic_cast<CurveEq*>(module.get()))
        eq->getEqBroadcaster().removeListener(this);
}

void Broadcaster::attachToEqEvents(const juce::var& moduleIds, const juce::var& eventTypes, const juce::var& m)
{
    juce::Array<Processor*> modules;

    if (!findModules(moduleIds, modules, true))
        return;

    const auto types = EqListener::getEventTypes(eventTypes);
    auto* source = new EqListener(m);

    // Modules that are no equaliser are passed over. The source is added even when no listener
    // remains, and the queue flag is left as it was.
    for (auto* module : modules)
        if (auto* eq = dynamic_cast<CurveEq*>(module))
            source->listeners.add(new EqListener::InternalListener(this, *eq, types));

    addSource(source);
}

void Broadcaster::EqListener::InternalListener::onEvent(const juce::String& type, const juce::var& value)
{
    // The equaliser reports all its events through one broadcaster, so the selection happens here
    // by an exact comparison of names.
    if (!acceptedTypes.contains(type))
        return;

    if (auto* b = parent.get())
    {
        try
        {
            // The message holds the event type and value but no module id, so the events of
            // several equalisers arrive as one stream.
            b->sendMessageInternal(juce::Array<juce::var>{type, value}, false);
        }
        catch (const juce::String&)
        {
        }
    }
}

} // namespace runa
