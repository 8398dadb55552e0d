#pragma once

#include "scripting/interpreter/DebugInformation.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"

namespace runa
{

class ApiClass;

/** The debug rows of a compiled script and the child rows of its
    namespaces, callbacks and API classes. Value rows hold their owner
    weakly and read void once it is gone or the slot is out of range. */
struct InterpreterDebugRows
{
    using Root = RunaJavascriptEngine::RootObject;
    using Rows = juce::Array<DebugInformationBase::Ptr>;

    /** The rows of the root in their order: root constants, registers, API
        classes, globals, root variables (reserved names left out),
        namespaces, inline functions and defined callbacks. */
    static Rows createRootRows(Root& root);

    /** Registers in use, then inline functions, then constants, named
        "%PARENT%." + their name. */
    static int namespaceChildCount(const Root::JavascriptNamespace& ns);
    static DebugInformationBase::Ptr namespaceChildAt(Root::JavascriptNamespace& ns, int index);

    /** The used parameters, then the local variables, named "%PARENT%.". */
    static int callbackChildCount(const Root::Callback& callback);
    static DebugInformationBase::Ptr callbackChildAt(Root::Callback& callback, int index);

    /** One fixed row per constant: "%PARENT%." + its name and its value as
        text; "%PARENT%." and an empty value outside the constants. */
    static int apiClassChildCount(const ApiClass& apiClass);
    static DebugInformationBase::Ptr apiClassChildAt(const ApiClass& apiClass, int index);

    /** Names never listed as root variables. */
    static const juce::Array<juce::Identifier>& getReservedNames();
};

} // namespace runa
