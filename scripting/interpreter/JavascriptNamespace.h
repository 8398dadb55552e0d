#pragma once

#include "scripting/interpreter/NameIndex.h"
#include "scripting/interpreter/RegisterStore.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/objects/ApiClass.h"

namespace runa
{

/** A namespace of a script: its inline functions, constants and the 32
    register slots. The root namespace is the root's special data. */
struct RunaJavascriptEngine::RootObject::JavascriptNamespace : public juce::ReferenceCountedObject,
                                                               public DebugableObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<JavascriptNamespace>;

    explicit JavascriptNamespace(const juce::Identifier& namespaceId);
    ~JavascriptNamespace() override;

    juce::Identifier objectTypeId() const override { return "Namespace"; }
    juce::Identifier instanceId() const override { return id; }
    juce::String debugValueText() const override { return id.toString(); }
    juce::String debugNameText() const override { return id.toString(); }
    juce::String debugDataTypeText() const override { return "Namespace"; }

    /** Registers in use, then inline functions, then constants. */
    int debugChildCount() const override;
    std::shared_ptr<DebugInformationBase> debugChildAt(int index) const override;

    /** The first inline function of that name, or null. */
    InlineFunction::Object* findInlineFunction(const juce::Identifier& name) const;

    /** The place of the constant of that name in constObjects, or -1. */
    int findConstant(const juce::Identifier& name) const { return constantIndex.find(constObjects, name); }

    juce::Identifier id;
    juce::ReferenceCountedArray<InlineFunction::Object> inlineFunctions;
    juce::NamedValueSet constObjects;

    RegisterStore registers;

    juce::NamedValueSet comments;

    /** Find the names of constObjects, comments and inlineFunctions; a
        declaration is one lookup however many were made before. */
    mutable NameIndex constantIndex, commentIndex, inlineFunctionIndex;
    juce::Array<DebugLocation> registerLocations;
    juce::Array<DebugLocation> constLocations;

    JUCE_DECLARE_WEAK_REFERENCEABLE(JavascriptNamespace)
};

/** The root namespace and the stores of the root: API classes, declared
    namespaces, callbacks, the globals object and the included files. */
struct RunaJavascriptEngine::RootObject::RunaSpecialData : public JavascriptNamespace
{
    /** Storage kinds of a name, in the order of their texts. */
    enum VariableStorageType
    {
        Undeclared = 0,
        LocalScope,
        RootScope,
        Register,
        ConstVariables,
        Globals,
        numStorageTypes
    };

    /** A file the script includes. */
    struct ExternalFileRecord
    {
        juce::File f;
        juce::String scriptName;
        juce::Result r = juce::Result::fail("uninitialised");
        int kind = 0;
    };

    explicit RunaSpecialData(RootObject* rootObject);
    ~RunaSpecialData() override;

    juce::Identifier objectTypeId() const override { return "RootNamespace"; }

    /** "root" gives this namespace, else the first declared namespace of that id. */
    JavascriptNamespace* findNamespace(const juce::Identifier& namespaceId);

    Callback* findCallback(const juce::Identifier& callbackName) const;

    /** "Namespace.function" searches that namespace, a plain name the root. */
    InlineFunction::Object* findInlineFunction(const juce::String& qualifiedName);

    VariableStorageType findStorageKind(const juce::Identifier& name) const;

    /** Raises "Identifier X is already defined as <kind>" when a declaration
        of the given kind clashes with an existing name of another kind. */
    void checkStorageClash(VariableStorageType declaredType, const juce::Identifier& name,
                           const SourcePosition& position) const;

    static juce::String getStorageKindText(VariableStorageType type);

    /** Index of the API class registered under that name, or -1. */
    int findApiClassIndex(const juce::Identifier& name) const noexcept;

    /** Empties the API classes, the root's inline functions and constants and
        the callbacks, and drops the globals. */
    void clear();

    juce::ReferenceCountedArray<ApiClass> apiClasses;
    juce::Array<juce::Identifier> apiIds;
    juce::ReferenceCountedArray<JavascriptNamespace> namespaces;

    /** Finds the declared namespaces by id, one lookup however many there are. */
    NameIndex namespaceIndex;

    RootObject* root = nullptr;
    JavascriptProcessor* processor = nullptr;
    juce::DynamicObject::Ptr globals;

    juce::OwnedArray<Callback> callbacks;
    juce::OwnedArray<ExternalFileRecord> includedFiles;

    juce::CriticalSection debugLock;
};

} // namespace runa
