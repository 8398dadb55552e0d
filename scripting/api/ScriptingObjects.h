#pragma once

#include "core/dispatch/DispatchTypes.h"
#include "scripting/objects/ScriptingObject.h"

#include <juce_core/juce_core.h>

namespace runa
{

class Processor;

/** The script objects that stand for engine objects. Each handle class lives
    in its own header of this folder. */
struct ScriptingObjects
{
    class ModuleHandleFrame;

    class ScriptingEffect;
    class ScriptingModulator;
    class ScriptingSynth;
    class ScriptingMidiProcessor;
    class ScriptedMidiPlayer;
    class ScriptingSlotFX;
    class ScriptRoutingMatrix;

    class ScriptingAudioSampleProcessor;
    class ScriptingTableProcessor;
    class ScriptSliderPackProcessor;
    class ScriptDisplayBufferSource;

    class GlobalCableReference;
    class GlobalRoutingManagerReference;
    class GraphicsObject;

    class ScriptComplexDataReferenceBase;
    class ScriptSliderPackData;
    class ScriptTableData;
    class ScriptAudioFile;
    class ScriptRingBuffer;
    class ScriptingMessageHolder;
    class ScriptUnorderedStack;
    class ScriptThreadSafeStorage;
    class ScriptBackgroundTask;
    class ScriptFFT;
    class ScriptErrorHandler;
    class ScriptNeuralNetwork;
    class MidiList;
    class TimerObject;
    class ScriptBroadcaster;
    class ScriptedMacroHandler;
    class ScriptedMidiAutomationHandler;
    class ScriptModulationMatrix;
    class ScriptFile;
    class ScriptDownloadObject;
    class ScriptingSamplerSound;
    class ScriptBuilder;
    // script drawing: scripting/graphics/
    class PathObject;
    class MarkdownObject;
    class SVGObject;
    class ScriptShader;
    class ScriptedLookAndFeel;
    // watch views of components: ui/widgets/MapItemWithScriptComponentConnection
    class ComponentPropertyMapItem;
    class ComponentValueDisplay;
};

/** What every module handle shares: its object name and constants, and the
    calls that only reach into the module base. A handle never owns its
    module; it holds it by weak reference and tests it before each call
    (ConstScriptingObject::checkValidObject()), so every call does nothing
    once the module is gone.

    A handle class registers, in its own order, the script calls it carries
    (the call* wrappers below).
*/
class ScriptingObjects::ModuleHandleFrame : public ConstScriptingObject
{
public:
    ~ModuleHandleFrame() override;

    /** Set and alive; a removed module leaves the handle empty. Takes no
        lock: it runs on every call, on the audio thread too. */
    bool wrappedObjectExists() const override { return module.get() != nullptr; }
    bool wrappedObjectDeleted() const override { return !wrappedObjectExists(); }

    /** The module's current ID, "Invalid" once it is gone. */
    juce::Identifier instanceId() const override;

    /** The module's attribute, its listeners told asynchronously. */
    void setAttribute(int index, float newValue);

    /** The module, null once it is gone. */
    Processor* getModule() const { return module.get(); }

    juce::String getId() const;
    float getAttribute(int index) const;
    juce::String getAttributeId(int index) const;
    int getAttributeIndex(const juce::String& id) const;
    int getNumAttributes() const;

    /** Bypass listeners are told before the call returns. */
    void setBypassed(bool shouldBeBypassed);
    bool isBypassed() const;

    /** The module's whole state as state text; empty once it is gone. */
    juce::String exportState() const;

    /** The interface control values of a script module as state text; empty
        for other modules. */
    juce::String exportScriptControls() const;

    /** Sets every control kept in presets and fires the callbacks; nothing
        for modules without an interface. */
    void restoreScriptControls(const juce::String& base64Controls);

    /** Adds a modulator of that type and ID to the modulator chain that is
        child chainIndex of the module, or takes the one of that ID already
        there. A handle on it, or void; the module-adding errors are thrown. */
    juce::var addModulator(int chainIndex, const juce::String& type, const juce::String& id);

    /** Adds a global modulator of the source's kind (the static variant for
        a time-variant source when isStatic) to child chain chainIndex and
        connects it to the source, the module of a modulator handle. Void
        without a module, a modulator handle or that chain; the module
        handler's errors are thrown. */
    juce::var addGlobalModulator(int chainIndex, const juce::var& source, const juce::String& id, bool isStatic);

protected:
    /** The module may be null. With a module: its ID as the object name,
        "ScriptParameters" (the component indices of a module with an
        interface, else an empty object; left out without
        withScriptParameters) and one constant per attribute, named by its
        identifier, valued by its index. Without one: invalidName as the
        object name and no constants. */
    ModuleHandleFrame(ProcessorWithScriptingContent* p, Processor* module, const juce::String& invalidName,
                      bool withScriptParameters = true);

    /** Restores the module from state text; text that does not decode
        changes nothing. The module keeps its own ID. Handles that carry
        the call make it public. */
    virtual void restoreState(const juce::String& base64State);

    /** Registers the calls every module handle shares that the handle has not
        registered itself: getId, the attribute calls, the bypass calls and
        exportState; the interface-control calls and getModulatorChain when
        asked. */
    void addModuleFunctions(bool withScriptControls, bool withModulatorChain);

    static juce::var callSetAttribute(ApiClass* handle, juce::var index, juce::var value);
    static juce::var callRestoreState(ApiClass* handle, juce::var base64State);
    static juce::var callGetId(ApiClass* handle);
    static juce::var callGetAttribute(ApiClass* handle, juce::var index);
    static juce::var callGetAttributeId(ApiClass* handle, juce::var index);
    static juce::var callGetAttributeIndex(ApiClass* handle, juce::var id);
    static juce::var callGetNumAttributes(ApiClass* handle);
    static juce::var callSetBypassed(ApiClass* handle, juce::var shouldBeBypassed);
    static juce::var callIsBypassed(ApiClass* handle);
    static juce::var callExportState(ApiClass* handle);
    static juce::var callExportScriptControls(ApiClass* handle);
    static juce::var callRestoreScriptControls(ApiClass* handle, juce::var base64Controls);
    static juce::var callGetModulatorChain(ApiClass* handle, juce::var chainIndex);
    static juce::var callAddModulator(ApiClass* handle, juce::var chainIndex, juce::var type, juce::var id);
    static juce::var callAddGlobalModulator(ApiClass* handle, juce::var chainIndex, juce::var source, juce::var id);
    static juce::var callAddStaticGlobalModulator(ApiClass* handle, juce::var chainIndex, juce::var source,
                                                  juce::var id);

private:
    /** The module's child at index; null out of range or once it is gone. */
    Processor* childAt(int index) const;

    /** One constant per attribute plus "ScriptParameters"; one without a
        module. */
    static int numConstantsFor(const Processor* module, bool withScriptParameters);

    /** Component ids to their indices for a module with an interface, else
        an empty object. */
    static juce::var createScriptParameters(Processor* module);

    juce::WeakReference<Processor> module;

    JUCE_DECLARE_NON_COPYABLE(ModuleHandleFrame)
};

} // namespace runa
