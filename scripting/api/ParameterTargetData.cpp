/*
 * Drives one module parameter from a base value and the sources connected to it. A source's cable
 * calls sendValue on its connection, which keeps the value and asks the target to fold the base
 * value and the whole connection list again. The script-side setters store an atomic field and
 * then run the same fold, so both paths end in updateValue. A connection counts as present while
 * its cable lists it as a target, and it is taken off the cable before it leaves the list.
 */
#include "scripting/api/ParameterTargetData.h"

#include "modules/core/Processor.h"
#include "scripting/components/ScriptComponent.h"
#include "ui/frontend/MacroControlledObject.h"

namespace runa
{

using ModMatrix = ScriptingObjects::ScriptModulationMatrix;
using ModMatrixParameterTarget = ModMatrix::ParameterTargetData;
using ModMatrixParameterCable = ModMatrix::ParameterTargetCable;
using ModMatrixRouting = weavenet::routing::GlobalRoutingManager;

//==============================================================================
// connections

ModMatrixParameterCable::ParameterTargetCable(const juce::String& source, ParameterTargetData& owner,
                                              ModMatrixRouting::Cable* c)
    : sourceId(source), target(owner), cable(c)
{
}

ModMatrixParameterCable::~ParameterTargetCable() = default;

void ModMatrixParameterCable::sendValue(double v)
{
    // A repeated value stops here and costs no fold and no parameter change.
    if (v != lastValue.load(std::memory_order_relaxed))
    {
        // Stored before the fold, because updateValue reads lastValue back through the connection
        // list.
        lastValue.store(v, std::memory_order_relaxed);
        target.updateValue();
    }
}

int ModMatrixParameterCable::getEffectiveMode() const noexcept
{
    // Resolved at the moment of reading: with a target mode of Scale, a connection on Default
    // gives Scale, while one on Bipolar stays Bipolar.
    const auto m = valueMode.load(std::memory_order_relaxed);
    return m == Default || m == Undefined ? target.getDefaultValueMode() : m;
}

//==============================================================================
// the target

ModMatrixParameterTarget::ParameterTargetData(ScriptModulationMatrix& m) : TargetDataBase(m) {}

ModMatrixParameterTarget::~ParameterTargetData()
{
    // Connections hold a plain reference to this target, so the cables must let go of them before
    // its members are destroyed.
    releaseConnections();
    // From here on the weak references held by popup value functions give null.
    masterReference.clear();
}

void ModMatrixParameterTarget::releaseConnections()
{
    // once a cable has let go of a connection, no delivery reaches it any more
    for (const auto& c : connections.copy())
        if (c->cable != nullptr)
            c->cable->removeTarget(c.get());

    connections.modify([](ConnectionList& l) { l.clear(); });
}

void ModMatrixParameterTarget::initFromJSON(const juce::var& d)
{
    TargetDataBase::initFromJSON(d);
    auto* m = getMatrix();

    if (!d.hasProperty("Parameter"))
        reportObjectError(m, "JSON must have property \"Parameter\"");

    const auto parameter = d.getProperty("Parameter", juce::var());

    // a parameter given as no text leaves the target inert: it sets nothing
    if (parameter.isString())
    {
        auto* module = getTargetModule();
        // A missing module gives the same -1 as an unknown parameter name, so both end in the
        // report below.
        index = module != nullptr ? module->getParameterIndex(juce::Identifier(parameter.toString())) : -1;
    }

    if (index == -1)
        reportObjectError(m, "Parameter does not exist");

    if (!d.hasProperty("Mode"))
        reportObjectError(m, "JSON must have property \"Mode\"");

    defaultValueMode = valueModeFromName(d.getProperty("Mode", juce::var()).toString());

    if (defaultValueMode == Undefined)
        reportObjectError(m, "Mode does not exist");

    setPopupDataOnComponent();
}

juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> ModMatrixParameterTarget::createPopupData()
{
    auto result = TargetDataBase::createPopupData();

    if (auto* data = dynamic_cast<MacroControlledObject::ModulationPopupData*>(result.get()))
    {
        // The popup data can outlive the target, so its function holds the target weakly and does
        // nothing once it is gone.
        juce::WeakReference<ParameterTargetData> weakThis(this);
        data->valueFunction = [weakThis](double v)
        {
            if (auto* t = weakThis.get())
                t->setBaseValue(v);
        };
    }

    return result;
}

void ModMatrixParameterTarget::setBaseValue(double componentValue)
{
    // The fold works on normalised values, so the component's value is converted first: in a
    // linear range from 0 to 200, 50 is stored as 0.25.
    baseValue.store(static_cast<float>(range.convertTo0to1(componentValue, false)));
    updateValue();

    if (repaintPending.load())
        repaintComponent();
}

// Each connection works on the result of the one before, so the order counts. From a base of 0.5,
// adding 0.5 and then scaling by 0.5 gives 0.5, while scaling first and then adding gives 0.75.
// Without a module or a valid index nothing is sent.
void ModMatrixParameterTarget::updateValue() noexcept
{
    auto* module = getTargetModule();

    if (module == nullptr || index < 0)
        return;

    auto b = static_cast<double>(baseValue.load());

    connections.read(
        [&b](const ConnectionList& l)
        {
            for (const auto& c : l)
            {
                const auto v = c->lastValue.load(std::memory_order_relaxed);
                const auto intensity = c->intensity.load(std::memory_order_relaxed);
                const auto h = c->inverted.load(std::memory_order_relaxed) ? 1.0 - v : v;

                switch (c->getEffectiveMode())
                {
                case Scale:
                    // The intensity blends between no effect and the full factor: an intensity of
                    // 0.5 with h at 0.2 multiplies by 0.6, and an intensity of 0 multiplies by 1.
                    b *= intensity * h + 1.0 - intensity;
                    break;
                case Unipolar:
                    // The limit applies at this step and not at the end, so overshoot is lost: 0.9
                    // plus 0.3 becomes 1.0, and a following -0.3 leads to 0.7, not 0.6.
                    b = juce::jlimit(0.0, 1.0, b + intensity * h);
                    break;
                case Bipolar:
                    // An h of 0.5 is neutral. With an intensity of 0.25, an h of 1 adds 0.25 and
                    // an h of 0 takes 0.25 away.
                    b = juce::jlimit(0.0, 1.0, b + 2.0 * intensity * (h - 0.5));
                    break;
                default:
                    break;
                }
            }
        });

    const auto value = range.convertFrom0to1(b, false);

    if (value == static_cast<double>(lastSentValue.load()))
        return;

    lastSentValue.store(static_cast<float>(value));
    module->setAttribute(index, static_cast<float>(value), dispatch::DispatchType::sendNotification);
    requestRepaint();
}

float ModMatrixParameterTarget::getDisplayValue() const
{
    auto* module = getTargetModule();

    if (module == nullptr || index < 0)
        return 0.0f;

    // Reads the parameter back from the module instead of using the last fold, so a change made
    // elsewhere shows as well.
    return static_cast<float>(range.convertTo0to1(module->getAttribute(index), false));
}

ModMatrixParameterCable::Ptr ModMatrixParameterTarget::findConnection(const juce::String& source) const
{
    auto* m = getMatrix();
    auto* cable = m != nullptr ? m->getSourceCable(m->indexOfSource(source)) : nullptr;

    if (cable == nullptr)
        return nullptr;

    // Matches by what the cable holds and not by sourceId, so a connection is found only after
    // connect has added it to the cable.
    for (const auto& c : connections.copy())
        if (cable->containsTarget(c.get()))
            return c;

    return nullptr;
}

bool ModMatrixParameterTarget::canConnect(const juce::String& source) const
{
    auto* m = getMatrix();
    const auto exists = m != nullptr && m->indexOfSource(source) >= 0;
    return exists && findConnection(source) == nullptr;
}

bool ModMatrixParameterTarget::connect(const juce::String& source, bool add)
{
    auto* m = getMatrix();

    if (m == nullptr)
        return false;

    auto* cable = m->getSourceCable(m->indexOfSource(source));

    if (add)
    {
        // Adding a source twice keeps the one connection, sends no second event and still counts
        // as success.
        for (const auto& c : connections.copy())
            if (c->sourceId == source)
                return true;

        // no cable: the source does not exist, so there is nothing to receive
        if (cable == nullptr)
            return false;

        ModMatrixParameterCable::Ptr c(new ModMatrixParameterCable(source, *this, cable));
        // The list gets the connection before the cable does, so a value delivered as soon as the
        // cable knows it is already part of the fold.
        connections.modify([&c](ConnectionList& l) { l.push_back(c); });
        cable->addTarget(c.get());
        m->sendConnectionEvent(source, id, ConnectionEvent::Add);
        updateValue();
        return true;
    }

    // Removing a source that is not connected changes nothing in the list and still returns true.
    if (auto c = findConnection(source))
    {
        // The cable is not null here, since findConnection found c through the same lookup. The
        // local c keeps the connection alive until after the erase.
        cable->removeTarget(c.get());
        connections.modify(
            [&c](ConnectionList& l)
            {
                for (auto it = l.begin(); it != l.end(); ++it)
                    if (*it == c)
                    {
                        l.erase(it);
                        return;
                    }
            });
        repaintComponent();
        m->sendConnectionEvent(source, id, ConnectionEvent::Delete);
    }

    updateValue();
    return true;
}

bool ModMatrixParameterTarget::setIntensity(const juce::String& source, float v)
{
    if (auto c = findConnection(source))
    {
        // Stored as given, without a limit; negative values turn the direction of the additive
        // modes around.
        c->intensity.store(v);
        updateValue();
        return true;
    }

    return false;
}

juce::var ModMatrixParameterTarget::getIntensitySliderData(const juce::String& source) const
{
    juce::var data(new juce::DynamicObject());
    auto c = findConnection(source);
    const auto mode = c != nullptr ? c->getEffectiveMode() : defaultValueMode;
    // A connected source in Unipolar or Bipolar mode can pull the value down, so its slider spans
    // -1 to 1; Scale spans 0 to 1. Without a connection, the negative half opens for a Bipolar
    // default alone.
    const auto bipolarStart = c != nullptr ? (mode == Unipolar || mode == Bipolar) : mode == Bipolar;

    ParameterRange::storeToVar(data, ParameterRange(bipolarStart ? -1.0 : 0.0, 1.0), ParameterRange::NodeParameters);
    data.getDynamicObject()->setProperty("Value", c != nullptr ? c->intensity.load() : 0.0);
    data.getDynamicObject()->setProperty("defaultValue", 0);
    return data;
}

juce::var ModMatrixParameterTarget::getValueModeData(const juce::String& source) const
{
    juce::var data(new juce::DynamicObject());
    data.getDynamicObject()->setProperty("items", juce::Array<juce::var>{"Default", "Scale", "Unipolar", "Bipolar"});

    if (auto c = findConnection(source))
        data.getDynamicObject()->setProperty("Value", valueModeToName(c->valueMode.load()));

    return data;
}

bool ModMatrixParameterTarget::setValueMode(const juce::String& source, int mode)
{
    auto c = findConnection(source);

    // False also means that the mode was already set, not just that the source is unconnected.
    if (c == nullptr || c->valueMode.load() == mode)
        return false;

    c->valueMode.store(mode);
    updateValue();
    return true;
}

void ModMatrixParameterTarget::removeAllConnections()
{
    releaseConnections();
    repaintComponent();
}

bool ModMatrixParameterTarget::queryConnection(int sourceIndex, bool connected) const
{
    if (!connected)
        return true;

    auto* m = getMatrix();
    return m != nullptr && juce::isPositiveAndBelow(sourceIndex, m->getNumSources()) &&
           findConnection(m->getSourceIds()[sourceIndex]) != nullptr;
}

bool ModMatrixParameterTarget::isConnected(const juce::String& source)
{
    return findConnection(source) != nullptr;
}

bool ModMatrixParameterTarget::restoreConnection(const juce::var& entry)
{
    // Restores settings onto an existing connection and makes none itself, so connect has to run
    // first for the source.
    auto c = findConnection(entry.getProperty("Source", juce::var()).toString());

    if (c == nullptr)
        return false;

    c->intensity.store(readIntensityValue(entry));
    c->inverted.store(static_cast<bool>(entry.getProperty("Inverted", false)));
    // An entry without a mode falls back to Default and follows the target's mode again.
    c->valueMode.store(valueModeFromName(entry.getProperty("Mode", "Default").toString()));
    updateValue();
    return true;
}

juce::var ModMatrixParameterTarget::getConnectionList() const
{
    juce::Array<juce::var> list;

    for (const auto& c : connections.copy())
    {
        auto* o = new juce::DynamicObject();
        list.add(juce::var(o));
        o->setProperty("Source", c->sourceId);
        o->setProperty("Target", id);
        o->setProperty("Intensity", c->intensity.load());
        o->setProperty("Inverted", c->inverted.load());
        // The resolved mode is written: a Default connection on a Scale target is listed as Scale,
        // and restoring that entry fixes it to Scale.
        o->setProperty("Mode", valueModeToName(c->getEffectiveMode()));
    }

    return list;
}

} // namespace runa
