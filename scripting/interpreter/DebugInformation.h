#pragma once

#include "scripting/interpreter/VarGraph.h"
#include "scripting/objects/DebugableObjectBase.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

namespace runa
{

class ApiProviderBase;

/** One row of the watch table or of the autocomplete list. A row either
    forwards to a debuggable object or describes a plain script value; it
    recomputes what it shows on each request. Rows are shared by the tools
    that show them.

    Without an object every text is the default for a missing object.
*/
class DebugInformationBase
{
public:
    using Ptr = std::shared_ptr<DebugInformationBase>;

    virtual ~DebugInformationBase();

    virtual int kind() const;
    virtual int childCount() const;
    virtual Ptr childAt(int index) const;
    virtual juce::String nameText() const;
    virtual juce::String categoryText() const;
    virtual DebugLocation sourceLocation() const;
    virtual juce::String typeText() const { return "unknown"; }
    virtual juce::String dataTypeText() const;
    virtual juce::String valueText() const;
    virtual bool showsInWatchTable() const;
    virtual juce::String commentText() const { return {}; }
    virtual bool offersChildrenForCompletion() const;

    /** The text autocomplete inserts for the row. */
    virtual juce::String insertionText() const { return {}; }

    /** The object's help text; empty without one. */
    virtual juce::AttributedString helpText() const;

    /** The object's double-click handling; nothing without an object. */
    virtual void handleDoubleClick(const juce::MouseEvent& e, juce::Component* c);

    /** The object's popup after writing insertionText() into its
        expressionText; null without an object. */
    virtual juce::Component* makePopup(const juce::MouseEvent& e, juce::Component* c);

    /** The object the row stands for, or null: the one double clicks,
        popups, child rows and lookups reach. */
    virtual DebugableObjectBase* debugObject() const { return nullptr; }

    /** The object the row's own texts, counts and flags are read from: the
        same object by default. Value rows read none, so a value that holds
        a script object still shows its own texts and its line in the watch
        table. */
    virtual const DebugableObjectBase* readOnlyDebugObject() const { return debugObject(); }

    /** Column 0 type, 1 data type, 2 name, 3 value; "" for any other. */
    static juce::String columnText(const DebugInformationBase& row, int column);

    /** "Name: n, Type: t, DataType:d, Value: v". */
    static juce::String summaryText(const DebugInformationBase& row);

    /** The four texts of a row in column order: typeText(), dataTypeText(),
        nameText(), valueText(). */
    static juce::StringArray getSummaryTexts(const DebugInformationBase& row);

    /** A name that holds "%PARENT%" becomes the parent text followed by what
        comes after its last "%PARENT%"; any other name stays as it is. */
    static juce::String resolveParentPlaceholder(const juce::String& name, const juce::String& parentText);

    /** The row itself or the first row below it (depth first, in child
        order) whose object is the given one; null if none. */
    static Ptr findRowForObject(const Ptr& row, const DebugableObjectBase* object);
    static Ptr findRowInProvider(const ApiProviderBase& provider, const DebugableObjectBase* object);

    /** The row of the object the value holds, else the first top-level
        value row whose current value equals it. */
    static Ptr findRowForValue(const ApiProviderBase& provider, const juce::var& value);

    /** Rows named as the token, or whose name after its first "." is the
        token (a token without "."); rows of ".locals", ".args" and
        subscripts are dropped, and only the first row of each name kept. */
    static juce::Array<Ptr> findRowsForToken(const ApiProviderBase& provider, const juce::String& token);

    /** The object's own location when it has one, else the location of its
        row in the provider; empty without either. */
    static DebugLocation resolveLocation(const ApiProviderBase* provider, DebugableObjectBase* object);

    /** The help text of a script function: its comment and its parameter
        names. */
    static juce::AttributedString buildFunctionHelpText(const juce::String& comment,
                                                        const juce::StringArray& parameterNames);

    /** A comment as help text (Lato Regular 13, white); empty for an empty
        comment. */
    static juce::AttributedString commentToHelpText(const juce::String& comment);

    /** The object's value text, the array text (at most four elements), a
        buffer's description or the value's own text. */
    static juce::String valueToText(const juce::var& value);

    /** "undefined", "Array", "bool", "int", "Buffer", the object's data type
        text or "Object", "double", "String" or "function". */
    static juce::String valueTypeText(const juce::var& value);

    static DebugableObjectBase* asDebugableObject(const juce::var& value);
};

/** A row with a kind code: 0 register, 1 variable, 2 constant, 3 inline
    function, 4 global, 5 callback, 7 external function, 8 namespace. */
class DebugInformation : public DebugInformationBase
{
public:
    enum Type
    {
        Register = 0,
        Variables,
        Constant,
        InlineFunction,
        Globals,
        Callback,
        ApiClassObject,
        ExternalFunction,
        Namespace
    };

    explicit DebugInformation(int rowKind) noexcept : rowType(rowKind) {}

    int kind() const override { return rowType; }
    juce::String typeText() const override { return valueTypeText(currentValue()); }
    juce::String dataTypeText() const override { return getKindName(rowType); }
    juce::String insertionText() const override { return nameText(); }
    juce::AttributedString helpText() const override;

    /** The object's popup; else, for an object or array value (no buffer),
        a 500 x 500 JSON editor on its display copy named "Show Array: " or
        "Show Object: " + the row's name; else null. */
    juce::Component* makePopup(const juce::MouseEvent& e, juce::Component* c) override;

    /** Inside a module-bound panel nothing; elsewhere a row of a script
        component makes it the only selected component of its controller's
        interface editor. */
    void handleDoubleClick(const juce::MouseEvent& e, juce::Component* c) override;

    virtual juce::var currentValue() const { return {}; }

    /** What a popup shows of a value: buffers as their description,
        debuggable objects as "name: value", objects and arrays copied
        member by member (a container met again inside itself reads
        "(circular reference)", one nested deeper than 64 levels "(...)"). */
    static juce::var makeDisplayCopy(const juce::var& value);

    /** The 500 x 500 JSON editor on the value, named name; null while no
        editor is installed. */
    static juce::Component* makeValuePopup(const juce::var& value, const juce::String& name);

    /** Makes the read-only JSON editor of a value: the interface layer has
        it and installs it once (JSONEditor::installAsValuePopup()). Returns
        the one installed before. */
    using ValuePopupCreator = std::function<juce::Component*(const juce::var&)>;
    static ValuePopupCreator setValuePopupCreator(ValuePopupCreator f);

    /** "Register", "Variables", "Constant", "InlineFunction", "Globals",
        "Callback", "ExternalFunction", "Namespace"; empty for other codes. */
    static juce::String getKindName(int kindCode);

private:
    const int rowType;
};

/** A row whose value a function produces. The value is kept while it is
    defined; the value text always asks the function again. */
class LambdaValueInformation : public DebugInformation, public std::enable_shared_from_this<LambdaValueInformation>
{
public:
    using ValueFunction = std::function<juce::var()>;

    LambdaValueInformation(ValueFunction valueFunction, const juce::Identifier& rowId,
                           const juce::Identifier& namespaceId, int rowKind, const DebugLocation& location,
                           const juce::String& comment);

    juce::String nameText() const override;
    DebugLocation sourceLocation() const override { return location; }
    juce::String commentText() const override { return comment; }
    juce::String typeText() const override { return valueTypeText(currentValue()); }
    juce::String dataTypeText() const override { return valueTypeText(currentValue()); }
    juce::String valueText() const override;
    int childCount() const override;
    Ptr childAt(int index) const override;
    DebugableObjectBase* debugObject() const override { return asDebugableObject(currentValue()); }
    const DebugableObjectBase* readOnlyDebugObject() const override { return nullptr; }
    juce::AttributedString helpText() const override;

    /** The fixed answer once set; otherwise true for object values. */
    bool offersChildrenForCompletion() const override;
    void setChildrenCompletable(bool shouldOffer) noexcept;

    juce::var currentValue() const override;

    /** Calls the function when forced or while the value is undefined. */
    juce::var refreshValue(bool force) const;

private:
    mutable ReleasingVar cachedValue;
    bool completableSet = false, completable = true;
    const juce::Identifier id, namespaceId;
    DebugLocation location;
    const juce::String comment;
    const ValueFunction function;
};

/** A row over a debuggable object held by weak reference; once the object
    is gone the row shows empty texts and no children. */
class DebugableObjectInformation : public DebugInformation
{
public:
    DebugableObjectInformation(DebugableObjectBase* object, const juce::Identifier& rowId, int rowKind,
                               const juce::Identifier& parentId = {}, const juce::String& comment = {});

    juce::String nameText() const override;
    juce::String dataTypeText() const override;
    juce::String valueText() const override;
    juce::String commentText() const override { return comment; }
    juce::AttributedString helpText() const override;
    bool showsInWatchTable() const override;
    DebugableObjectBase* debugObject() const override { return object.get(); }

private:
    juce::WeakReference<DebugableObjectBase> object;
    const juce::Identifier id, parentId;
    const juce::String comment;
};

/** One property of a dynamic object, read live. The object is kept alive by
    the row. */
class DynamicObjectDebugInformation : public DebugInformation
{
public:
    DynamicObjectDebugInformation(juce::DynamicObject* object, const juce::Identifier& propertyId, int rowKind);

    juce::String nameText() const override { return id.toString(); }
    juce::String dataTypeText() const override;
    juce::String valueText() const override;
    bool showsInWatchTable() const override;
    juce::String categoryText() const override { return {}; }
    DebugLocation sourceLocation() const override { return {}; }
    bool offersChildrenForCompletion() const override { return true; }
    int childCount() const override { return 0; }

    /** A wrapper over the value when it is a dynamic object (class and
        instance id the property name), made when the value first holds that
        object and kept while it does. */
    DebugableObjectBase* debugObject() const override;
    const DebugableObjectBase* readOnlyDebugObject() const override { return nullptr; }

    juce::var currentValue() const override;

private:
    juce::DynamicObject::Ptr object;
    const juce::Identifier id;
    mutable std::unique_ptr<DebugableObjectBase> wrapper;
};

/** A row that follows a weakly held object in everything; a negative kind
    asks the object for its kind. */
class ObjectDebugInformation : public DebugInformationBase
{
public:
    ObjectDebugInformation(DebugableObjectBase* object, int rowKind = -1);

    int kind() const override;

    /** The object's instance id; "" once it is gone. */
    juce::String insertionText() const override;
    DebugableObjectBase* debugObject() const override { return object.get(); }

private:
    juce::WeakReference<DebugableObjectBase> object;
    const int rowType;
};

/** An object row with a fixed name. */
class ObjectDebugInformationWithCustomName : public ObjectDebugInformation
{
public:
    ObjectDebugInformationWithCustomName(DebugableObjectBase* object, int rowKind, const juce::String& name);

    juce::String nameText() const override { return name; }

private:
    const juce::String name;
};

/** A row whose texts are fixed. A row made from a name, a value and a kind
    gives the kind's name as data type; a row that describes a property gives
    the described type there, with an empty type text and value. */
class SettableDebugInfo : public DebugInformationBase
{
public:
    SettableDebugInfo(const juce::String& name, const juce::String& value, int rowKind);

    /** A row that describes a property: its type, code to insert, category
        and help; its data-type and value texts are empty. */
    struct Description
    {
        juce::String type, insertion, category;
        juce::AttributedString help;
    };

    SettableDebugInfo(const juce::String& name, int rowKind, const Description& description);

    int kind() const override { return rowType; }
    juce::String nameText() const override { return name; }
    juce::String valueText() const override { return value; }
    juce::String dataTypeText() const override;
    juce::String typeText() const override;
    juce::String insertionText() const override { return description.insertion; }
    juce::String categoryText() const override { return description.category; }
    juce::AttributedString helpText() const override { return description.help; }

private:
    const juce::String name, value;
    const int rowType;
    const bool describesProperty = false;
    Description description;
};

/** The properties of the event object that mouse callbacks receive, as
    debugger and autocomplete rows. */
struct ManualEventObject
{
    /** A new row for one property ("event." + its name), or null for a name
        that is not a property of the event object. */
    static std::unique_ptr<SettableDebugInfo> getDebugChildByName(const juce::String& property);

    /** The property names in the order they are tested. */
    static const juce::StringArray& getPropertyNames();
};

/** A debuggable face of a plain dynamic object, with a class id and an
    instance id. Its properties that hold script functions are its methods,
    all others its constants, each in property order. */
class DynamicDebugableObjectWrapper : public DebugableObjectBase
{
public:
    DynamicDebugableObjectWrapper(juce::DynamicObject* object, const juce::Identifier& classId,
                                  const juce::Identifier& instanceId);

    juce::Identifier objectTypeId() const override { return classId; }
    juce::Identifier instanceId() const override { return instance; }

    /** The instance id. */
    juce::String debugValueText() const override { return instance.toString(); }

    void collectMethodNames(juce::Array<juce::Identifier>& names) const override;
    void collectConstantNames(juce::Array<juce::Identifier>& names) const override;

    /** The value of the property at that place; void past the end. */
    juce::var constantValueAt(int index) const override;

    juce::DynamicObject* getObject() const noexcept { return object.get(); }

private:
    juce::DynamicObject::Ptr object;
    const juce::Identifier classId, instance;
};

} // namespace runa
