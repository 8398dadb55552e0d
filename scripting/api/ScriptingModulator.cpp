/*
 * Exposes a modulator to scripts, adding intensity, polarity, output level, table access and
 * global connections to the calls shared by module handles. Script calls arrive at static
 * functions, either the inherited call* ones or those of Wrapper, which convert the juce::var
 * arguments and forward to the members. The handle looks at one module from two sides: the weak
 * reference of the base class, and a Modulation pointer taken once at construction. That pointer
 * does not notice when the module goes, so the members test checkValidObject() before they use it.
 */
#include "scripting/api/ScriptingModulator.h"

#include "modules/data/LookupTableProcessor.h"
#include "modules/modulators/GlobalModulator.h"
#include "modules/modulators/Modulation.h"
#include "modules/modulators/Modulator.h"
#include "scripting/api/ScriptingTableProcessor.h"
#include "scripting/interpreter/VarKind.h"

namespace runa
{

// Adapters from the calling form that addFunction() takes, a handle plus juce::var arguments, to
// the typed members. Setters return undefined, since a script call always has to yield some value.
struct ScriptingObjects::ScriptingModulator::Wrapper
{
    // The cast is unchecked; it holds because these functions are registered only by the
    // constructor of ScriptingModulator, on the object itself.
    static ScriptingModulator& self(ApiClass* o) { return *static_cast<ScriptingModulator*>(o); }

    static juce::var getType(ApiClass* o) { return self(o).getType(); }

    static juce::var setIntensity(ApiClass* o, juce::var v)
    {
        self(o).setIntensity(static_cast<float>(static_cast<double>(v)));
        return juce::var::undefined();
    }

    static juce::var getIntensity(ApiClass* o) { return self(o).getIntensity(); }

    static juce::var setIsBipolar(ApiClass* o, juce::var v)
    {
        self(o).setIsBipolar(static_cast<bool>(v));
        return juce::var::undefined();
    }

    static juce::var isBipolar(ApiClass* o) { return self(o).isBipolar(); }
    static juce::var getCurrentLevel(ApiClass* o) { return self(o).getCurrentLevel(); }
    static juce::var asTableProcessor(ApiClass* o) { return self(o).asTableProcessor(); }

    static juce::var connectToGlobalModulator(ApiClass* o, juce::var containerId, juce::var modulatorId)
    {
        return self(o).connectToGlobalModulator(containerId.toString(), modulatorId.toString());
    }

    static juce::var getGlobalModulatorId(ApiClass* o) { return self(o).getGlobalModulatorId(); }
};

// The cast to Modulation gives null for a null module and for a modulator that is no Modulation.
// In both cases the handle is still built, and the intensity and polarity calls then have no
// effect or return 0 or false.
ScriptingObjects::ScriptingModulator::ScriptingModulator(ProcessorWithScriptingContent* p, Modulator* m)
    : ModuleHandleFrame(p, m, "Invalid Modulator"), modulation(dynamic_cast<Modulation*>(m))
{
    addFunction(RUNA_API_NAME("getId"), callGetId);
    addFunction(RUNA_API_NAME("getType"), Wrapper::getType);
    addFunction(RUNA_API_NAME("setAttribute"), callSetAttribute);
    addFunction(RUNA_API_NAME("setBypassed"), callSetBypassed);
    addFunction(RUNA_API_NAME("isBypassed"), callIsBypassed);
    addFunction(RUNA_API_NAME("setIntensity"), Wrapper::setIntensity);
    addFunction(RUNA_API_NAME("getIntensity"), Wrapper::getIntensity);
    addFunction(RUNA_API_NAME("setIsBipolar"), Wrapper::setIsBipolar);
    addFunction(RUNA_API_NAME("isBipolar"), Wrapper::isBipolar);
    addFunction(RUNA_API_NAME("getAttribute"), callGetAttribute);
    addFunction(RUNA_API_NAME("getAttributeId"), callGetAttributeId);
    addFunction(RUNA_API_NAME("getAttributeIndex"), callGetAttributeIndex);
    addFunction(RUNA_API_NAME("getCurrentLevel"), Wrapper::getCurrentLevel);
    addFunction(RUNA_API_NAME("exportState"), callExportState);
    addFunction(RUNA_API_NAME("restoreState"), callRestoreState);
    addFunction(RUNA_API_NAME("getNumAttributes"), callGetNumAttributes);
    addFunction(RUNA_API_NAME("restoreScriptControls"), callRestoreScriptControls);
    addFunction(RUNA_API_NAME("exportScriptControls"), callExportScriptControls);
    addFunction(RUNA_API_NAME("addModulator"), callAddModulator);
    addFunction(RUNA_API_NAME("addGlobalModulator"), callAddGlobalModulator);
    addFunction(RUNA_API_NAME("addStaticGlobalModulator"), callAddStaticGlobalModulator);
    addFunction(RUNA_API_NAME("getModulatorChain"), callGetModulatorChain);
    addFunction(RUNA_API_NAME("asTableProcessor"), Wrapper::asTableProcessor);
    addFunction(RUNA_API_NAME("connectToGlobalModulator"), Wrapper::connectToGlobalModulator);
    addFunction(RUNA_API_NAME("getGlobalModulatorId"), Wrapper::getGlobalModulatorId);
    // Runs after the registrations above because it skips names it already finds. Both groups are
    // requested here, the interface-control calls and getModulatorChain.
    addModuleFunctions(true, true);
}

ScriptingObjects::ScriptingModulator::~ScriptingModulator() = default;

juce::String ScriptingObjects::ScriptingModulator::debugValueText() const
{
    return checkValidObject() ? juce::String(getModule()->getOutputValue(), 2) : juce::String("0.0");
}

juce::String ScriptingObjects::ScriptingModulator::getType() const
{
    return checkValidObject() ? getModule()->getType().toString() : juce::String();
}

void ScriptingObjects::ScriptingModulator::setIntensity(float newIntensity)
{
    // The validity check has to come first: once the module is gone, modulation still holds its
    // old address and is not null.
    if (!checkValidObject() || modulation == nullptr)
        return;

    switch (modulation->getMode())
    {
    case Modulation::GainMode:
        modulation->setIntensity(juce::jlimit(0.0f, 1.0f, newIntensity));
        break;
    case Modulation::PitchMode:
        // Scripts speak in semitones while the modulation stores a fraction of an octave: 6
        // becomes 0.5, -3 becomes -0.25, and 24 is first clamped to 12 and so becomes 1.0.
        modulation->setIntensity(juce::jlimit(-12.0f, 12.0f, newIntensity) / 12.0f);
        break;
    default:
        modulation->setIntensity(juce::jlimit(-1.0f, 1.0f, newIntensity));
        break;
    }
}

float ScriptingObjects::ScriptingModulator::getIntensity() const
{
    if (!checkValidObject() || modulation == nullptr)
        return 0.0f;

    const auto i = modulation->getIntensity();
    // Undoes the division in setIntensity(), so a stored pitch intensity of 0.5 reads back as 6
    // semitones. Other modes are stored unscaled and need no conversion.
    return modulation->getMode() == Modulation::PitchMode ? i * 12.0f : i;
}

void ScriptingObjects::ScriptingModulator::setIsBipolar(bool shouldBeBipolar)
{
    if (checkValidObject() && modulation != nullptr)
        modulation->setBipolar(shouldBeBipolar);
}

bool ScriptingObjects::ScriptingModulator::isBipolar() const
{
    return checkValidObject() && modulation != nullptr && modulation->isBipolar();
}

float ScriptingObjects::ScriptingModulator::getCurrentLevel() const
{
    // Takes the left value of the display values, whereas debugValueText() asks the module for
    // getOutputValue(); the two need not come from the same source.
    return checkValidObject() ? getModule()->getDisplayValues().outL : 0.0f;
}

juce::var ScriptingObjects::ScriptingModulator::asTableProcessor() const
{
    // Needs its own exit: the cast below would turn a missing module into null, and the script
    // would get undefined, as if the modulator simply had no tables.
    if (!checkValidObject())
        return juce::var(new ScriptingTableProcessor(getScriptProcessor(), nullptr));

    if (auto* tables = dynamic_cast<LookupTableProcessor*>(getModule()))
        return juce::var(new ScriptingTableProcessor(getScriptProcessor(), tables));

    return juce::var::undefined();
}

bool ScriptingObjects::ScriptingModulator::connectToGlobalModulator(const juce::String& containerId,
                                                                    const juce::String& modulatorId) const
{
    if (!checkValidObject())
        return false;

    auto* g = dynamic_cast<GlobalModulator*>(getModule());
    // Both names are joined into one text with a colon, so "Globals" and "LFO1" are passed on as
    // "Globals:LFO1". A module that is not a GlobalModulator gives false without an attempt to
    // connect.
    return g != nullptr && g->connectToGlobalModulator(containerId + ":" + modulatorId);
}

juce::String ScriptingObjects::ScriptingModulator::getGlobalModulatorId() const
{
    // Two conditions must hold before a connection is read: the type ID contains "Global", with
    // that capitalisation, and the module casts to GlobalModulator. Failing either gives an empty
    // text.
    if (!checkValidObject() || !getModule()->getType().toString().contains("Global"))
        return {};

    auto* g = dynamic_cast<GlobalModulator*>(getModule());
    return g != nullptr ? g->getConnectionText() : juce::String();
}

void ScriptingObjects::ScriptingModulator::assignByIndex(int index, const juce::var& newValue)
{
    setAttribute(index, static_cast<float>(static_cast<double>(newValue)));
}

juce::var ScriptingObjects::ScriptingModulator::readByIndex(int) const
{
    return 1.0;
}

int ScriptingObjects::ScriptingModulator::resolveIndex(const juce::var& key) const
{
    // A numeric key is converted before the module is tested, so it never throws here, even on a
    // dead handle; assignByIndex() then does nothing because setAttribute() makes its own check.
    if (!key.isString())
        return VarKind::toInt(key);

    // Throws a juce::String instead of returning -1, which keeps a missing module distinct from an
    // unknown attribute name. The handle of a MIDI processor returns -1 in both cases.
    if (!checkValidObject())
        throw juce::String("Modulator does not exist");

    return getAttributeIndex(key.toString());
}

} // namespace runa
