#include "scripting/api/ScriptedMacroHandler.h"

#include "frontend/CustomAutomationData.h"
#include "frontend/MacroSettings.h"
#include "frontend/MainController.h"
#include "modules/doc/ProcessorHelpers.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "weavenet/hosting/ParameterRange.h"

namespace runa
{

using MacroHandler = ScriptingObjects::ScriptedMacroHandler;

namespace macro_handler_cpp
{
MacroHandler& self(ApiClass* o)
{
    return *static_cast<MacroHandler*>(o);
}

ParameterRange toParameterRange(const juce::NormalisableRange<double>& r)
{
    return ParameterRange(r.start, r.end, r.interval, r.skew);
}

juce::NormalisableRange<double> toNormalisableRange(const ParameterRange& r)
{
    juce::NormalisableRange<double> n(r.start, r.end);
    n.interval = r.interval;
    n.skew = r.skew;
    return n;
}
} // namespace macro_handler_cpp

MacroHandler::ScriptedMacroHandler(ProcessorWithScriptingContent* p)
    : ConstScriptingObject(p, 0), updateCallback(p, this, juce::var(), 1)
{
    using macro_handler_cpp::self;

    if (auto* b = getBroadcaster())
        b->addMacroConnectionListener(this);

    addFunction(RUNA_API_NAME("getMacroDataObject"),
                [](ApiClass* o) -> juce::var { return self(o).getMacroDataObject(); });
    addFunction(RUNA_API_NAME("setMacroDataFromObject"),
                [](ApiClass* o, juce::var list) -> juce::var
                {
                    self(o).setMacroDataFromObject(list);
                    return juce::var::undefined();
                });
    addFunction(RUNA_API_NAME("setUpdateCallback"),
                [](ApiClass* o, juce::var f) -> juce::var
                {
                    self(o).setUpdateCallback(f);
                    return juce::var::undefined();
                });
    addFunction(RUNA_API_NAME("setExclusiveMode"),
                [](ApiClass* o, juce::var b) -> juce::var
                {
                    self(o).setExclusiveMode(static_cast<bool>(b));
                    return juce::var::undefined();
                });
}

MacroHandler::~ScriptedMacroHandler()
{
    cancelPendingUpdate();

    if (auto* b = getBroadcaster())
        b->removeMacroConnectionListener(this);
}

MacroControlBroadcaster* MacroHandler::getBroadcaster() const
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;
    return mc != nullptr ? mc->getMainSynthChain() : nullptr;
}

juce::var MacroHandler::getMacroDataObject() const
{
    juce::Array<juce::var> list;
    auto* b = getBroadcaster();

    if (b == nullptr)
        return list;

    auto& presets = getScriptProcessor()->getMainController()->getUserPresetHandler();

    for (int i = 0; i < MacroControlBroadcaster::NumMacros; ++i)
    {
        auto* macro = b->getMacroControlData(i);

        for (int c = 0; macro != nullptr && c < macro->getNumConnections(); ++c)
        {
            auto* connection = macro->getConnection(c);
            auto* o = new juce::DynamicObject();
            juce::var element(o);
            o->setProperty("MacroIndex", i);

            if (auto* p = connection->getProcessor())
            {
                o->setProperty("Processor", p->getId());
                o->setProperty("Attribute", p->getParameterId(connection->getAttributeIndex()).toString());
            }

            if (connection->isCustomAutomation())
            {
                o->setProperty("CustomAutomation", true);

                if (auto slot = presets.getCustomAutomationData(connection->getAttributeIndex()))
                    o->setProperty("Attribute", slot->getId());
            }

            auto full = macro_handler_cpp::toParameterRange(connection->getFullRange());
            auto swept = macro_handler_cpp::toParameterRange(connection->getSweepRange());
            full.inverted = swept.inverted = connection->isInverted();
            ParameterRange::storeToVar(element, full, ParameterRange::FullStartEnd);
            ParameterRange::storeToVar(element, swept, ParameterRange::StartEnd);
            list.add(element);
        }
    }

    return list;
}

void MacroHandler::applyConnection(const juce::var& element)
{
    auto* b = getBroadcaster();
    const int macroIndex = VarKind::toInt(element["MacroIndex"]);
    auto* macro = b != nullptr ? b->getMacroControlData(macroIndex) : nullptr;

    if (macro == nullptr || !juce::isPositiveAndBelow(macroIndex, MacroControlBroadcaster::NumMacros))
        return;

    const bool custom = static_cast<bool>(element["CustomAutomation"]);
    auto* p = ProcessorHelpers::findProcessorById(b->getOwnerProcessor(), element["Processor"].toString());

    if (p == nullptr)
        return;

    auto& presets = getScriptProcessor()->getMainController()->getUserPresetHandler();
    const auto attribute = element["Attribute"];
    int index = 0;
    juce::String name;

    if (attribute.isString())
    {
        name = attribute.toString();
        index = custom ? juce::jmax(0, presets.getCustomAutomationIndex(name))
                       : p->getParameterIndex(juce::Identifier(name.isEmpty() ? "-" : name));
    }
    else
    {
        index = VarKind::toInt(attribute);

        if (custom)
        {
            if (auto slot = presets.getCustomAutomationData(index))
                name = slot->getId();
        }
        else
            name = p->getParameterId(index).toString();
    }

    if (index < 0)
        return;

    auto full = ParameterRange::fromVar(element, ParameterRange::FullStartEnd);
    auto swept = ParameterRange::fromVar(element, ParameterRange::StartEnd);

    // fromVar() reads only the numeric keys of the set
    swept.inverted = static_cast<bool>(element["Inverted"]);

    if (!(full.end > full.start))
        full = swept;

    macro->addConnection(p, index, name, element["converter"].toString(), macro_handler_cpp::toNormalisableRange(full),
                         true, custom, juce::sendNotificationAsync);

    if (auto* connection = macro->getParameterWithProcessor(p, index))
    {
        const bool differs = swept.start != full.start || swept.end != full.end || swept.interval != full.interval ||
                             swept.skew != full.skew || swept.inverted != full.inverted;

        if (differs && swept.end > swept.start)
        {
            connection->setSweepStart(swept.start);
            connection->setSweepEnd(swept.end);
        }

        if (swept.inverted)
            connection->setInverted(true);
    }
}

void MacroHandler::setMacroDataFromObject(const juce::var& list)
{
    auto* b = getBroadcaster();
    auto* a = list.getArray();

    if (b == nullptr || a == nullptr)
        return;

    for (int i = 0; i < MacroControlBroadcaster::NumMacros; ++i)
        if (auto* macro = b->getMacroControlData(i))
            while (macro->getNumConnections() > 0)
                macro->removeConnection(0, juce::sendNotificationAsync);

    for (const auto& element : *a)
        applyConnection(element);

    b->notifyAllConnections(true);
}

void MacroHandler::setUpdateCallback(const juce::var& f)
{
    if (dynamic_cast<WeakCallbackHolder::CallableObject*>(f.getObject()) == nullptr)
        return;

    updateCallback = WeakCallbackHolder(getScriptProcessor(), this, f, 1);
    updateCallback.retainFunction();
    updateCallback.registerCallSource(this, "onMacroConnectionUpdate");
    updateCallback.setThisObject(this);

    const auto data = getMacroDataObject();
    updateCallback.callSync(&data, 1);
}

void MacroHandler::setExclusiveMode(bool shouldBeExclusive)
{
    if (auto* sp = getScriptProcessor())
        sp->getMainController()->getMacroSettings().setExclusive(shouldBeExclusive);
}

void MacroHandler::macroConnectionUpdated(int, Processor*, int, bool)
{
    triggerAsyncUpdate();
}

void MacroHandler::handleAsyncUpdate()
{
    if (updateCallback)
        updateCallback.callWithValue(getMacroDataObject());
}

} // namespace runa
