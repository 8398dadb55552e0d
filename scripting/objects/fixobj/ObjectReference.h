#pragma once

#include "scripting/objects/DebugableObjectBase.h"
#include "scripting/objects/ScriptingObject.h"
#include "scripting/objects/fixobj/LayoutBase.h"

#include <functional>

namespace runa::fixobj
{

/** A script's handle to one record: a block of 32-bit words inside an
    allocator block, read and written through its member references. Bound
    while the container that made it lives. */
class ObjectReference : public LayoutBase, public juce::ReferenceCountedObject, public DebugableObjectBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ObjectReference>;

    /** Negative when first orders before second, 0 when equal. */
    using CompareFunction = std::function<int(const ObjectReference&, const ObjectReference&)>;

    /** One member of a record, or one element of an array member. */
    class MemberReference : public juce::ReferenceCountedObject, public AssignableObject, public DebugableObjectBase
    {
    public:
        MemberReference(MemoryLayoutItem::Ptr item, std::uint8_t* data, int index);

        juce::Identifier objectTypeId() const override { return "FixObjectMember"; }
        juce::String debugDataTypeText() const override;
        juce::String debugValueText() const override;
        int debugChildCount() const override { return children.size(); }
        std::shared_ptr<DebugInformationBase> debugChildAt(int index) const override;

        /** Itself for an array member as a whole, else the stored value. */
        juce::var getValue() const;

        /** Ignored for an array member as a whole. */
        void setValue(const juce::var& value);

        juce::var readByIndex(int index) const override;
        /** Indexes past the children touch nothing. */
        void assignByIndex(int index, const juce::var& value) override;

    private:
        MemoryLayoutItem::Ptr item;
        juce::ReferenceCountedArray<MemberReference> children;
        std::uint8_t* data = nullptr;
        int index = -1;

        std::uint8_t* getAddress() const noexcept;
    };

    /** Compares one member (or every element of an array member) of two
        records directly. */
    struct NumberComparator
    {
        int offset = 0;
        int type = InvalidType;
        int numElements = 1;

        int operator()(const ObjectReference& a, const ObjectReference& b) const;
        static int compareWord(const std::uint8_t* a, const std::uint8_t* b, int type);
    };

    /** Two to four member comparators; the first difference decides. */
    struct MultiComparator
    {
        juce::Array<std::uint32_t> descriptors;

        int operator()(const ObjectReference& a, const ObjectReference& b) const;
    };

    /** Unbound: failed with "uninitialised". */
    ObjectReference();
    ~ObjectReference() override;

    juce::Identifier objectTypeId() const override { return "FixObject"; }
    int debugChildCount() const override { return members.size(); }
    std::shared_ptr<DebugInformationBase> debugChildAt(int index) const override;

    /** Binds the reference to the record at data, made by container. */
    void init(LayoutBase* container, std::uint8_t* data, bool applyDefaults);

    /** Copies the other record into this one, or shares its memory when this
        one is unbound. Records of another layout copy nothing: false. */
    bool assign(const ObjectReference& other);

    bool equals(const ObjectReference& other) const;
    void resetToDefaults();
    bool isBound() const noexcept { return owner != nullptr && data != nullptr; }

    /** The member reference of that name, or null. */
    MemberReference* getMember(const juce::Identifier& name) const;

    /** The JSON text: every member and its value, ending with a new line or,
        on one line, a space. */
    void writeAsJSON(juce::OutputStream& out, int indentLevel, bool allOnOneLine) const;
    juce::String toJSON(bool allOnOneLine) const;

    std::uint8_t* getData() const noexcept { return data; }
    LayoutBase* getOwner() const noexcept { return owner.get(); }

    /** The record a value holds, or null. */
    static ObjectReference* fromVar(const juce::var& value);

private:
    std::int64_t recordSize = 0;
    std::uint8_t* data = nullptr;
    juce::WeakReference<LayoutBase> owner;
    juce::NamedValueSet members;
};

} // namespace runa::fixobj
