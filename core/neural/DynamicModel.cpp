/*
 * Builds a neural network at run time from a layer description and fills it with weights from
 * JSON. parsePytorchListing() turns the printed form of a PyTorch model into the kind of array
 * create() reads, create() builds the layers, and loadWeights() then copies the numbers in. The
 * layer info and the layer stack are filled in step, so one index serves both, and the layer names
 * double as prefixes of the weight keys.
 */
#include "core/neural/DynamicModel.h"

#include "core/neural/NeuralJsonReader.h"
#include "core/util/StoredNumber.h"

namespace runa
{

juce::Result DynamicModel::create(const juce::var& layerDescription, std::unique_ptr<DynamicModel>& result)
{
    // Built aside and moved out at the end, so a failure leaves the caller's result untouched.
    std::unique_ptr<DynamicModel> m(new DynamicModel());

    if (!layerDescription.isArray())
        return juce::Result::fail("The layer description must be an array");

    if (layerDescription.size() > NeuralLayerStack::MaxLayers)
        return juce::Result::fail("Too many layers (at most " + juce::String(NeuralLayerStack::MaxLayers) + ")");

    for (const auto& record : *layerDescription.getArray())
    {
        // Missing fields become empty strings, 0 or false; a record without a type is then turned
        // away by the lookup below.
        LayerInfo l;
        l.type = record.getProperty("type", "").toString();
        l.name = record.getProperty("name", "").toString();
        l.inputs = StoredNumber::toInt(record.getProperty("inputs", 0));
        l.outputs = StoredNumber::toInt(record.getProperty("outputs", 0));
        l.isActivation = (bool)record.getProperty("isActivation", false);

        using Kind = NeuralLayerStack::Kind;
        static const std::pair<const char*, Kind> kinds[] = {
            {"Linear", Kind::Dense}, {"Tanh", Kind::Tanh}, {"ReLU", Kind::ReLU}, {"Sigmoid", Kind::Sigmoid}};

        auto kind = std::find_if(std::begin(kinds), std::end(kinds), [&l](const auto& k) { return l.type == k.first; });

        if (kind == std::end(kinds))
            return juce::Result::fail("Can't create layer with ID " + l.type);

        auto r = m->layers.addLayer(kind->second, l.inputs, l.outputs);

        if (r.failed())
            return juce::Result::fail(l.name + ": " + r.getErrorMessage());

        m->info.add(l);
    }

    result = std::move(m);
    return juce::Result::ok();
}

juce::var DynamicModel::parsePytorchListing(const juce::String& text)
{
    juce::Array<LayerInfo> records;
    juce::String prefix;

    for (auto line : juce::StringArray::fromLines(text))
    {
        line = line.trim();

        // The line that closes a Sequential block holds only the bracket.
        if (line == ")" && prefix.isNotEmpty())
            prefix = {};

        if (!line.containsChar('('))
            continue;

        auto tokens = juce::StringArray::fromTokens(line, ":", "");

        LayerInfo l;
        // In a block named layers, the line "(1): Tanh()" gives the name layers.1, which matches
        // the key style of a PyTorch state dict.
        l.name = (prefix.isNotEmpty() ? prefix + "." : juce::String()) + tokens[0].removeCharacters("()");

        if (tokens.size() > 1)
        {
            const auto& t = tokens[1];
            l.type = t.upToFirstOccurrenceOf("(", false, false).trim();

            auto args = t.fromFirstOccurrenceOf("(", false, false).upToLastOccurrenceOf(")", false, false).trim();

            for (const auto& a : juce::StringArray::fromTokens(args, ",", ""))
            {
                auto pair = juce::StringArray::fromTokens(a.trim(), "=", "");

                if (pair[0].trim() == "in_features")
                    l.inputs = StoredNumber::toInt(pair[1].trim());
                else if (pair[0].trim() == "out_features")
                    l.outputs = StoredNumber::toInt(pair[1].trim());
            }
        }

        if (l.type == "Sequential")
            prefix = l.name;

        records.add(l);
    }

    // These entries must go before the sizes are filled in: they have no outputs of their own, and
    // an activation after one would inherit 0.
    records.removeIf([](const LayerInfo& l) { return l.type == "Sequential"; });

    for (int i = 1; i < records.size(); i++)
    {
        auto& l = records.getReference(i);

        // A layer without in_features counts as an activation and takes its size from the one
        // before: after a Linear with 8 outputs, a Tanh gets 8 and 8. Going forwards lets several
        // activations in a row pass the 8 on.
        if (l.inputs == 0)
        {
            l.isActivation = true;
            l.inputs = records[i - 1].outputs;
            l.outputs = l.inputs;
        }
    }

    juce::Array<juce::var> description;

    for (const auto& l : records)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty("type", l.type);
        o->setProperty("name", l.name);
        o->setProperty("inputs", l.inputs);
        o->setProperty("outputs", l.outputs);
        o->setProperty("isActivation", l.isActivation);
        description.add(juce::var(o));
    }

    return juce::var(description);
}

NeuralNetwork::ModelBase* DynamicModel::clone() const
{
    // Nothing here keeps the pointer, so the caller owns the copy, which is reset before it is
    // returned.
    auto* c = new DynamicModel(*this);
    c->reset();
    return c;
}

juce::Result DynamicModel::loadWeights(const juce::String& weightsJSON)
{
    nlohmann::json j;
    auto r = NeuralJsonReader::parse(weightsJSON, j);

    if (r.failed())
        return r;

    if (!j.is_object())
        return juce::Result::fail("The weights must be an object");

    // Every layer is checked before any weight is copied.
    for (int pass = 0; pass < 2; pass++)
    {
        for (int i = 0; i < info.size(); i++)
        {
            const auto& l = info.getReference(i);

            if (l.isActivation)
                continue;

            // An activation ends up here if its description did not set isActivation, since
            // create() takes the flag from the description and not from the type.
            if (l.type != "Linear")
                return juce::Result::fail("Unknown type " + l.type);

            auto& layer = layers.getLayer(i);
            const auto weightKey = (l.name + ".weight").toStdString();
            const auto biasKey = (l.name + ".bias").toStdString();

            if (pass == 0)
            {
                if (!j.contains(weightKey) || !j.contains(biasKey))
                    return juce::Result::fail("Missing " + l.name + ".weight or " + l.name + ".bias");

                // The second pass indexes without checking, w[output][input] for the weight and a
                // flat b[output] for the bias, so it relies on these shape checks.
                auto ok = NeuralJsonReader::checkMatrix(j.at(weightKey), layer.outputs, layer.inputs, weightKey);

                if (ok.wasOk())
                    ok = NeuralJsonReader::checkMatrix(j.at(biasKey), 0, layer.outputs, biasKey);

                if (ok.failed())
                    return ok;

                continue;
            }

            const auto& w = j.at(weightKey);
            const auto& b = j.at(biasKey);

            for (int o = 0; o < layer.outputs; o++)
            {
                // The JSON has one row per output, while the kernel groups by input. With 3 inputs
                // and 2 outputs, w[1][2] goes to kernel[2 * 2 + 1], index 5.
                for (int in = 0; in < layer.inputs; in++)
                    layer.kernel[(size_t)(in * layer.outputs + o)] = w[(size_t)o][(size_t)in].get<float>();

                layer.bias[(size_t)o] = b[(size_t)o].get<float>();
            }
        }
    }

    // Stored only after the copy, so a text rejected by the first pass leaves the previous weights
    // in place.
    weights = weightsJSON;
    return juce::Result::ok();
}

} // namespace runa
