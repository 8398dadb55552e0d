#pragma once

#include "core/dispatch/library/Processor.h"
#include "core/dispatch/library/ProcessorHandler.h"
#include "core/objects/ControlledObject.h"
#include "core/objects/Dispatchable.h"
#include "core/threads/SafeChangeBroadcaster.h"
#include "modules/core/FactoryType.h"
#include "modules/core/RestorableObject.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace runa
{

class MainController;
class ProcessorDocumentation;

/** The notification that script calls which set attributes use: async. */
dispatch::DispatchType getDefaultAttributeNotification() noexcept;

/** The base class of every module of the module tree.

    A module has an ID unique within the tree, a type id, numbered attributes
    with registered identifiers, a bypass flag, four display values, editor
    state flags, a weak parent link and a live flag. Its changes (attributes,
    bypass, name, other changes) go out through its dispatch source.

    Children are numbered with the fixed internal chains first
    (getNumFixedChains() of them) and the dynamic children of a chain after
    them.

    Subclass constructors append their attribute identifiers to
    parameterNames (and optionally parameterDescriptions and their own editor
    state identifiers) and then call updateParameterSlots().
*/
class Processor : public ControlledObject, public Dispatchable, public dispatch::SourceOwner, public RestorableObject
{
public:
    /** Level values for meters. */
    struct DisplayValues
    {
        float inL = 0.0f;
        float outL = 0.0f;
        float inR = 0.0f;
        float outR = 0.0f;
    };

    /** The editor states every module registers. */
    enum EditorStates
    {
        Folded = 0,
        BodyShown,
        Visible,
        Solo,
        numEditorStates
    };

    /** The change broadcaster of listeners that use the broadcaster form;
        delivers through the main controller's pooled UI updater. */
    class OldBroadcaster : public SafeChangeBroadcaster
    {
    public:
        explicit OldBroadcaster(Processor& p);
        ~OldBroadcaster() override;

        Processor& getOwnerProcessor() const noexcept { return owner; }

    private:
        Processor& owner;
    };

    /** Told before a module is deleted and when its child editors must be
        rebuilt. */
    class DeleteListener
    {
    public:
        virtual ~DeleteListener();

        /** The processor is about to be deleted. */
        virtual void onProcessorDeleted(Processor* p) = 0;

        virtual void refreshChildEditors(bool forced) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(DeleteListener)
    };

    /** Told of bypass changes of the modules it was added to
        (Processor::addBypassListener). */
    class BypassListener : public dispatch::ListenerOwner
    {
    public:
        explicit BypassListener(dispatch::RootObject& root);
        ~BypassListener() override;

        virtual void bypassStateChanged(Processor* p, bool bypassed) = 0;

    private:
        friend class Processor;

        dispatch::library::ProcessorHandler::BypassListener bypassListener;

        JUCE_DECLARE_NON_COPYABLE(BypassListener)
    };

    /** Told of attribute changes of one watched module, once per changed
        attribute (register with Processor::addAttributeListener). */
    class AttributeListener : public dispatch::ListenerOwner
    {
    public:
        /** p must not be null. */
        explicit AttributeListener(Processor* p);

        /** Removes its registrations from the watched module when it still
            exists. */
        ~AttributeListener() override;

        virtual void onAttributeUpdate(Processor* p, std::uint16_t attributeIndex) = 0;

        Processor* getWatchedProcessor() const noexcept { return processor.get(); }

    private:
        friend class Processor;

        juce::WeakReference<Processor> processor;
        dispatch::library::ProcessorHandler::AttributeListener attributeListener;

        JUCE_DECLARE_NON_COPYABLE(AttributeListener)
    };

    /** Told of the module's other change messages on the message thread
        (async); with a slot filter other than 0 only of that change type. */
    class OtherListener : public dispatch::ListenerOwner
    {
    public:
        /** p must not be null. */
        OtherListener(Processor* p, std::uint8_t slotFilter);

        ~OtherListener() override;

        virtual void otherChange(Processor* p) = 0;

        Processor* getWatchedProcessor() const noexcept { return processor.get(); }

    private:
        juce::WeakReference<Processor> processor;
        dispatch::library::ProcessorHandler::OtherChangeListener otherListener;

        JUCE_DECLARE_NON_COPYABLE(OtherListener)
    };

    /** voiceCount: 256 for the root sound generator. */
    Processor(MainController* mc, const juce::String& id, int voiceCount);

    ~Processor() override;

    //==========================================================================
    // The primary interface.

    /** The type id ("EffectChain", "SynthChain", ...). */
    virtual juce::Identifier getType() const = 0;

    /** A new documentation object, or null. */
    virtual ProcessorDocumentation* makeDocumentation() const { return nullptr; }

    virtual float getAttribute(int index) const = 0;

    virtual float getDefaultAttribute(int index) const;

    virtual Processor* getChild(int index) = 0;
    virtual const Processor* getChild(int index) const = 0;

    virtual int getNumChildren() const = 0;

    virtual juce::String getDescription() const = 0;

    virtual int getNumFixedChains() const { return 0; }

    /** Opaque mid grey by default. */
    virtual juce::Colour getColour() const;

    /** The text of getType() by default. */
    virtual juce::String getName() const;

    /** Nothing when b equals the flag; otherwise stores it, zeroes the
        display values and tells the dispatch source with n. */
    virtual void setBypassed(bool shouldBeBypassed, dispatch::DispatchType n);

    /** Stores both values. */
    virtual void prepareToPlay(double sampleRate, int samplesPerBlock);

    /** Sound generators and modulator chains forward this to reset per-voice
        modulation. */
    virtual void resetVoiceState(bool flag, int voiceIndex);

    /** The registered identifier, empty outside the list. */
    virtual juce::Identifier getParameterId(int index) const;

    /** Position in the identifier list, -1 if absent. */
    virtual int getParameterIndex(const juce::Identifier& parameterId) const;

    virtual int getNumParameters() const;

    /** The number of attributes a host or script sees; the number of
        registered identifiers for a plain module. */
    virtual int getNumAttributes() const;

    virtual juce::Path getIcon() const;

    /** Stores the value in the module. */
    virtual void applyAttribute(int index, float value, dispatch::DispatchType n) = 0;

    //==========================================================================
    // State (see saveToValueTree() for the tree format).

    /** A "Processor" tree: "Type", "ID", "Bypassed", then the children
        "EditorStates" and "ChildProcessors" (every child's own tree). */
    juce::ValueTree saveToValueTree() const override;

    /** Restores bypass and the editor states (when the tree has them),
        rebuilds a chain's dynamic children and restores each child from the
        first child tree with its ID. An invalid tree changes nothing. */
    void loadFromValueTree(const juce::ValueTree& v) override;

    //==========================================================================
    // Identity.

    const juce::String& getId() const noexcept { return id; }

    /** The ID as an identifier, empty when the ID is not a valid identifier
        (ASCII letters, digits and _ - : # @ $ %). */
    const juce::Identifier& getIDAsIdentifier() const noexcept { return idAsIdentifier; }

    /** Stores the ID and renames the dispatch source (announced at once). */
    void setId(const juce::String& newId);

    /** The custom symbol when one is set, else getIcon(). */
    juce::Path getSymbol() const;
    void setSymbol(const juce::Path& newSymbol);

    //==========================================================================
    // Attributes.

    /** applyAttribute(), then marks the attribute's slot of the dispatch
        source with n (ignore sends nothing). */
    void setAttribute(int index, float value, dispatch::DispatchType n);

    /** The description at index when there are exactly as many descriptions
        as identifiers, else "-". */
    juce::String getParameterDescription(int index) const;

    /** Raises the attribute slots of the dispatch source to the number of
        registered identifiers; subclass constructors call it once they have
        registered theirs. */
    void updateParameterSlots();

    //==========================================================================
    // Bypass and display values.

    bool isBypassed() const noexcept { return bypassed.load(); }

    DisplayValues getDisplayValues() const noexcept;

    float getOutputValue() const noexcept { return displayOutL.load(std::memory_order_relaxed); }
    void setOutputValue(float v) noexcept { displayOutL.store(v, std::memory_order_relaxed); }

    float getInputValue() const noexcept { return inputValue.load(std::memory_order_relaxed); }
    void setInputValue(float v) noexcept { inputValue.store(v, std::memory_order_relaxed); }

    void addBypassListener(BypassListener* l, dispatch::DispatchType n);
    void removeBypassListener(BypassListener* l);

    /** Registers l for the listed attributes of this module (l's watched
        module). */
    void addAttributeListener(AttributeListener* l, const std::uint16_t* attributeIndexes, int count,
                              dispatch::DispatchType n);

    /** Removes every registration of l (all delivery kinds). */
    void removeAttributeListener(AttributeListener* l);

    //==========================================================================
    // Other change messages.

    /** Marks slot type of the other-change group; only types 0..4 are
        delivered, anything else is dropped. */
    void sendChangeMessage(int type, dispatch::DispatchType n);

    dispatch::library::Processor& getDispatcher() noexcept { return dispatcher; }
    const dispatch::library::Processor& getDispatcher() const noexcept { return dispatcher; }

    //==========================================================================
    // Editor states. An index must name a registered state; others are
    // ignored.

    void setEditorState(int index, bool value, dispatch::DispatchType n = dispatch::DispatchType::sendNotification);
    void setEditorState(const juce::Identifier& state, const juce::var& value);

    bool getEditorState(int index) const;
    juce::var getEditorState(const juce::Identifier& state) const;

    void toggleEditorState(int index);

    /** The identifier of state index, empty outside the list. */
    juce::Identifier getEditorStateId(int index) const;

    int getNumEditorStates() const noexcept { return editorStateIdentifiers.size(); }

    /** A new "EditorState" element with one attribute per state. */
    std::unique_ptr<juce::XmlElement> exportEditorStates() const;

    /** Replaces every state from the element's attributes (nothing for null). */
    void restoreEditorStates(const juce::XmlElement* e);

    //==========================================================================
    // Tree links.

    /** Stores the weak parent link and makes this processor the parent of
        each of its children, recursively. */
    void setParentProcessor(Processor* p);

    /** Without the flag the parent (null when none or gone); with it the
        first ancestor that is a sound generator. */
    Processor* getParentProcessor(bool ownerSynth);
    const Processor* getParentProcessor(bool ownerSynth) const;

    /** The parent link, or when it is not set a search of the tree from the
        root sound generator. */
    Processor* findParentProcessor(bool ownerSynth);

    /** Sets the flag on this processor and all its children. */
    void setLive(bool shouldBeLive);
    bool isLive() const noexcept { return live.load(); }

    /** Flags this processor and all its children. */
    void setPendingDelete();
    bool isPendingDelete() const noexcept { return pendingDelete.load(); }

    /** (checkLive is false or the module is live) and (it is the root sound
        generator or its parent still exists). */
    bool isOnAir(bool checkLive) const;

    /** Installs c, not owned, on the factory of every fixed internal chain that
        is a modulator chain and on the modulators inside it. */
    void setConstrainerForFixedChains(FactoryType::Constrainer* c);

    //==========================================================================
    // Delete listeners and editor rebuilds.

    /** Adds a weak reference unless the listener is already listed. */
    void addDeleteListener(DeleteListener* l);

    /** Removes every entry of the listener. */
    void removeDeleteListener(DeleteListener* l);

    /** onProcessorDeleted(this) on each living listener, last registered
        first. */
    void notifyDeleteListeners();

    /** Queues one refresh of the child editors on the main controller's
        lock-free dispatcher unless this module or an ancestor already has one
        pending (then returns true and posts nothing). Returns what posting
        returns. */
    bool requestEditorRebuild(bool forced);

    bool isRebuildPending() const noexcept { return pendingRebuild.load(); }

    //==========================================================================
    // Prepare and voices.

    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }
    int getVoiceCount() const noexcept { return voiceCount; }

    //==========================================================================
    /** The shared weak-reference object, created on first use. */
    juce::WeakReference<Processor>::SharedRef getWeakReferenceHolder();

protected:
    /** Sets all four display values (meters, modulation values). */
    void setDisplayValues(const DisplayValues& v) noexcept;

    /** Identifier of attribute i at index i. */
    juce::Array<juce::Identifier> parameterNames;

    /** Optional description per attribute. */
    juce::StringArray parameterDescriptions;

    /** Names of the editor state flags, index = flag number. */
    juce::Array<juce::Identifier> editorStateIdentifiers;

private:
    // text of the dispatch source's key; outlives the source
    juce::String dispatchName;

    dispatch::library::Processor dispatcher;
    OldBroadcaster oldBroadcaster;

    std::atomic<bool> pendingRebuild{false};

    juce::CriticalSection deleteListenerLock;
    std::vector<juce::WeakReference<DeleteListener>> deleteListeners;

    std::atomic<bool> live{false};
    std::atomic<bool> pendingDelete{false};

    juce::WeakReference<Processor> parentProcessor;

    juce::Path symbol;

    JUCE_DECLARE_WEAK_REFERENCEABLE(Processor)

    juce::NamedValueSet editorStateValues;

    const int voiceCount;

    std::atomic<float> displayInL{0.0f};
    std::atomic<float> displayOutL{0.0f};
    std::atomic<float> displayInR{0.0f};
    std::atomic<float> displayOutR{0.0f};

    std::atomic<float> inputValue{0.0f};

    std::atomic<bool> bypassed{false};

    double sampleRate = -1.0;
    int blockSize = -1;

    juce::String id;
    juce::Identifier idAsIdentifier;

    JUCE_DECLARE_NON_COPYABLE(Processor)
};

/** A function bound to a module by weak reference, called later on another
    thread. It never calls into a deleted module or one marked for
    deletion. */
struct SafeFunctionCall
{
    enum Status
    {
        done = 0,   ///< the function ran
        aborted,    ///< the function's work failed; a series of calls stops here
        moduleGone, ///< the module was deleted before the call
        noModule    ///< no module was given, or it is marked for deletion
    };

    using Function = std::function<Status(Processor*)>;

    SafeFunctionCall() = default;
    SafeFunctionCall(Processor* p, const Function& f);

    /** Calls the function when the module is alive and not pending delete;
        an empty function then throws std::bad_function_call. */
    Status call() const;

    Function function;
    juce::WeakReference<Processor> processor;
};

//==============================================================================
// Module state as text: the binary value tree, zlib-compressed at level 9, in
// the memory-block base-64 form ("<byte count>.<digits>").

/** The state text of a tree. */
juce::String base64FromValueTree(const juce::ValueTree& v);

/** The tree of a state text, invalid when the text does not decode. */
juce::ValueTree valueTreeFromBase64(const juce::String& text);

/** The state text of p's tree; copyToClipboard also puts it, wrapped in
    double quotes, on the clipboard. contentOnly: the scripted interface's
    state text, empty for modules without one. */
juce::String getStateAsBase64(Processor* p, bool copyToClipboard, bool contentOnly);

/** Restores p from a state text; p keeps its own ID. A text that does not
    decode to a tree leaves p untouched and returns false. */
bool restoreStateFromBase64(Processor* p, const juce::String& text, bool contentOnly);

} // namespace runa
