#pragma once

#include "core/neural/NeuralLayerStack.h"
#include "core/objects/RuntimeTarget.h"
#include "core/threads/ReadWriteSpinLock.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace runa
{

/** A named set of identical model instances (one per channel or voice) that
    scripts and nodes share. The instances are replaced as a whole under the
    write lock and deleted after it is released; process() only tries the
    read lock and skips the call while a replacement runs. */
class NeuralNetwork : public juce::ReferenceCountedObject, public runtime_target::source_base
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<NeuralNetwork>;

    /** One model instance. */
    class ModelBase
    {
    public:
        virtual ~ModelBase();

        virtual void reset() = 0;
        virtual void process(const float* input, float* output) = 0;
        virtual int getNumInputs() const = 0;
        virtual int getNumOutputs() const = 0;
        virtual ModelBase* clone() const = 0;
        virtual juce::Result loadWeights(const juce::String& weightsJSON) = 0;

        /** The layers the model runs, null when it has none. */
        virtual const NeuralLayerStack* getLayers() const { return nullptr; }
    };

    /** The placeholder of a new or cleared network. */
    class EmptyModel : public ModelBase
    {
    public:
        void reset() override {}
        void process(const float*, float*) override {}
        int getNumInputs() const override { return 0; }
        int getNumOutputs() const override { return 0; }
        ModelBase* clone() const override { return new EmptyModel(); }
        juce::Result loadWeights(const juce::String&) override;
    };

    /** Makes the first model of a network: a creator per id, else the default. */
    struct Factory
    {
        using Creator = std::function<ModelBase*()>;

        Creator defaultCreator = [] { return new EmptyModel(); };
        std::map<juce::String, Creator> creators;

        ModelBase* create(const juce::Identifier& id) const;
    };

    NeuralNetwork(const juce::Identifier& id, std::shared_ptr<const Factory> factory);
    ~NeuralNetwork() override;

    const juce::Identifier& getId() const noexcept { return id; }

    int getNumInputs() const;
    int getNumOutputs() const;
    int getNumModels() const;

    /** -1 resets every model, a valid index that model, anything else
        nothing. Under the write lock, as process() writes the state. */
    void reset(int index);

    /** Model index processes one frame; nothing (output untouched) while a
        replacement runs or for an invalid index. Never waits, never allocates. */
    void process(int index, const float* input, float* output) noexcept;

    void clearModel();

    /** Builds the models from a layer description (an array of objects with
        "type", "name", "inputs", "outputs" and "isActivation"); a failure
        keeps the old models. */
    juce::Result build(const juce::var& layerDescription);

    /** Every model loads the weights; the last result is returned. */
    juce::Result loadWeights(const juce::String& weightsJSON);

    /** Builds the models from a Keras-style model file (dense, GRU and LSTM
        layers with their activations); unreadable text fails with the
        parser's message and keeps the old models. */
    juce::Result loadTensorFlowModel(const juce::String& modelJSON);

    /** A printed PyTorch module and its weights as JSON text. */
    juce::Result loadPytorchModel(const juce::String& layerListing, const juce::String& weightsJSON);

    /** The layers of the first model, or undefined when it has none. */
    juce::var getModelJSON() const;

    /** A network of the same id whose count models are clones of this one's first. */
    Ptr clone(int count) const;

    void setNumModels(int count, bool force = false);

    /** Nodes running this network make one instance per voice instead of
        one per channel (and voice) when set. */
    void setUseSingleInstance(bool shouldUseOne) noexcept { singleInstance = shouldUseOne; }
    bool isUsingSingleInstance() const noexcept { return singleInstance; }

    int getRuntimeHash() const override { return id.toString().hashCode(); }
    int getType() const override { return runtime_target::source_base::NeuralNetwork; }

private:
    using ModelArray = juce::OwnedArray<ModelBase>;

    /** count clones of prototype (at least one). */
    static void fillWithClones(ModelArray& target, const ModelBase& prototype, int count);

    /** Swaps the models in under the write lock; the old ones die in newModels afterwards. */
    void swapModels(ModelArray& newModels);

    juce::Result loadWeightsIntoEveryModel(const juce::String& weightsJSON);

    /** Clones of a newly built prototype replace the models; a failed build
        changes nothing. */
    juce::Result replaceWith(const juce::Result& built, const ModelBase* prototype);

    const juce::Identifier id;
    std::shared_ptr<const Factory> factory;
    mutable ReadWriteSpinLock lock;
    ModelArray models;
    std::atomic<bool> singleInstance{false};

    JUCE_DECLARE_NON_COPYABLE(NeuralNetwork)
};

} // namespace runa
