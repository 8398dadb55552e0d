#include "scripting/objects/DspInstance.h"

#include "core/logging/DebugLogger.h"
#include "core/util/FloatSanitizers.h"
#include "core/util/StoredNumber.h"
#include "frontend/MainController.h"
#include "modules/core/Processor.h"
#include "modules/dsp/DspBaseObject.h"
#include "modules/dsp/VariantBuffer.h"

#include <thread>

namespace runa
{

namespace dsp_instance_cpp_helpers
{
DspInstance& self(ApiClass* o)
{
    return *static_cast<DspInstance*>(o);
}

constexpr int RenderLocation = static_cast<int>(DebugLogger::Location::DspInstanceRendering);
constexpr int RenderPostLocation = static_cast<int>(DebugLogger::Location::DspInstanceRenderingPost);
constexpr int ScriptFxLocation = static_cast<int>(DebugLogger::Location::ScriptFXRendering);
} // namespace dsp_instance_cpp_helpers

DspInstance::ScopedLock::ScopedLock(std::atomic<int>& l) noexcept : lock(l)
{
    int expected = 0;

    while (!lock.compare_exchange_weak(expected, 1, std::memory_order_acquire))
    {
        expected = 0;
        std::this_thread::yield();
    }
}

DspInstance::ScopedLock::~ScopedLock()
{
    lock.store(0, std::memory_order_release);
}

DspInstance::DspInstance(DspFactory* f, const juce::String& name)
    : ConstScriptingObject(nullptr, 64), library(f), moduleName(name), bypassRampBuffer(2, 0)
{
}

DspInstance::~DspInstance()
{
    for (int i = 0; i < getNumConstants(); ++i)
        if (auto* b = dynamic_cast<juce::VariantBuffer*>(constantValueAt(i).getObject()))
            b->referToData(nullptr, 0);

    {
        const ScopedLock sl(instanceLock);

        if (library != nullptr && module != nullptr)
            library->destroyDspObject(module);

        module = nullptr;
    }

    library = nullptr;
}

void DspInstance::attachToProcessor(Processor* p)
{
    processor = p;
    logger = nullptr;

    if (p != nullptr)
        if (auto* mc = p->getMainController())
            logger = mc->getDebugLoggerIfAlive();
}

void DspInstance::createModuleAndApi()
{
    using namespace dsp_instance_cpp_helpers;
    const ScopedLock sl(instanceLock);

    if (dynamic_cast<DynamicDspFactory*>(library.get()) != nullptr && StoredNumber::toInt(library->getErrorCode()) != 0)
        throw juce::String("Library is not correctly loaded. Error code: " + library->getErrorCode().toString());

    module = library != nullptr ? library->createDspObject(moduleName) : nullptr;

    if (module == nullptr)
        throw juce::String("The module " + moduleName + " wasn't found in the Library.");

    addFunction(RUNA_API_NAME("processBlock"),
                [](ApiClass* o, juce::var d) -> juce::var
                {
                    self(o).processBlock(d);
                    return {};
                });
    addFunction(RUNA_API_NAME("prepareToPlay"),
                [](ApiClass* o, juce::var rate, juce::var block) -> juce::var
                {
                    self(o).prepareToPlay(static_cast<double>(rate), StoredNumber::toInt(block));
                    return {};
                });
    addFunction(RUNA_API_NAME("setParameter"),
                [](ApiClass* o, juce::var index, juce::var value) -> juce::var
                {
                    self(o).setParameter(StoredNumber::toInt(index), static_cast<float>(value));
                    return {};
                });
    addFunction(RUNA_API_NAME("getParameter"),
                [](ApiClass* o, juce::var index) { return self(o).getParameter(StoredNumber::toInt(index)); });
    addFunction(RUNA_API_NAME("setStringParameter"),
                [](ApiClass* o, juce::var index, juce::var text) -> juce::var
                {
                    self(o).setStringParameter(StoredNumber::toInt(index), text.toString());
                    return {};
                });
    addFunction(RUNA_API_NAME("getStringParameter"), [](ApiClass* o, juce::var index)
                { return juce::var(self(o).getStringParameter(StoredNumber::toInt(index))); });
    addFunction(RUNA_API_NAME("isBypassed"), [](ApiClass* o) { return juce::var(self(o).isBypassed()); });
    addFunction(RUNA_API_NAME("setBypassed"),
                [](ApiClass* o, juce::var b) -> juce::var
                {
                    self(o).setBypassed(static_cast<bool>(b));
                    return {};
                });
    addFunction(RUNA_API_NAME("getInfo"), [](ApiClass* o) { return juce::var(self(o).getInfo()); });
    addFunction(RUNA_API_NAME("getNumParameters"), [](ApiClass* o) { return juce::var(self(o).getNumParameters()); });
    addFunction(RUNA_API_NAME("getNumConstants"),
                [](ApiClass* o) { return juce::var(self(o).getNumModuleConstants()); });
    addFunction(RUNA_API_NAME("getConstant"),
                [](ApiClass* o, juce::var index) { return self(o).getConstantValue(StoredNumber::toInt(index)); });
    addFunction(RUNA_API_NAME("getConstantId"), [](ApiClass* o, juce::var index)
                { return juce::var(self(o).getConstantId(StoredNumber::toInt(index))); });

    for (int i = 0; i < module->getNumConstants(); ++i)
    {
        char name[64] = {};
        int nameLength = 0;
        module->getIdForConstant(i, name, nameLength);
        const auto constantName = juce::String::fromUTF8(name, juce::jlimit(0, 63, nameLength));

        int intValue = 0;
        float floatValue = 0.0f;
        char text[512] = {};
        size_t textLength = 0;
        float* data = nullptr;
        int size = 0;

        if (module->getConstant(i, intValue))
            addConstant(constantName, intValue);
        else if (module->getConstant(i, floatValue))
            addConstant(constantName, static_cast<double>(floatValue));
        else if (module->getConstant(i, text, textLength))
            addConstant(constantName,
                        juce::String::fromUTF8(text, static_cast<int>(juce::jmin<size_t>(textLength, 511))));
        else if (module->getConstant(i, &data, size))
            addConstant(constantName, juce::var(new juce::VariantBuffer(data, size)));
    }
}

void DspInstance::prepareToPlay(double sampleRate, int blockSize)
{
    if (module == nullptr || blockSize <= 0 || sampleRate <= 0.0)
        return;

    const ScopedLock sl(instanceLock);
    module->prepareToPlay(sampleRate, blockSize);
    preparedBlockSize = blockSize;

    if (bypassRampBuffer.getNumChannels() != 2 || bypassRampBuffer.getNumSamples() != blockSize)
        bypassRampBuffer.setSize(2, blockSize);

    for (int i = 0; i < module->getNumConstants(); ++i)
    {
        if (auto* b = dynamic_cast<juce::VariantBuffer*>(getConstantValue(i).getObject()))
        {
            float* data = nullptr;
            int size = 0;

            if (module->getConstant(i, &data, size))
                b->referToData(data, size);
        }
    }

    prepared = true;
}

void DspInstance::checkSamples(float** channels, int numChannels, int numSamples, int location) const
{
    if (logger == nullptr || !logger->isLogging())
        return;

    for (int c = 0; c < juce::jmin(2, numChannels); ++c)
        logger->checkSampleData(processor.get(), location, c == 0, channels[c], numSamples);
}

void DspInstance::processChannels(float** channels, int numChannels, int numSamples)
{
    // the module was prepared for blocks of preparedBlockSize: a longer one goes in slices
    const int sliceSize = preparedBlockSize > 0 ? preparedBlockSize : numSamples;

    if (numSamples <= sliceSize)
    {
        module->processBlock(channels, numChannels, numSamples);
        return;
    }

    float* slice[MaxChannels] = {};

    for (int start = 0; start < numSamples; start += sliceSize)
    {
        for (int c = 0; c < numChannels; ++c)
            slice[c] = channels[c] + start;

        module->processBlock(slice, numChannels, juce::jmin(sliceSize, numSamples - start));
    }
}

void DspInstance::processBlock(const juce::var& data)
{
    using namespace dsp_instance_cpp_helpers;

    if (!prepared)
        throw juce::String(moduleName + ": prepareToPlay must be called before processing buffers.");

    if (logger != nullptr && logger->isLogging())
        logger->checkPriorityInversion(instanceLock, RenderLocation, processor.get(), moduleName);

    const ScopedLock sl(instanceLock);

    if (module == nullptr || (bypassed && !bypassChangePending))
        return;

    if (auto* array = data.getArray())
    {
        if (logger != nullptr && logger->isLogging())
            logger->logFailure(processor.get(), ScriptFxLocation, array->size() == 2, 165.0);

        float* channels[MaxChannels] = {};
        int numChannels = 0;
        int numSamples = -1;

        for (const auto& element : *array)
        {
            auto* b = dynamic_cast<juce::VariantBuffer*>(element.getObject());

            if (b == nullptr)
                throw juce::String("processBlock must be called on array of buffers");

            if (numSamples != -1 && b->getNumSamples() != numSamples)
                throw juce::String("Buffer size mismatch");

            numSamples = b->getNumSamples();

            if (numChannels < MaxChannels)
                channels[numChannels++] = b->getWritePointer();
        }

        if (numChannels == 0)
            return;

        if (bypassChangePending)
        {
            if (numChannels < 2)
                throw juce::String("Array wasn't initialized correctly");

            checkSamples(channels, 2, numSamples, RenderLocation);

            // a block larger than prepared is processed without the fade
            const bool canFade = numSamples <= bypassRampBuffer.getNumSamples();

            for (int c = 0; c < 2; ++c)
            {
                FloatSanitizers::sanitizeArray(channels[c], numSamples);

                if (canFade)
                    bypassRampBuffer.copyFrom(c, 0, channels[c], numSamples);
            }

            processChannels(channels, numChannels, numSamples);

            if (canFade)
            {
                const float dryStart = bypassed ? 0.0f : 1.0f;

                for (int c = 0; c < 2; ++c)
                {
                    bypassRampBuffer.applyGainRamp(c, 0, numSamples, dryStart, 1.0f - dryStart);

                    // the processed signal takes the opposite ramp
                    const float wetStart = 1.0f - dryStart;
                    const float step = numSamples > 1 ? (dryStart - wetStart) / static_cast<float>(numSamples) : 0.0f;

                    for (int i = 0; i < numSamples; ++i)
                        channels[c][i] = channels[c][i] * (wetStart + step * static_cast<float>(i)) +
                                         bypassRampBuffer.getSample(c, i);
                }
            }

            checkSamples(channels, 2, numSamples, RenderPostLocation);
            bypassChangePending = false;
            return;
        }

        checkSamples(channels, numChannels, numSamples, RenderLocation);

        for (int c = 0; c < numChannels; ++c)
            FloatSanitizers::sanitizeArray(channels[c], numSamples);

        processChannels(channels, numChannels, numSamples);
        checkSamples(channels, numChannels, numSamples, RenderPostLocation);

        for (int c = 0; c < numChannels; ++c)
            FloatSanitizers::sanitizeArray(channels[c], numSamples);

        return;
    }

    auto* b = dynamic_cast<juce::VariantBuffer*>(data.getObject());

    if (b == nullptr)
        throw juce::String("Data Buffer is not valid");

    float* channels[1] = {b->getWritePointer()};
    checkSamples(channels, 1, b->getNumSamples(), RenderLocation);
    FloatSanitizers::sanitizeArray(channels[0], b->getNumSamples());
    processChannels(channels, 1, b->getNumSamples());
    checkSamples(channels, 1, b->getNumSamples(), RenderPostLocation);
    FloatSanitizers::sanitizeArray(channels[0], b->getNumSamples());
}

void DspInstance::setParameter(int index, float value)
{
    if (module == nullptr || !juce::isPositiveAndBelow(index, module->getNumParameters()))
        return;

    const ScopedLock sl(instanceLock);
    module->setParameter(index, value);
}

juce::var DspInstance::getParameter(int index) const
{
    if (module == nullptr)
        return {};

    return module->getParameter(index);
}

void DspInstance::setStringParameter(int index, const juce::String& text)
{
    if (module == nullptr)
        return;

    const ScopedLock sl(instanceLock);
    module->setStringParameter(index, text.toRawUTF8(), static_cast<size_t>(text.length()));
}

juce::String DspInstance::getStringParameter(int index)
{
    if (module == nullptr)
        return {};

    size_t length = 0;
    const char* text = module->getStringParameter(index, length);
    return text != nullptr ? juce::String::fromUTF8(text, static_cast<int>(length)) : juce::String();
}

void DspInstance::setBypassed(bool shouldBeBypassed)
{
    const ScopedLock sl(instanceLock);
    bypassed = shouldBeBypassed;
    bypassChangePending = true;
}

juce::String DspInstance::getInfo() const
{
    if (module == nullptr)
        return "No module loaded";

    juce::String info;
    info << "Name: " << moduleName << "\n";
    info << "Parameters: " << module->getNumParameters() << "\n";

    for (int i = 0; i < module->getNumParameters(); ++i)
        info << "Parameter #" << i << ": current value: " << juce::var(module->getParameter(i)).toString() << "\n";

    info << "\n"
         << "Constants: " << module->getNumConstants() << "\n";

    for (int i = 0; i < module->getNumConstants(); ++i)
        info << "Constant #" << i << ": " << getConstantId(i) << " = " << getConstantValue(i).toString() << "\n";

    return info;
}

int DspInstance::getNumParameters() const
{
    return module != nullptr ? module->getNumParameters() : 0;
}

int DspInstance::getNumModuleConstants() const
{
    return module != nullptr ? module->getNumConstants() : 0;
}

juce::var DspInstance::getConstantValue(int index) const
{
    if (module == nullptr)
        return 0;

    return juce::isPositiveAndBelow(index, getNumConstants()) ? constantValueAt(index) : juce::var();
}

juce::String DspInstance::getConstantId(int index) const
{
    if (module == nullptr || !juce::isPositiveAndBelow(index, getNumConstants()))
        return {};

    return constantNameAt(index).toString();
}

void DspInstance::assignByIndex(int index, const juce::var& newValue)
{
    setParameter(index, static_cast<float>(newValue));
}

juce::var DspInstance::readByIndex(int index) const
{
    return getParameter(index);
}

int DspInstance::resolveIndex(const juce::var& indexValue) const
{
    return static_cast<int>(getConstantValue(StoredNumber::toInt(indexValue)));
}

} // namespace runa
