#include "scripting/api/Content.h"

#include "core/util/FloatSanitizers.h"
#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "modules/core/Processor.h"
#include "modules/core/ProcessorIterator.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

#include <cmath>

namespace runa
{

namespace content_cpp
{

using Content = ScriptingApi::Content;
using Component = ScriptingApi::Content::ScriptComponent;

Content& content(ApiClass* o)
{
    return *static_cast<Content*>(o);
}

Component& component(ApiClass* o)
{
    return *static_cast<Component*>(o);
}

juce::var add(ApiClass* o, const char* type, const juce::var& name, const juce::var& x, const juce::var& y)
{
    if (auto* c =
            content(o).addComponent(type, juce::Identifier(name.toString()), static_cast<int>(x), static_cast<int>(y)))
        return juce::var(c);

    throw juce::String("Can't create component " + name.toString());
}

struct ContentWrapper
{
    static juce::var addKnob(ApiClass* o, juce::var n, juce::var x, juce::var y)
    {
        return add(o, "ScriptSlider", n, x, y);
    }
    static juce::var addButton(ApiClass* o, juce::var n, juce::var x, juce::var y)
    {
        return add(o, "ScriptButton", n, x, y);
    }
    static juce::var addComboBox(ApiClass* o, juce::var n, juce::var x, juce::var y)
    {
        return add(o, "ScriptComboBox", n, x, y);
    }
    static juce::var addPanel(ApiClass* o, juce::var n, juce::var x, juce::var y)
    {
        return add(o, "ScriptPanel", n, x, y);
    }
    static juce::var addLabel(ApiClass* o, juce::var n, juce::var x, juce::var y)
    {
        return add(o, "ScriptLabel", n, x, y);
    }
    static juce::var getComponent(ApiClass* o, juce::var n)
    {
        if (auto* c = content(o).getComponentWithName(juce::Identifier(n.toString())))
            return juce::var(c);

        return {};
    }
    static juce::var makeFrontInterface(ApiClass* o, juce::var w, juce::var h)
    {
        content(o).makeFrontInterface(static_cast<int>(w), static_cast<int>(h));
        return {};
    }
};

struct ComponentWrapper
{
    static juce::var set(ApiClass* o, juce::var id, juce::var v)
    {
        component(o).setScriptObjectProperty(juce::Identifier(id.toString()), v);
        return {};
    }
    static juce::var get(ApiClass* o, juce::var id)
    {
        return component(o).getScriptObjectProperty(juce::Identifier(id.toString()));
    }
    static juce::var setValue(ApiClass* o, juce::var v)
    {
        component(o).setValue(v);
        return {};
    }
    static juce::var getValue(ApiClass* o) { return component(o).getValue(); }
    static juce::var changed(ApiClass* o)
    {
        component(o).changed();
        return {};
    }
    static juce::var setControlCallback(ApiClass* o, juce::var f)
    {
        component(o).setControlCallback(f);
        return {};
    }
    static juce::var setRange(ApiClass* o, juce::var mn, juce::var mx, juce::var step)
    {
        auto& c = component(o);
        c.setScriptObjectProperty("min", mn);
        c.setScriptObjectProperty("max", mx);
        c.setScriptObjectProperty("stepSize", step);
        return {};
    }
    static juce::var getId(ApiClass* o) { return component(o).getName().toString(); }
};

const char* const numericProperties[] = {"x",
                                         "y",
                                         "width",
                                         "height",
                                         "min",
                                         "max",
                                         "stepSize",
                                         "middlePosition",
                                         "defaultValue",
                                         "numStrips",
                                         "scaleFactor",
                                         "mouseSensitivity",
                                         "radioGroup",
                                         "fontSize",
                                         "FontSize",
                                         "sliderAmount",
                                         "alpha",
                                         "offset",
                                         "scale",
                                         "borderSize",
                                         "borderRadius"};

} // namespace content_cpp

//==============================================================================
ScriptingApi::Content::Content(ProcessorWithScriptingContent* p) : ConstScriptingObject(p, 0)
{
    using W = content_cpp::ContentWrapper;

    addFunction("addKnob", W::addKnob);
    addFunction("addButton", W::addButton);
    addFunction("addComboBox", W::addComboBox);
    addFunction("addPanel", W::addPanel);
    addFunction("addLabel", W::addLabel);
    addFunction("getComponent", W::getComponent);
    addFunction("makeFrontInterface", W::makeFrontInterface);
}

ScriptingApi::Content::~Content()
{
    releaseComponentBindings();
}

ScriptingApi::Content::ScriptComponent* ScriptingApi::Content::getComponent(int index) const
{
    return components[index].get();
}

ScriptingApi::Content::ScriptComponent* ScriptingApi::Content::getComponentWithName(const juce::Identifier& n) const
{
    for (auto* c : components)
        if (c->getName() == n)
            return c;

    return nullptr;
}

int ScriptingApi::Content::getComponentIndex(const juce::Identifier& n) const
{
    for (int i = 0; i < components.size(); ++i)
        if (components.getUnchecked(i)->getName() == n)
            return i;

    return -1;
}

ScriptingApi::Content::ScriptComponent* ScriptingApi::Content::addComponent(const juce::Identifier& type,
                                                                            const juce::Identifier& n, int x, int y)
{
    if (!n.isValid())
        return nullptr;

    if (auto* existing = getComponentWithName(n))
    {
        if (existing->getType() != type)
            return nullptr;

        existing->setScriptObjectProperty("x", x);
        existing->setScriptObjectProperty("y", y);
        return existing;
    }

    if (!creationAllowed)
        return nullptr;

    juce::ValueTree child("Component");
    child.setProperty("type", type.toString(), nullptr);
    child.setProperty("id", n.toString(), nullptr);
    child.setProperty("x", x, nullptr);
    child.setProperty("y", y, nullptr);
    contentProperties.addChild(child, -1, nullptr);

    auto* p = getScriptProcessor();
    ScriptComponent* c = nullptr;

    if (type == juce::Identifier("ScriptSlider"))
        c = new ScriptSlider(p, this, n, child);
    else if (type == juce::Identifier("ScriptButton"))
        c = new ScriptButton(p, this, n, child);
    else if (type == juce::Identifier("ScriptComboBox"))
        c = new ScriptComboBox(p, this, n, child);
    else if (type == juce::Identifier("ScriptPanel"))
        c = new ScriptPanel(p, this, n, child);
    else
        c = new ScriptLabel(p, this, n, child);

    components.add(c);
    return c;
}

void ScriptingApi::Content::makeFrontInterface(int newWidth, int newHeight)
{
    width = newWidth;
    height = newHeight;

    if (auto* jmp = dynamic_cast<JavascriptMidiProcessor*>(getScriptProcessor()))
        jmp->addToFront(true);
}

juce::ValueTree ScriptingApi::Content::exportAsValueTree() const
{
    juce::ValueTree v("Content");

    for (auto* c : components)
    {
        if (!static_cast<bool>(c->getScriptObjectProperty("saveInPreset")))
            continue;

        juce::ValueTree child("Control");
        child.setProperty("type", c->getType().toString(), nullptr);
        child.setProperty("id", c->getName().toString(), nullptr);

        const auto value = c->getValue();

        if (value.isArray() || value.isObject())
            child.setProperty("value", "JSON" + juce::JSON::toString(value, true), nullptr);
        else
            child.setProperty("value", value, nullptr);

        v.addChild(child, -1, nullptr);
    }

    return v;
}

void ScriptingApi::Content::restoreAllControlsFromPreset(const juce::ValueTree& v)
{
    auto* p = getScriptProcessor();

    for (auto* c : components)
    {
        if (!static_cast<bool>(c->getScriptObjectProperty("saveInPreset")))
            continue;

        const auto child = v.getChildWithProperty("id", c->getName().toString());

        if (!child.isValid())
            continue;

        auto value = child.getProperty("value");

        if (value.isString() && value.toString().startsWith("JSON"))
            value = juce::JSON::parse(value.toString().substring(4));

        c->setValue(value);

        if (p != nullptr)
            p->controlCallback(c, value);
    }
}

void ScriptingApi::Content::openCreationPhase()
{
    creationAllowed = true;
}

void ScriptingApi::Content::closeCreationPhase()
{
    creationAllowed = false;
    initialised = true;
}

void ScriptingApi::Content::releaseComponentBindings()
{
    for (auto* c : components)
        c->releaseBindings();
}

void ScriptingApi::Content::clearComponents()
{
    components.clear();
    contentProperties.removeAllChildren(nullptr);
}

juce::Identifier ScriptingApi::Content::getPropertyTreeId(int index) const
{
    const auto id = contentProperties.getChild(index).getProperty("id").toString();
    return id.isNotEmpty() ? juce::Identifier(id) : juce::Identifier();
}

int ScriptingApi::Content::getNumPropertyEntries() const
{
    int count = 0;
    std::function<void(const juce::ValueTree&)> countChildren = [&](const juce::ValueTree& t)
    {
        for (const auto& child : t)
        {
            ++count;
            countChildren(child);
        }
    };

    countChildren(contentProperties);
    return count;
}

void ScriptingApi::Content::sanitizeNumericProperties(juce::ValueTree v)
{
    for (const auto* name : content_cpp::numericProperties)
    {
        const juce::Identifier id(name);

        if (v.hasProperty(id))
        {
            auto f = static_cast<float>(static_cast<double>(v.getProperty(id)));

            if (!std::isfinite(f))
                f = 0.0f;

            FloatSanitizers::sanitizeFloatNumber(f);
            v.setProperty(id, f, nullptr);
        }
    }

    for (auto child : v)
        sanitizeNumericProperties(child);
}

//==============================================================================
ScriptingApi::Content::ScriptComponent::ScriptComponent(ProcessorWithScriptingContent* p, Content* parentContent,
                                                        const juce::Identifier& componentName, juce::ValueTree t)
    : ConstScriptingObject(p, 0), parent(parentContent), name(componentName), propertyTree(t)
{
    using W = content_cpp::ComponentWrapper;

    addFunction("set", W::set);
    addFunction("get", W::get);
    addFunction("setValue", W::setValue);
    addFunction("getValue", W::getValue);
    addFunction("changed", W::changed);
    addFunction("setControlCallback", W::setControlCallback);
    addFunction("setRange", W::setRange);
    addFunction("getId", W::getId);

    for (const auto& [id, v] :
         std::initializer_list<std::pair<const char*, juce::var>>{{"text", componentName.toString()},
                                                                  {"visible", true},
                                                                  {"enabled", true},
                                                                  {"x", 0},
                                                                  {"y", 0},
                                                                  {"width", 128},
                                                                  {"height", 48},
                                                                  {"min", 0.0},
                                                                  {"max", 1.0},
                                                                  {"defaultValue", 0.0},
                                                                  {"tooltip", ""},
                                                                  {"saveInPreset", true},
                                                                  {"isPluginParameter", false},
                                                                  {"pluginParameterName", ""},
                                                                  {"isMetaParameter", false},
                                                                  {"linkedTo", ""},
                                                                  {"macroControl", -1},
                                                                  {"processorId", ""},
                                                                  {"parameterId", ""},
                                                                  {"automationID", ""}})
        defaults.set(id, v);
}

ScriptingApi::Content::ScriptComponent::~ScriptComponent() = default;

juce::var ScriptingApi::Content::ScriptComponent::getValue() const
{
    return value;
}

void ScriptingApi::Content::ScriptComponent::setValue(const juce::var& newValue)
{
    value = newValue;
}

juce::var ScriptingApi::Content::ScriptComponent::getScriptObjectProperty(const juce::Identifier& id) const
{
    if (propertyTree.hasProperty(id))
        return propertyTree.getProperty(id);

    if (auto* v = defaults.getVarPointer(id))
        return *v;

    return juce::var::undefined();
}

void ScriptingApi::Content::ScriptComponent::setScriptObjectProperty(const juce::Identifier& id,
                                                                     const juce::var& newValue)
{
    if (!defaults.contains(id))
        throw juce::String("the property " + id.toString() + " does not exist");

    propertyTree.setProperty(id, newValue, nullptr);

    if (id == juce::Identifier("macroControl"))
        macroIndex = static_cast<int>(newValue);
    else if (id == juce::Identifier("processorId") || id == juce::Identifier("parameterId"))
        updateConnection();
    else if (id == juce::Identifier("defaultValue") && value.isVoid())
        value = newValue;
}

void ScriptingApi::Content::ScriptComponent::updateConnection()
{
    connectedProcessor = nullptr;
    connectedParameterIndex = -1;

    const auto processorId = getScriptObjectProperty("processorId").toString();
    const auto parameterId = getScriptObjectProperty("parameterId").toString();
    auto* sp = getScriptProcessor();

    if (processorId.isEmpty() || sp == nullptr || sp->getMainController() == nullptr)
        return;

    auto* chain = sp->getMainController()->getMainSynthChain();

    if (chain == nullptr)
        return;

    ProcessorIterator<Processor> it(chain);

    while (auto* p = it.getNextProcessor())
    {
        if (p->getId() != processorId)
            continue;

        connectedProcessor = p;

        if (parameterId == "Intensity")
            connectedParameterIndex = -2;
        else if (parameterId == "Bypass")
            connectedParameterIndex = -3;
        else if (parameterId == "Enabled")
            connectedParameterIndex = -4;
        else if (parameterId.isNotEmpty())
            connectedParameterIndex = p->getParameterIndex(juce::Identifier(parameterId));

        return;
    }
}

Processor* ScriptingApi::Content::ScriptComponent::getConnectedProcessor() const
{
    return connectedProcessor.get();
}

ScriptingApi::Content::ScriptComponent* ScriptingApi::Content::ScriptComponent::getLinkedComponent() const
{
    const auto target = getScriptObjectProperty("linkedTo").toString();

    if (target.isEmpty() || parent == nullptr)
        return nullptr;

    return parent->getComponentWithName(juce::Identifier(target));
}

void ScriptingApi::Content::ScriptComponent::changed()
{
    auto* sp = getScriptProcessor();

    if (sp == nullptr)
        return;

    auto* mc = sp->getMainController();
    const bool wasDeferred = mc != nullptr && mc->deferHostUpdates.exchange(true);

    sp->controlCallback(this, value);

    if (mc != nullptr)
        mc->deferHostUpdates.store(wasDeferred);
}

void ScriptingApi::Content::ScriptComponent::setControlCallback(const juce::var& f)
{
    controlCallback = std::make_unique<WeakCallbackHolder>(getScriptProcessor(), f, 2);
    controlCallback->setHighPriority(true);
}

void ScriptingApi::Content::ScriptComponent::releaseBindings()
{
    controlCallback.reset();
}

//==============================================================================
ScriptingApi::Content::ScriptSlider::ScriptSlider(ProcessorWithScriptingContent* p, Content* c,
                                                  const juce::Identifier& n, juce::ValueTree t)
    : ScriptComponent(p, c, n, t)
{
    setDefault("mode", "Linear");
    setDefault("stepSize", 0.01);
    setDefault("middlePosition", -1.0);
    setDefault("suffix", "");
    setDefault("style", "Knob");
    setValue(0.0);
}

ValueToTextConverter ScriptingApi::Content::ScriptSlider::getValueToTextConverter() const
{
    ValueToTextConverter c;
    const auto mode = getScriptObjectProperty("mode").toString();

    if (mode == "Frequency")
    {
        c.active = true;
        c.valueToText = [](double v)
        { return v < 1000.0 ? juce::String(juce::roundToInt(v)) + " Hz" : juce::String(v / 1000.0, 1) + " kHz"; };
        c.textToValue = [](const juce::String& s)
        { return s.containsIgnoreCase("kHz") ? s.getDoubleValue() * 1000.0 : s.getDoubleValue(); };
    }
    else if (mode == "Time")
    {
        c.active = true;
        c.valueToText = [](double v)
        { return v < 1000.0 ? juce::String(juce::roundToInt(v)) + " ms" : juce::String(v / 1000.0, 1) + " s"; };
        c.textToValue = [](const juce::String& s)
        { return s.endsWithIgnoreCase(" s") ? s.getDoubleValue() * 1000.0 : s.getDoubleValue(); };
    }
    else if (mode == "NormalizedPercentage")
    {
        c.active = true;
        c.valueToText = [](double v) { return juce::String(juce::roundToInt(v * 100.0)) + "%"; };
        c.textToValue = [](const juce::String& s) { return s.getDoubleValue() / 100.0; };
    }

    return c;
}

ScriptingApi::Content::ScriptButton::ScriptButton(ProcessorWithScriptingContent* p, Content* c,
                                                  const juce::Identifier& n, juce::ValueTree t)
    : ScriptComponent(p, c, n, t)
{
    setDefault("radioGroup", 0);
    setDefault("isMomentary", false);
    setValue(0.0);
}

ValueToTextConverter ScriptingApi::Content::ScriptButton::getValueToTextConverter() const
{
    ValueToTextConverter c;
    c.active = true;
    c.items = {"Off", "On"};
    return c;
}

ScriptingApi::Content::ScriptComboBox::ScriptComboBox(ProcessorWithScriptingContent* p, Content* c,
                                                      const juce::Identifier& n, juce::ValueTree t)
    : ScriptComponent(p, c, n, t)
{
    setDefault("items", "");
    setDefault("min", 1.0);
    setDefault("defaultValue", 1.0);
    setValue(1.0);
}

juce::StringArray ScriptingApi::Content::ScriptComboBox::getItemList() const
{
    return juce::StringArray::fromLines(getScriptObjectProperty("items").toString());
}

ValueToTextConverter ScriptingApi::Content::ScriptComboBox::getValueToTextConverter() const
{
    ValueToTextConverter c;
    c.active = true;
    c.items = getItemList();
    return c;
}

ScriptingApi::Content::ScriptPanel::ScriptPanel(ProcessorWithScriptingContent* p, Content* c, const juce::Identifier& n,
                                                juce::ValueTree t)
    : ScriptComponent(p, c, n, t)
{
    setDefault("stepSize", 0.0);
    setDefault("saveInPreset", false);
    setValue(0.0);
}

void ScriptingApi::Content::ScriptPanel::repaintOnScriptThread()
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;

    if (mc == nullptr)
        return;

    if (mc->getKillStateHandler().getCurrentThread() == ThreadRole::ScriptingThread)
    {
        repaintNow();
        return;
    }

    juce::WeakReference<JavascriptThreadPool::PaintTarget> self(this);

    mc->getJavascriptThreadPool().addJob(JavascriptThreadPool::Type::LowPriorityCallback,
                                         dynamic_cast<JavascriptProcessor*>(sp),
                                         [self](JavascriptProcessor*)
                                         {
                                             if (auto* panel = self.get())
                                                 panel->repaintNow();

                                             return juce::Result::ok();
                                         });
}

ScriptingApi::Content::ScriptLabel::ScriptLabel(ProcessorWithScriptingContent* p, Content* c, const juce::Identifier& n,
                                                juce::ValueTree t)
    : ScriptComponent(p, c, n, t)
{
    setDefault("saveInPreset", false);
    setValue(juce::String());
}

} // namespace runa
