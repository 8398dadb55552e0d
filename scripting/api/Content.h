#pragma once

#include "scripting/api/ScriptingApi.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "scripting/objects/ScriptingObject.h"
#include "scripting/objects/WeakCallbackHolder.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

namespace runa
{

class Processor;

/** How a component's value reads as text for the host: an item list, a
    pair of conversion functions, or a number with a step size and suffix. */
struct ValueToTextConverter
{
    bool active = false;
    std::function<juce::String(double)> valueToText;
    std::function<double(const juce::String&)> textToValue;
    juce::StringArray items;
    double stepSize = 0.01;
    juce::String suffix;
};

/** The interface of one script module: its components in creation order,
    their property tree ("ContentProperties", one child per component with
    "id" and "type") and the front-interface size. Components are added by
    the script while the module compiles (the creation phase) and reused by
    name across recompiles of one compile cycle.
*/
class ScriptingApi::Content : public ConstScriptingObject
{
public:
    class ScriptComponent;
    class ScriptSlider;
    class ScriptButton;
    class ScriptComboBox;
    class ScriptPanel;
    class ScriptLabel;

    using Ptr = juce::ReferenceCountedObjectPtr<Content>;

    explicit Content(ProcessorWithScriptingContent* p);
    ~Content() override;

    juce::Identifier objectTypeId() const override { return "Content"; }
    bool wrappedObjectExists() const override { return true; }

    //==========================================================================
    int getNumComponents() const noexcept { return components.size(); }

    /** Null for -1 or an index out of range. */
    ScriptComponent* getComponent(int index) const;
    ScriptComponent* getComponentWithName(const juce::Identifier& name) const;
    int getComponentIndex(const juce::Identifier& name) const;

    /** Adds a component of the type, or returns the one of that name (moved
        to x, y). Null outside the creation phase or for another type of
        that name. */
    ScriptComponent* addComponent(const juce::Identifier& type, const juce::Identifier& name, int x, int y);

    const juce::ValueTree& getContentProperties() const noexcept { return contentProperties; }

    //==========================================================================
    /** Stores the size and marks the owning script MIDI processor as the
        plug-in's interface. */
    void makeFrontInterface(int width, int height);

    int getContentWidth() const noexcept { return width; }
    int getContentHeight() const noexcept { return height; }

    //==========================================================================
    /** "Content" with one "Control" (type, id, value) per component saved
        in presets; lists and objects as "JSON" + their JSON text. */
    juce::ValueTree exportAsValueTree() const;

    /** Gives each component saved in presets the value of its child (by
        "id") and runs its control path. */
    void restoreAllControlsFromPreset(const juce::ValueTree& v);

    //==========================================================================
    void openCreationPhase();
    void closeCreationPhase();
    bool isCreationAllowed() const noexcept { return creationAllowed; }
    bool isInitialised() const noexcept { return initialised; }

    /** Drops the script functions of every component. */
    void releaseComponentBindings();

    /** Empties the component list and the property tree (a new compile
        builds them again). */
    void clearComponents();

    /** Components a state gave values before the script created them are
        answered from here by name (see getComponentId). */
    juce::Identifier getPropertyTreeId(int index) const;

    /** Entries of the property tree at every depth. */
    int getNumPropertyEntries() const;

    /** Reads each numeric layout property as a 32-bit float, 0 when not finite. */
    static void sanitizeNumericProperties(juce::ValueTree v);

private:
    juce::ReferenceCountedArray<ScriptComponent> components;
    juce::ValueTree contentProperties{"ContentProperties"};
    int width = 0;
    int height = 0;
    bool creationAllowed = false;
    bool initialised = false;

    JUCE_DECLARE_NON_COPYABLE(Content)
};

/** One interface component. Its properties live in the content's property
    tree; a property not set there reads as the type's default. */
class ScriptingApi::Content::ScriptComponent : public ConstScriptingObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ScriptComponent>;

    ScriptComponent(ProcessorWithScriptingContent* p, Content* parent, const juce::Identifier& name,
                    juce::ValueTree propertyTree);
    ~ScriptComponent() override;

    juce::Identifier objectTypeId() const override { return getType(); }
    bool wrappedObjectExists() const override { return true; }

    virtual juce::Identifier getType() const = 0;

    /** Sliders, buttons, combo boxes and panels can be host parameters. */
    virtual bool isAutomatable() const { return false; }

    virtual ValueToTextConverter getValueToTextConverter() const { return {}; }

    const juce::Identifier& getName() const noexcept { return name; }

    juce::var getValue() const;
    void setValue(const juce::var& newValue);

    /** The set value, else the type's default, else undefined. */
    juce::var getScriptObjectProperty(const juce::Identifier& id) const;

    /** Stores the property; "macroControl", "processorId", "parameterId" and
        "linkedTo" also set up their connections. Unknown properties are a
        script error. */
    void setScriptObjectProperty(const juce::Identifier& id, const juce::var& newValue);

    /** Runs the control path with host updates deferred. */
    void changed();

    void setControlCallback(const juce::var& f);
    WeakCallbackHolder* getControlCallback() noexcept { return controlCallback.get(); }

    void releaseBindings();

    // connections of the control path
    int getMacroIndex() const noexcept { return macroIndex; }
    bool isMacroGuarded() const noexcept { return macroGuard; }
    void setMacroGuard(bool shouldGuard) noexcept { macroGuard = shouldGuard; }
    Processor* getConnectedProcessor() const;
    int getConnectedParameterIndex() const noexcept { return connectedParameterIndex; }
    ScriptComponent* getLinkedComponent() const;

    juce::ValueTree getPropertyTree() const noexcept { return propertyTree; }

protected:
    void setDefault(const juce::Identifier& id, const juce::var& v) { defaults.set(id, v); }

private:
    void updateConnection();

    Content* parent;
    juce::Identifier name;
    juce::ValueTree propertyTree;
    juce::NamedValueSet defaults;
    juce::var value;

    std::unique_ptr<WeakCallbackHolder> controlCallback;
    juce::WeakReference<Processor> connectedProcessor;
    int connectedParameterIndex = -1;
    int macroIndex = -1;
    bool macroGuard = false;

    JUCE_DECLARE_NON_COPYABLE(ScriptComponent)
};

class ScriptingApi::Content::ScriptSlider : public ScriptComponent
{
public:
    ScriptSlider(ProcessorWithScriptingContent* p, Content* parent, const juce::Identifier& name, juce::ValueTree t);
    juce::Identifier getType() const override { return "ScriptSlider"; }
    bool isAutomatable() const override { return true; }
    ValueToTextConverter getValueToTextConverter() const override;
};

class ScriptingApi::Content::ScriptButton : public ScriptComponent
{
public:
    ScriptButton(ProcessorWithScriptingContent* p, Content* parent, const juce::Identifier& name, juce::ValueTree t);
    juce::Identifier getType() const override { return "ScriptButton"; }
    bool isAutomatable() const override { return true; }
    ValueToTextConverter getValueToTextConverter() const override;
};

class ScriptingApi::Content::ScriptComboBox : public ScriptComponent
{
public:
    ScriptComboBox(ProcessorWithScriptingContent* p, Content* parent, const juce::Identifier& name, juce::ValueTree t);
    juce::Identifier getType() const override { return "ScriptComboBox"; }
    bool isAutomatable() const override { return true; }
    ValueToTextConverter getValueToTextConverter() const override;
    juce::StringArray getItemList() const;
};

class ScriptingApi::Content::ScriptPanel : public ScriptComponent, public JavascriptThreadPool::PaintTarget
{
public:
    ScriptPanel(ProcessorWithScriptingContent* p, Content* parent, const juce::Identifier& name, juce::ValueTree t);
    juce::Identifier getType() const override { return "ScriptPanel"; }
    bool isAutomatable() const override { return true; }

    /** At once on the script thread, else as a low-priority job. */
    void repaintOnScriptThread();
    void repaintNow() override { ++numRepaints; }
    int getNumRepaints() const noexcept { return numRepaints; }

private:
    std::atomic<int> numRepaints{0};
};

class ScriptingApi::Content::ScriptLabel : public ScriptComponent
{
public:
    ScriptLabel(ProcessorWithScriptingContent* p, Content* parent, const juce::Identifier& name, juce::ValueTree t);
    juce::Identifier getType() const override { return "ScriptLabel"; }
};

} // namespace runa
