#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace juce
{
class AttributedString;
class Component;
class MouseEvent;
} // namespace juce

namespace runa
{

class DebugInformationBase;

/** A place in a script source: a file name and a character position. Empty
    means no file and position 0. */
struct DebugLocation
{
    juce::String fileName;
    int charNumber = 0;

    bool isEmpty() const noexcept { return fileName.isEmpty() && charNumber == 0; }
};

/** What the debugger, the watch table and autocomplete can show of an object.
    Every operation has a default, so an object overrides only what it shows. */
class DebugableObjectBase
{
public:
    virtual ~DebugableObjectBase();

    /** The type of the object. */
    virtual juce::Identifier objectTypeId() const = 0;

    virtual juce::String debugValueText() const { return {}; }

    /** instanceId() as text. */
    virtual juce::String debugNameText() const;

    /** debugNameText(). */
    virtual juce::String debugDataTypeText() const { return debugNameText(); }

    /** An empty attributed text. */
    virtual juce::AttributedString debugHelpText() const;

    virtual juce::String debugCategory() const { return {}; }

    /** True hides the object's row and everything below it from autocomplete. */
    virtual bool hiddenFromCompletion() const { return false; }

    virtual int debugKind() const { return 0; }
    virtual bool debugWatchable() const { return true; }
    virtual bool debugChildrenCompletable() const { return true; }

    /** -1: no children. */
    virtual int debugChildCount() const { return -1; }
    virtual std::shared_ptr<DebugInformationBase> debugChildAt(int index) const;

    /** objectTypeId(). */
    virtual juce::Identifier instanceId() const { return objectTypeId(); }

    virtual std::shared_ptr<DebugInformationBase> memberInfo(const juce::String& memberName) const;

    virtual void collectMethodNames(juce::Array<juce::Identifier>&) const {}
    virtual void collectConstantNames(juce::Array<juce::Identifier>&) const {}

    /** void by default. */
    virtual juce::var constantValueAt(int index) const;

    virtual void handleDebugDoubleClick(const juce::MouseEvent&, juce::Component*) {}
    virtual juce::Component* makeDebugPopup(const juce::MouseEvent&, juce::Component*) { return nullptr; }

    virtual DebugLocation debugLocation() const { return {}; }

    /** The expression by which the debugger reached the object. */
    juce::String expressionText;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(DebugableObjectBase)
};

/** A debuggable object that remembers where in the source it was made;
    base of script function objects. */
class DebugableObject : public DebugableObjectBase
{
public:
    DebugLocation debugLocation() const override { return location; }

    DebugLocation location;
};

} // namespace runa
