#pragma once

#include "weavenet/kolt/VariableStorage.h"

#include <juce_core/juce_core.h>

namespace kolt
{

/** An ordered list of values written as "{ a, b, c }"; children may be plain
    values or nested lists. */
class InitialiserList : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<InitialiserList>;

    /** A child of a list: produces a value (when it can) and a text form. */
    struct ChildBase : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<ChildBase>;

        ~ChildBase() override;

        virtual juce::String toString() const = 0;

        /** Writes the value and returns true, or returns false when the
            child has no single value. */
        virtual bool getValue(VariableStorage& v) const = 0;
    };

    /** A child holding one value. */
    struct ValueChild : public ChildBase
    {
        explicit ValueChild(const VariableStorage& v) : value(v) {}

        juce::String toString() const override { return value.toString(); }
        bool getValue(VariableStorage& v) const override;

        VariableStorage value;
    };

    /** A child holding a nested list; it has no single value. */
    struct ListChild : public ChildBase
    {
        explicit ListChild(InitialiserList::Ptr l) : list(std::move(l)) {}

        juce::String toString() const override;
        bool getValue(VariableStorage&) const override { return false; }

        InitialiserList::Ptr list;
    };

    InitialiserList() = default;

    void addChild(ChildBase::Ptr c) { children.add(std::move(c)); }
    void addValue(const VariableStorage& v) { addChild(new ValueChild(v)); }
    void addList(InitialiserList::Ptr l) { addChild(new ListChild(std::move(l))); }

    int size() const noexcept { return children.size(); }

    /** "{ " + the children's texts joined by ", " + " }". */
    juce::String toString() const;

    /** The value of the child at an index, or a failure naming the index. */
    juce::Result getValue(int index, VariableStorage& v) const;

private:
    juce::ReferenceCountedArray<ChildBase> children;
};

} // namespace kolt
