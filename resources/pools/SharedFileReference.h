#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** A value sharing one payload (a MIDI file or a text) with every copy of it, together with an identifier. */
template <typename DataType>
class SharedFileReference
{
public:
    struct SharedObject : public juce::ReferenceCountedObject
    {
        DataType data;
        juce::Identifier id;
    };

    /** A new, empty holder. */
    SharedFileReference() : object(new SharedObject()) {}

    DataType* get() const { return object != nullptr ? &object->data : nullptr; }
    DataType* operator->() const { return get(); }

    juce::Identifier getId() const { return object != nullptr ? object->id : juce::Identifier(); }
    void setId(const juce::Identifier& newId)
    {
        if (object != nullptr)
            object->id = newId;
    }

    SharedObject* getObject() const { return object.get(); }

private:
    juce::ReferenceCountedObjectPtr<SharedObject> object;
};

} // namespace runa
