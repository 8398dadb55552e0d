#pragma once

#include "core/objects/Allocator.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace runa::fixobj
{

/** Member type codes; every element is one 32-bit word. */
enum DataType
{
    IntegerType = 0,
    BooleanType = 1,
    FloatType = 2,
    InvalidType = 3
};

/** What has a record layout: the factory, its arrays and stacks, and record
    references. Everything made from one factory shares its allocator and
    its item objects. */
class LayoutBase
{
public:
    /** One member: name, type, byte offset, element count and default. */
    struct MemoryLayoutItem : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<MemoryLayoutItem>;

        juce::Identifier id;
        int type = InvalidType;
        int offset = 0;
        int numElements = 1;
        juce::var defaultValue;
        Allocator::Ptr allocator;

        int getElementSize() const noexcept { return type == InvalidType ? 0 : 4; }
        int getByteSize() const noexcept { return getElementSize() * numElements; }

        /** Stores a value into this member of a record; a value of the wrong
            shape (an array for a plain member, an array of another length
            for an array member) writes nothing. */
        void writeValue(std::uint8_t* record, const juce::var& value) const;

        /** The plain member's value; undefined for an array member. */
        juce::var readValue(const std::uint8_t* record) const;

        static void writeElement(std::uint8_t* address, int type, const juce::var& value);
        static juce::var readElement(const std::uint8_t* address, int type);
    };

    using ItemList = juce::ReferenceCountedArray<MemoryLayoutItem>;

    virtual ~LayoutBase();

    /** The items of a prototype object in property order; failures set the
        result (a failed result stays failed, the last message is kept). */
    static ItemList createLayout(Allocator::Ptr allocator, const juce::var& prototype, juce::Result& result);

    /** The string hash of every member's name followed by its type code. */
    static int computeHash(const ItemList& items);

    /** The sum of the member sizes. */
    static int sumOfSizes(const ItemList& items);

    /** Shares the other holder's allocator, items, hash and result. */
    void copyLayoutFrom(const LayoutBase& other);

    int getLayoutHash() const noexcept { return layoutHash; }
    const ItemList& getItems() const noexcept { return items; }
    const juce::Result& getInitResult() const noexcept { return initResult; }

    /** The item of that name, or null. */
    MemoryLayoutItem* findItem(const juce::String& name) const;

protected:
    Allocator::Ptr allocator;
    ItemList items;
    int layoutHash = 0;
    juce::Result initResult = juce::Result::ok();

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(LayoutBase)
};

} // namespace runa::fixobj
