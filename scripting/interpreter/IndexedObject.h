#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace runa
{

class NameIndex;

/** A script's plain object: the properties of a juce::DynamicObject, in the
    order they were added, found through a hash index once there are many
    (an object used as a map), so that a lookup costs the same however many
    there are. An object with few is searched along its list and has no
    index.

    The index follows the list as the set's own operations change it (see
    NameIndex); names are added through assign() or setProperty(), which
    look the name up once. Lookups may come from several threads at once.
*/
class IndexedObject : public juce::DynamicObject
{
public:
    IndexedObject() = default;
    ~IndexedObject() override;

    /** The indexed object an object is (a call's variables are one too), or
        null: a type comparison. */
    static IndexedObject* cast(juce::ReferenceCountedObject* o) noexcept;

    /** The value of the name among the object's properties, or null: through
        the index of an indexed object with many, along the list otherwise. */
    static juce::var* find(juce::DynamicObject& object, const juce::Identifier& name);

    /** The place of the name among the properties, or -1. */
    int indexOf(const juce::Identifier& name) const;

    /** Gives the name the value, adding it at the end when the object does
        not have it; the old value goes as by VarGraph::replace(). */
    void assign(const juce::Identifier& name, const juce::var& value);

    bool hasProperty(const juce::Identifier& name) const override;
    const juce::var& getProperty(const juce::Identifier& name) const override;
    void setProperty(const juce::Identifier& name, const juce::var& value) override;
    void removeProperty(const juce::Identifier& name) override;
    bool hasMethod(const juce::Identifier& name) const override;
    juce::var invokeMethod(juce::Identifier name, const juce::var::NativeFunctionArgs& args) override;

    /** A copy of the same type whose values are var::clone()s. */
    juce::DynamicObject::Ptr clone() override;

    /** Objects with fewer properties are searched along their list. */
    static constexpr int minimumIndexedSize = 16;

private:
    /** The index once the object has many properties, made at the first
        lookup that finds it missing; null before. */
    NameIndex* getIndex() const;

    mutable std::atomic<NameIndex*> index{nullptr};

    JUCE_DECLARE_NON_COPYABLE(IndexedObject)
};

} // namespace runa
