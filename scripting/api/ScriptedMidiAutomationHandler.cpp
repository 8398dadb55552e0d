#include "scripting/api/ScriptedMidiAutomationHandler.h"

#include "frontend/MainController.h"
#include "frontend/MidiControllerAutomationHandler.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

namespace runa
{

using Handler = ScriptingObjects::ScriptedMidiAutomationHandler;

namespace midi_automation_handler_cpp
{
MidiControllerAutomationHandler* handlerOf(ProcessorWithScriptingContent* p)
{
    auto* mc = p != nullptr ? p->getMainController() : nullptr;
    return mc != nullptr ? mc->getMidiAutomationHandler() : nullptr;
}

Handler& self(ApiClass* o)
{
    return *static_cast<Handler*>(o);
}
} // namespace midi_automation_handler_cpp

Handler::ScriptedMidiAutomationHandler(ProcessorWithScriptingContent* p)
    : ConstScriptingObject(p, 0), handler(midi_automation_handler_cpp::handlerOf(p)),
      updateCallback(p, this, juce::var(), 1)
{
    using midi_automation_handler_cpp::self;

    if (handler != nullptr)
        handler->addChangeListener(this);

    addFunction(RUNA_API_NAME("getAutomationDataObject"),
                [](ApiClass* o) -> juce::var { return self(o).getAutomationDataObject(); });
    addFunction(RUNA_API_NAME("setAutomationDataFromObject"),
                [](ApiClass* o, juce::var list) -> juce::var
                {
                    self(o).setAutomationDataFromObject(list);
                    return juce::var::undefined();
                });
    addFunction(RUNA_API_NAME("setControllerNumbersInPopup"),
                [](ApiClass* o, juce::var numbers) -> juce::var
                {
                    self(o).setControllerNumbersInPopup(numbers);
                    return juce::var::undefined();
                });
    addFunction(RUNA_API_NAME("setExclusiveMode"),
                [](ApiClass* o, juce::var b) -> juce::var
                {
                    self(o).setExclusiveMode(static_cast<bool>(b));
                    return juce::var::undefined();
                });
    addFunction(RUNA_API_NAME("setUpdateCallback"),
                [](ApiClass* o, juce::var f) -> juce::var
                {
                    self(o).setUpdateCallback(f);
                    return juce::var::undefined();
                });
    addFunction(RUNA_API_NAME("setConsumeAutomatedControllers"),
                [](ApiClass* o, juce::var b) -> juce::var
                {
                    self(o).setConsumeAutomatedControllers(static_cast<bool>(b));
                    return juce::var::undefined();
                });
    addFunction(RUNA_API_NAME("setControllerNumberNames"),
                [](ApiClass* o, juce::var label, juce::var names) -> juce::var
                {
                    self(o).setControllerNumberNames(label.toString(), names);
                    return juce::var::undefined();
                });
}

Handler::~ScriptedMidiAutomationHandler()
{
    if (handler != nullptr)
        handler->removeChangeListener(this);
}

juce::var Handler::getAutomationDataObject() const
{
    juce::Array<juce::var> list;

    if (handler == nullptr)
        return list;

    const auto tree = handler->exportAsValueTree();

    for (const auto& child : tree)
    {
        auto* o = new juce::DynamicObject();

        for (int i = 0; i < child.getNumProperties(); ++i)
        {
            const auto id = child.getPropertyName(i);
            o->setProperty(id, child.getProperty(id));
        }

        list.add(juce::var(o));
    }

    return list;
}

void Handler::setAutomationDataFromObject(const juce::var& list)
{
    if (handler == nullptr)
        return;

    juce::ValueTree tree("MidiAutomation");

    if (auto* a = list.getArray())
    {
        for (const auto& element : *a)
        {
            juce::ValueTree child("Controller");

            if (auto* o = element.getDynamicObject())
                for (const auto& nv : o->getProperties())
                    child.setProperty(nv.name, nv.value, nullptr);

            tree.addChild(child, -1, nullptr);
        }
    }

    handler->restoreFromValueTree(tree);
}

void Handler::setControllerNumbersInPopup(const juce::var& numbers)
{
    if (handler == nullptr)
        return;

    juce::BigInteger bits;

    if (auto* a = numbers.getArray())
        for (const auto& n : *a)
            if (const int cc = VarKind::toInt(n); juce::isPositiveAndBelow(cc, 128))
                bits.setBit(cc);

    handler->setPopupControllerNumbers(bits);
}

void Handler::setExclusiveMode(bool shouldBeExclusive)
{
    if (handler != nullptr)
        handler->setExclusiveMode(shouldBeExclusive);
}

void Handler::setConsumeAutomatedControllers(bool shouldConsume)
{
    if (handler != nullptr)
        handler->setConsumeAutomatedControllers(shouldConsume);
}

void Handler::setControllerNumberNames(const juce::String& label, const juce::var& names)
{
    if (handler == nullptr)
        return;

    juce::StringArray list;

    if (auto* a = names.getArray())
        for (const auto& n : *a)
            list.add(n.toString());

    handler->setPopupTitle(label);
    handler->setControllerNames(list);
}

void Handler::setUpdateCallback(const juce::var& f)
{
    if (dynamic_cast<WeakCallbackHolder::CallableObject*>(f.getObject()) == nullptr)
        return;

    updateCallback = WeakCallbackHolder(getScriptProcessor(), this, f, 1);
    updateCallback.retainFunction();
    updateCallback.registerCallSource(this, "onMidiAutomationUpdate");
    updateCallback.setThisObject(this);

    const auto data = getAutomationDataObject();
    updateCallback.callSync(&data, 1);
}

void Handler::changeListenerCallback(SafeChangeBroadcaster*)
{
    if (updateCallback)
        updateCallback.callWithValue(getAutomationDataObject());
}

} // namespace runa
