#pragma once

#include "scripting/objects/WeakCallbackHolder.h"
#include "scripting/objects/fixobj/Array.h"

namespace runa::fixobj
{

/** Makes records, arrays and stacks of the layout a prototype object
    describes, and owns all of them. */
class Factory : public LayoutBase, public ConstScriptingObject
{
public:
    Factory(ProcessorWithScriptingContent* p, const juce::var& prototype);
    ~Factory() override;

    juce::Identifier objectTypeId() const override
    {
        static const juce::Identifier id("FixObjectFactory");
        return id;
    }

    /** Undefined when the layout failed. */
    juce::var create();
    juce::var createArray(int numElements);
    juce::var createStack(int numElements);

    /** A member name, a comma list of two to four members, a script
        function, or anything else for the default comparison. */
    void setCompareFunction(const juce::var& f);

    /** The script function when set and alive; otherwise 0 for equal
        records and the order of the reference objects. */
    int compare(const ObjectReference& a, const ObjectReference& b);

private:
    ObjectReference::CompareFunction makeDefaultCompare();
    juce::var addContainer(Array* container);

    WeakCallbackHolder compareHolder;
    ObjectReference::CompareFunction compareFunction;
    juce::ReferenceCountedArray<ObjectReference> records;
    juce::Array<juce::var> containers;
};

} // namespace runa::fixobj
