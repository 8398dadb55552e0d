/*
 * Carries out the script calls that module handles have in common: it names a handle, publishes
 * its constants, reads and changes the module, and adds modulators below it. A script call enters
 * through a static call* wrapper, which casts the handle, converts the juce::var arguments and
 * hands them to a member function. That member tests the weak module reference first and falls
 * back to a neutral result such as an empty text, 0 or -1. Derived constructors register their own
 * names and then call addModuleFunctions(). Modulators found or added come back as
 * ScriptingModulator handles, which are frames themselves, so scripts can continue down the module
 * tree from there.
 */
#include "scripting/api/ScriptingObjects.h"

#include "modules/core/Processor.h"
#include "modules/modulators/Modulator.h"
#include "modules/modulators/ModulatorChain.h"
#include "scripting/api/Content.h"
#include "scripting/api/ScriptModuleHandler.h"
#include "scripting/api/ScriptingModulator.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

namespace runa
{

// Gives the base class its constant count before the constructor body runs. It is an upper bound:
// attributes without a valid identifier are counted but not added. A module with 3 attributes and
// script parameters gives 4.
int ScriptingObjects::ModuleHandleFrame::numConstantsFor(const Processor* module, bool withScriptParameters)
{
    const int extra = withScriptParameters ? 1 : 0;
    return module != nullptr ? module->getNumAttributes() + extra : extra;
}

// Maps component names to indices. A null component is skipped without shifting the others, and if
// two components share a name the later index replaces the earlier one.
juce::var ScriptingObjects::ModuleHandleFrame::createScriptParameters(Processor* m)
{
    auto* obj = new juce::DynamicObject();
    // The var takes a counted reference to the new object straight away, so it is released on any
    // exit and obj stays usable while result lives.
    juce::var result(obj);

    if (auto* sp = dynamic_cast<ProcessorWithScriptingContent*>(m))
        if (auto* content = sp->getScriptingContent())
            for (int i = 0; i < content->getNumComponents(); ++i)
                if (auto* c = content->getComponent(i))
                    obj->setProperty(c->getName(), i);

    return result;
}

// The name and constants are a snapshot taken here. Later changes to the module's ID or attributes
// do not alter them, although instanceId() does follow the current ID.
ScriptingObjects::ModuleHandleFrame::ModuleHandleFrame(ProcessorWithScriptingContent* p, Processor* m,
                                                       const juce::String& invalidName, bool withScriptParameters)
    : ConstScriptingObject(p, numConstantsFor(m, withScriptParameters)), module(m)
{
    if (m == nullptr)
    {
        setInstanceName(invalidName);
        return;
    }

    // A module with an empty ID keeps the name the base class gave the handle.
    if (m->getId().isNotEmpty())
        setInstanceName(m->getId());

    if (withScriptParameters)
        addConstant("ScriptParameters", createScriptParameters(m));

    // Each constant holds the attribute's own index, not a running count. If the second of three
    // attributes has no identifier, the other two still get 0 and 2, the numbers getAttribute()
    // and setAttribute() expect.
    for (int i = 0; i < m->getNumAttributes(); ++i)
    {
        const auto id = m->getParameterId(i);

        // an attribute without an identifier cannot be named
        if (id.isValid())
            addConstant(id.toString(), i);
    }
}

ScriptingObjects::ModuleHandleFrame::~ModuleHandleFrame() = default;

juce::Identifier ScriptingObjects::ModuleHandleFrame::instanceId() const
{
    static const juce::Identifier invalid("Invalid");

    if (auto* m = module.get())
    {
        const auto id = m->getId();
        // juce::Identifier must not be made from an empty text, so a module without an ID falls
        // back to the name held by the base class.
        return id.isNotEmpty() ? juce::Identifier(id) : ConstScriptingObject::instanceId();
    }

    return invalid;
}

void ScriptingObjects::ModuleHandleFrame::setAttribute(int index, float newValue)
{
    if (checkValidObject())
        module->setAttribute(index, newValue, getDefaultAttributeNotification());
}

juce::String ScriptingObjects::ModuleHandleFrame::getId() const
{
    return checkValidObject() ? module->getId() : juce::String();
}

float ScriptingObjects::ModuleHandleFrame::getAttribute(int index) const
{
    return checkValidObject() ? module->getAttribute(index) : 0.0f;
}

juce::String ScriptingObjects::ModuleHandleFrame::getAttributeId(int index) const
{
    // With 3 attributes, indices 0 to 2 pass; -1 and 3 give an empty text and the module is not
    // asked.
    if (!checkValidObject() || !juce::isPositiveAndBelow(index, module->getNumAttributes()))
        return {};

    return module->getParameterId(index).toString();
}

int ScriptingObjects::ModuleHandleFrame::getAttributeIndex(const juce::String& id) const
{
    // An empty text stops here because a juce::Identifier cannot be built from one; the result is
    // -1, as for a missing module.
    if (!checkValidObject() || id.isEmpty())
        return -1;

    return module->getParameterIndex(juce::Identifier(id));
}

int ScriptingObjects::ModuleHandleFrame::getNumAttributes() const
{
    return checkValidObject() ? module->getNumAttributes() : 0;
}

void ScriptingObjects::ModuleHandleFrame::setBypassed(bool shouldBeBypassed)
{
    if (checkValidObject())
        module->setBypassed(shouldBeBypassed, dispatch::DispatchType::sendNotification);
}

bool ScriptingObjects::ModuleHandleFrame::isBypassed() const
{
    return checkValidObject() && module->isBypassed();
}

juce::String ScriptingObjects::ModuleHandleFrame::exportState() const
{
    return checkValidObject() ? getStateAsBase64(module.get(), false, false) : juce::String();
}

juce::String ScriptingObjects::ModuleHandleFrame::exportScriptControls() const
{
    if (!checkValidObject())
        return {};

    auto* sp = dynamic_cast<ProcessorWithScriptingContent*>(module.get());

    // Being the wrong kind of module is reported as a script error, while a missing module or a
    // script processor without content quietly gives an empty text.
    if (sp == nullptr)
    {
        reportObjectError(this, "exportScriptControls can only be used on Script Processors");
        return {};
    }

    auto* content = sp->getScriptingContent();
    return content != nullptr ? base64FromValueTree(content->exportAsValueTree()) : juce::String();
}

void ScriptingObjects::ModuleHandleFrame::restoreScriptControls(const juce::String& base64Controls)
{
    if (!checkValidObject())
        return;

    auto* sp = dynamic_cast<ProcessorWithScriptingContent*>(module.get());

    // The same distinction as in exportScriptControls(): only a module that is no script processor
    // is reported, and the other cases return without changing anything.
    if (sp == nullptr)
    {
        reportObjectError(this, "restoreScriptControls can only be used on Script Processors");
        return;
    }

    auto* content = sp->getScriptingContent();

    if (content == nullptr)
        return;

    // text that does not decode leaves the controls as they are
    const auto v = valueTreeFromBase64(base64Controls);

    if (v.isValid())
        content->restoreAllControlsFromPreset(v);
}

// Accepts any index, so callers can pass script values straight in. With 2 children, -1 and 2 both
// give null, which the callers' dynamic_cast passes on as null.
Processor* ScriptingObjects::ModuleHandleFrame::childAt(int index) const
{
    auto* m = module.get();
    return m != nullptr && juce::isPositiveAndBelow(index, m->getNumChildren()) ? m->getChild(index) : nullptr;
}

// The chain is looked up among the children of this handle's module, and the adding itself is left
// to a ScriptModuleHandler that lives only for this call. The new handle belongs to the calling
// script processor, not to the module it points at.
juce::var ScriptingObjects::ModuleHandleFrame::addModulator(int chainIndex, const juce::String& type,
                                                            const juce::String& id)
{
    if (!checkValidObject())
        return {};

    auto* chain = dynamic_cast<ModulatorChain*>(childAt(chainIndex));

    if (chain == nullptr)
        reportObjectError(this, "Modulator Chain with index " + juce::String(chainIndex) + " does not exist");

    ScriptModuleHandler handler(module.get(), dynamic_cast<JavascriptProcessor*>(getScriptProcessor()));
    auto* m = dynamic_cast<Modulator*>(handler.addModule(chain, type, id, -1));

    // A result that is null or no Modulator gives a void value, so a script never receives a
    // handle bound to nothing from this point.
    if (m == nullptr)
        return {};

    return juce::var(new ScriptingModulator(getScriptProcessor(), m));
}

// Serves both the plain and the static script call, which differ only in isStatic. Unlike
// addModulator(), it reports nothing itself when the chain is missing but returns undefined.
juce::var ScriptingObjects::ModuleHandleFrame::addGlobalModulator(int chainIndex, const juce::var& source,
                                                                  const juce::String& id, bool isStatic)
{
    // A number or text as source has no object, so the cast gives null and the call ends in
    // undefined. Only a modulator handle gets past this.
    auto* handle = dynamic_cast<ScriptingModulator*>(source.getObject());

    if (module.get() == nullptr || handle == nullptr)
        return juce::var::undefined();

    auto* chain = dynamic_cast<ModulatorChain*>(childAt(chainIndex));

    if (chain == nullptr)
        return juce::var::undefined();

    ScriptModuleHandler handler(module.get(), dynamic_cast<JavascriptProcessor*>(getScriptProcessor()));
    auto* m =
        handler.addAndConnectToGlobalModulator(chain, dynamic_cast<Modulator*>(handle->getModule()), id, isStatic);

    return juce::var(new ScriptingModulator(getScriptProcessor(), m));
}

void ScriptingObjects::ModuleHandleFrame::restoreState(const juce::String& base64State)
{
    if (!checkValidObject())
        return;

    // text that does not decode leaves the module untouched
    restoreStateFromBase64(module.get(), base64State, false);
}

// Call this at the end of a derived constructor, once its own names are registered. setAttribute
// and restoreState are not added here, so a handle offering them has to register them itself.
void ScriptingObjects::ModuleHandleFrame::addModuleFunctions(bool withScriptControls, bool withModulatorChain)
{
    // The auto parameter lets one lambda take wrappers with different numbers of arguments, since
    // each keeps its exact function type when it reaches addFunction(). index and numArgs only
    // receive what findFunction() writes and are then dropped.
    const auto addMissing = [this](const char* name, auto f)
    {
        int index = 0, numArgs = 0;

        if (!findFunction(name, index, numArgs))
            addFunction(name, f);
    };

    addMissing("getId", callGetId);
    addMissing("getAttribute", callGetAttribute);
    addMissing("getAttributeId", callGetAttributeId);
    addMissing("getAttributeIndex", callGetAttributeIndex);
    addMissing("getNumAttributes", callGetNumAttributes);
    addMissing("setBypassed", callSetBypassed);
    addMissing("isBypassed", callIsBypassed);
    addMissing("exportState", callExportState);

    if (withScriptControls)
    {
        addMissing("exportScriptControls", callExportScriptControls);
        addMissing("restoreScriptControls", callRestoreScriptControls);
    }

    if (withModulatorChain)
        addMissing("getModulatorChain", callGetModulatorChain);
}

//==============================================================================
namespace module_handle_frame_cpp
{
// Unchecked downcast shared by the call* wrappers. It is valid only for handles derived from
// ModuleHandleFrame, so these wrappers must not be registered on another kind of ApiClass.
ScriptingObjects::ModuleHandleFrame& frame(ApiClass* handle)
{
    return *static_cast<ScriptingObjects::ModuleHandleFrame*>(handle);
}
} // namespace module_handle_frame_cpp

juce::var ScriptingObjects::ModuleHandleFrame::callSetAttribute(ApiClass* handle, juce::var index, juce::var value)
{
    // The conversions follow juce::var, so a text such as "0.5" is accepted as the number 0.5.
    module_handle_frame_cpp::frame(handle).setAttribute(VarKind::toInt(index),
                                                        static_cast<float>(static_cast<double>(value)));
    return juce::var::undefined();
}

juce::var ScriptingObjects::ModuleHandleFrame::callRestoreState(ApiClass* handle, juce::var base64State)
{
    // restoreState() is virtual, so this one wrapper also reaches the version of a handle class
    // that overrides it.
    module_handle_frame_cpp::frame(handle).restoreState(base64State.toString());
    return juce::var::undefined();
}

juce::var ScriptingObjects::ModuleHandleFrame::callGetId(ApiClass* handle)
{
    return module_handle_frame_cpp::frame(handle).getId();
}

juce::var ScriptingObjects::ModuleHandleFrame::callGetAttribute(ApiClass* handle, juce::var index)
{
    return module_handle_frame_cpp::frame(handle).getAttribute(VarKind::toInt(index));
}

juce::var ScriptingObjects::ModuleHandleFrame::callGetAttributeId(ApiClass* handle, juce::var index)
{
    return module_handle_frame_cpp::frame(handle).getAttributeId(VarKind::toInt(index));
}

juce::var ScriptingObjects::ModuleHandleFrame::callGetAttributeIndex(ApiClass* handle, juce::var id)
{
    return module_handle_frame_cpp::frame(handle).getAttributeIndex(id.toString());
}

juce::var ScriptingObjects::ModuleHandleFrame::callGetNumAttributes(ApiClass* handle)
{
    return module_handle_frame_cpp::frame(handle).getNumAttributes();
}

juce::var ScriptingObjects::ModuleHandleFrame::callSetBypassed(ApiClass* handle, juce::var shouldBeBypassed)
{
    module_handle_frame_cpp::frame(handle).setBypassed(static_cast<bool>(shouldBeBypassed));
    return juce::var::undefined();
}

juce::var ScriptingObjects::ModuleHandleFrame::callIsBypassed(ApiClass* handle)
{
    return module_handle_frame_cpp::frame(handle).isBypassed();
}

juce::var ScriptingObjects::ModuleHandleFrame::callExportState(ApiClass* handle)
{
    return module_handle_frame_cpp::frame(handle).exportState();
}

juce::var ScriptingObjects::ModuleHandleFrame::callExportScriptControls(ApiClass* handle)
{
    return module_handle_frame_cpp::frame(handle).exportScriptControls();
}

juce::var ScriptingObjects::ModuleHandleFrame::callRestoreScriptControls(ApiClass* handle, juce::var base64Controls)
{
    module_handle_frame_cpp::frame(handle).restoreScriptControls(base64Controls.toString());
    return juce::var::undefined();
}

juce::var ScriptingObjects::ModuleHandleFrame::callGetModulatorChain(ApiClass* handle, juce::var chainIndex)
{
    auto& f = module_handle_frame_cpp::frame(handle);

    // Leaves with a void value before the lookup; otherwise a missing module would be reported as
    // a chain index that does not exist.
    if (!f.checkValidObject())
        return {};

    // Tests for a Modulator, whereas addModulator() asks for a ModulatorChain, because the handle
    // built below takes a Modulator.
    auto* chain = dynamic_cast<Modulator*>(f.childAt(VarKind::toInt(chainIndex)));

    if (chain == nullptr)
        reportObjectError(&f, "Modulator Chain with index " + chainIndex.toString() + " does not exist");

    return juce::var(new ScriptingModulator(f.getScriptProcessor(), chain));
}

juce::var ScriptingObjects::ModuleHandleFrame::callAddModulator(ApiClass* handle, juce::var chainIndex, juce::var type,
                                                                juce::var id)
{
    return module_handle_frame_cpp::frame(handle).addModulator(VarKind::toInt(chainIndex), type.toString(),
                                                               id.toString());
}

juce::var ScriptingObjects::ModuleHandleFrame::callAddGlobalModulator(ApiClass* handle, juce::var chainIndex,
                                                                      juce::var source, juce::var id)
{
    // source stays a juce::var, unlike the other arguments, because addGlobalModulator() needs the
    // handle object inside it.
    return module_handle_frame_cpp::frame(handle).addGlobalModulator(VarKind::toInt(chainIndex), source, id.toString(),
                                                                     false);
}

juce::var ScriptingObjects::ModuleHandleFrame::callAddStaticGlobalModulator(ApiClass* handle, juce::var chainIndex,
                                                                            juce::var source, juce::var id)
{
    return module_handle_frame_cpp::frame(handle).addGlobalModulator(VarKind::toInt(chainIndex), source, id.toString(),
                                                                     true);
}

} // namespace runa
