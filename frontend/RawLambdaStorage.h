#pragma once

#include "modules/core/Processor.h"
#include "modules/core/RestorableObject.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace runa
{
namespace raw
{

/** A value that native code saves and loads as T. */
template <typename T>
class Data
{
public:
    virtual ~Data() = default;

    virtual T save() = 0;
    virtual void load(const T& newValue) = 0;
};

/** A stored item of a module: its storage id and the module that owns it
    (held weakly). */
class GenericStorage
{
public:
    GenericStorage(const juce::Identifier& storageId, Processor* owner) : id(storageId), processor(owner) {}
    virtual ~GenericStorage() = default;

    const juce::Identifier& getStorageId() const noexcept { return id; }
    Processor* getProcessor() const noexcept { return processor.get(); }

protected:
    const juce::Identifier id;
    juce::WeakReference<Processor> processor;
};

/** Storage whose value comes from a save function and goes to a load
    function; either may be empty. Saved as a "Control" tree with "id" and
    "value". */
template <typename T>
class LambdaStorage : public GenericStorage, public Data<juce::var>, public RestorableObject
{
public:
    using LoadFunction = std::function<void(T)>;
    using SaveFunction = std::function<T()>;

    LambdaStorage(const juce::Identifier& storageId, Processor* owner) : GenericStorage(storageId, owner) {}

    ~LambdaStorage() override = default;

    /** A "Control" tree with "id" (the storage id) and "value" (save()). */
    juce::ValueTree saveToValueTree() const override
    {
        juce::ValueTree v("Control");
        v.setProperty("id", id.toString(), nullptr);
        v.setProperty("value", const_cast<LambdaStorage*>(this)->save(), nullptr);
        return v;
    }

    /** Loads the "value" of a tree whose "id" is this storage id; any other
        tree changes nothing. */
    void loadFromValueTree(const juce::ValueTree& v) override
    {
        if (v.getProperty("id").toString() == id.toString())
            load(v.getProperty("value"));
    }

    /** The save function's result; a void var without one. */
    juce::var save() override { return saveFunction ? juce::var(saveFunction()) : juce::var(); }

    /** Calls the load function with the value as T; nothing without one. */
    void load(const juce::var& newValue) override
    {
        if (loadFunction)
            loadFunction(static_cast<T>(newValue));
    }

    LoadFunction loadFunction;
    SaveFunction saveFunction;
};

} // namespace raw
} // namespace runa
