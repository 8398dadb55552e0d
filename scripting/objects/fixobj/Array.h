#pragma once

#include "scripting/objects/ScriptingObject.h"
#include "scripting/objects/fixobj/ObjectReference.h"

namespace runa::fixobj
{

class Factory;

/** A fixed number of records in one memory block. Sorting reorders only the
    element list; the text form and member copies see memory order. */
class Array : public LayoutBase, public AssignableObject, public ConstScriptingObject
{
public:
    Array(ProcessorWithScriptingContent* p, int numElements);
    ~Array() override;

    juce::Identifier objectTypeId() const override { return "FixObjectArray"; }
    int debugChildCount() const override { return items.isEmpty() ? -1 : elements.size(); }
    std::shared_ptr<DebugInformationBase> debugChildAt(int index) const override;

    /** Takes the factory's layout and makes one record per element. */
    void init(LayoutBase* factory);

    void setCompareFunction(const ObjectReference::CompareFunction& f) { compareFunction = f; }

    juce::var readByIndex(int index) const override;
    void assignByIndex(int index, const juce::var& value) override;

    virtual int size() const { return length; }
    int getLength() const noexcept { return length; }

    int indexOf(const juce::var& record) const;
    bool contains(const juce::var& record) const { return indexOf(record) != -1; }
    void fill(const juce::var& value);
    virtual void clear();
    bool copy(const juce::String& memberName, const juce::var& target) const;
    void sort();
    juce::String toBase64() const;
    bool fromBase64(const juce::String& text);

    /** The JSON text of the used elements. */
    void writeAsJSON(juce::OutputStream& out, int indentLevel, bool allOnOneLine) const;

protected:
    ObjectReference::CompareFunction compareFunction;
    juce::ReferenceCountedArray<ObjectReference> elements;
    int recordSize = 0;
    int length = 0;
    int totalSize = 0;
    std::uint8_t* data = nullptr;

    int compare(const ObjectReference& a, const ObjectReference& b) const;
    void addMethods();
};

/** An array used as an unordered set of at most length - 1 records; a removed
    record is replaced by the last used one. */
class Stack : public Array
{
public:
    class Viewer;

    Stack(ProcessorWithScriptingContent* p, int numElements);

    juce::Identifier objectTypeId() const override { return "FixObjectStack"; }

    /** The debugger opens the stack in a table viewer. */
    juce::Component* makeDebugPopup(const juce::MouseEvent& e, juce::Component* c) override;

    int size() const override { return position; }
    bool isEmpty() const noexcept { return position == 0; }

    bool insert(const juce::var& record);
    bool remove(const juce::var& record);
    bool removeElement(int index);
    void set(const juce::var& record);
    void clear() override;
    void clearQuick() { position = 0; }

private:
    int position = 0;
};

} // namespace runa::fixobj
