/*
 * Manages a network's model instances: running them, replacing them and loading weights. New
 * models are built and cloned outside the exclusive section where possible, then swapped in under
 * the write lock, so the old ones are deleted after its release. process() merely tries the read
 * lock and gives up its frame when that fails. The constructor and fillWithClones() put at least
 * one model in the array, which the calls on getFirst() rely on.
 */
#include "core/neural/NeuralNetwork.h"

#include "core/neural/DynamicModel.h"
#include "core/neural/TensorFlowModel.h"

namespace runa
{

NeuralNetwork::ModelBase::~ModelBase() = default;

juce::Result NeuralNetwork::EmptyModel::loadWeights(const juce::String&)
{
    return juce::Result::fail("network is not initialised");
}

// The creator for the id wins, then the default one. A creator that returns null leads straight to
// an EmptyModel without asking the default, so the result is never null and the caller owns it.
NeuralNetwork::ModelBase* NeuralNetwork::Factory::create(const juce::Identifier& id) const
{
    auto c = creators.find(id.toString());
    auto* m = c != creators.end() && c->second ? c->second() : (defaultCreator ? defaultCreator() : nullptr);
    return m != nullptr ? m : new EmptyModel();
}

// A null factory becomes a default one, so create() can be called without a check.
NeuralNetwork::NeuralNetwork(const juce::Identifier& networkId, std::shared_ptr<const Factory> f)
    : id(networkId), factory(f != nullptr ? std::move(f) : std::make_shared<const Factory>())
{
    models.add(factory->create(id));
}

NeuralNetwork::~NeuralNetwork()
{
    ReadWriteSpinLock::ScopedWriteLock sl(lock);
    models.clear();
}

int NeuralNetwork::getNumInputs() const
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);
    return models.getFirst()->getNumInputs();
}

int NeuralNetwork::getNumOutputs() const
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);
    return models.getFirst()->getNumOutputs();
}

int NeuralNetwork::getNumModels() const
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);
    return models.size();
}

void NeuralNetwork::reset(int index)
{
    // The state belongs to process(): a reset keeps it out for its duration.
    ReadWriteSpinLock::ScopedWriteLock sl(lock);

    if (index == -1)
    {
        for (auto* m : models)
            m->reset();
    }
    else if (auto* m = models[index])
        m->reset();
}

void NeuralNetwork::process(int index, const float* input, float* output) noexcept
{
    ReadWriteSpinLock::ScopedTryReadLock sl(lock);

    if (!sl.isLocked())
        return;

    if (juce::isPositiveAndBelow(index, models.size()))
        models.getUnchecked(index)->process(input, output);
}

void NeuralNetwork::fillWithClones(ModelArray& target, const ModelBase& prototype, int count)
{
    // The prototype is only copied, so it stays with the caller. Each clone is reset because it
    // may carry the running state of a model in use.
    for (int i = 0; i < juce::jmax(1, count); i++)
    {
        target.add(prototype.clone());
        target.getLast()->reset();
    }
}

void NeuralNetwork::swapModels(ModelArray& newModels)
{
    // After the swap newModels holds the old instances, which the caller's array deletes when it
    // goes out of scope, past this lock.
    ReadWriteSpinLock::ScopedWriteLock sl(lock);
    models.swapWith(newModels);
}

juce::Result NeuralNetwork::replaceWith(const juce::Result& built, const ModelBase* prototype)
{
    // built is handed back in both cases, so callers can return this call's result directly; the
    // current models stay when there is nothing to clone.
    if (built.failed() || prototype == nullptr)
        return built;

    ModelArray newModels;
    // getNumModels() takes and releases the read lock before swapModels() asks for the write lock.
    fillWithClones(newModels, *prototype, getNumModels());
    swapModels(newModels);
    return built;
}

void NeuralNetwork::clearModel()
{
    ModelArray newModels;
    fillWithClones(newModels, EmptyModel(), getNumModels());
    swapModels(newModels);
}

juce::Result NeuralNetwork::build(const juce::var& layerDescription)
{
    std::unique_ptr<DynamicModel> m;
    const auto r = DynamicModel::create(layerDescription, m);
    return replaceWith(r, m.get());
}

juce::Result NeuralNetwork::loadWeightsIntoEveryModel(const juce::String& weightsJSON)
{
    auto r = juce::Result::ok();

    {
        ReadWriteSpinLock::ScopedWriteLock sl(lock);

        for (auto* m : models)
            r = m->loadWeights(weightsJSON);
    }

    // reset() takes the write lock itself, so the block above has to end first. Clearing the state
    // keeps values computed with the old weights out of the next frame.
    reset(-1);
    return r;
}

juce::Result NeuralNetwork::loadWeights(const juce::String& weightsJSON)
{
    return loadWeightsIntoEveryModel(weightsJSON);
}

juce::Result NeuralNetwork::loadTensorFlowModel(const juce::String& modelJSON)
{
    std::unique_ptr<TensorFlowModel> m;
    const auto r = TensorFlowModel::create(modelJSON, m);
    return replaceWith(r, m.get());
}

juce::Result NeuralNetwork::loadPytorchModel(const juce::String& layerListing, const juce::String& weightsJSON)
{
    // A successful build() has already replaced the old models, so a later failure in the weights
    // leaves the new layers in place.
    auto r = build(DynamicModel::parsePytorchListing(layerListing));

    if (r.failed())
        return r;

    return loadWeightsIntoEveryModel(weightsJSON);
}

juce::var NeuralNetwork::getModelJSON() const
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);
    const auto* layers = models.getFirst()->getLayers();

    if (layers == nullptr)
        return juce::var::undefined();

    juce::Array<juce::var> description;

    for (int i = 0; i < layers->getNumLayers(); i++)
    {
        const auto& l = layers->getLayer(i);
        using Kind = NeuralLayerStack::Kind;
        juce::String type;

        switch (l.kind)
        {
        case Kind::Dense:
            type = "Linear";
            break;
        case Kind::Tanh:
            type = "Tanh";
            break;
        case Kind::ReLU:
            type = "ReLU";
            break;
        case Kind::Sigmoid:
            type = "Sigmoid";
            break;
        // Other kinds keep an empty type, which also turns isActivation off below: a softmax layer
        // is listed with its name, an empty type and false.
        default:
            break;
        }

        auto* o = new juce::DynamicObject();
        o->setProperty("type", type);
        o->setProperty("name", l.getName());
        o->setProperty("inputs", l.inputs);
        o->setProperty("outputs", l.outputs);
        o->setProperty("isActivation", l.isActivation() && type.isNotEmpty());
        description.add(juce::var(o));
    }

    return juce::var(description);
}

NeuralNetwork::Ptr NeuralNetwork::clone(int count) const
{
    // The constructor's first model is temporary; the swap below replaces it with the clones.
    Ptr n = new NeuralNetwork(id, factory);
    ModelArray newModels;

    {
        // Cloning reads the state that process() writes.
        ReadWriteSpinLock::ScopedWriteLock sl(lock);
        fillWithClones(newModels, *models.getFirst(), count);
    }

    n->swapModels(newModels);
    return n;
}

void NeuralNetwork::setNumModels(int count, bool force)
{
    // A count of 0 or less is ignored. With force, an unchanged count still replaces the instances
    // with fresh, reset clones of the first.
    if (count <= 0 || (!force && count == getNumModels()))
        return;

    ModelArray newModels;

    {
        // Cloning reads the state that process() writes.
        ReadWriteSpinLock::ScopedWriteLock sl(lock);
        fillWithClones(newModels, *models.getFirst(), count);
    }

    // Runs after the block has released the lock, as swapModels() takes it again.
    swapModels(newModels);
}

} // namespace runa
