#pragma once

#include "scripting/objects/DspFactory.h"
#include "scripting/objects/ScriptingObject.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace runa
{

class DebugLogger;

/** The script handle of one module of a DSP library: "prepareToPlay",
    "processBlock" on a buffer or an array of buffers, numbered and text
    parameters, bypass with a crossfade, and the module's constants.

    The instance lock (a spin lock) serialises preparation, processing,
    parameter writes, bypass changes and the module's creation and
    destruction; reads go without it.
*/
class DspInstance : public ConstScriptingObject, public AssignableObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<DspInstance>;

    static constexpr int MaxChannels = 16;

    DspInstance(DspFactory* library, const juce::String& moduleName);
    ~DspInstance() override;

    /** Keeps the processor weakly and, when it has one, its controller's logger. */
    void attachToProcessor(Processor* p);
    void setLoggingId(const juce::Identifier& id) { loggingId = id; }

    /** Creates the module and registers the methods and constants; throws
        an error text when the library cannot make the module. */
    void createModuleAndApi();

    void prepareToPlay(double sampleRate, int blockSize);

    /** Throws the script error texts of a wrong call. A block longer than
        the prepared size goes to the module in slices of that size. */
    void processBlock(const juce::var& data);

    void setParameter(int index, float value);
    juce::var getParameter(int index) const;
    void setStringParameter(int index, const juce::String& text);
    juce::String getStringParameter(int index);
    bool isBypassed() const noexcept { return bypassed; }
    void setBypassed(bool shouldBeBypassed);
    juce::String getInfo() const;
    int getNumParameters() const;
    int getNumModuleConstants() const;
    juce::var getConstantValue(int index) const;
    juce::String getConstantId(int index) const;

    DspBaseObject* getModule() const noexcept { return module; }

    // AssignableObject
    void assignByIndex(int index, const juce::var& newValue) override;
    juce::var readByIndex(int index) const override;
    int resolveIndex(const juce::var& indexValue) const override;

    // ConstScriptingObject
    bool wrappedObjectExists() const override { return module != nullptr; }
    juce::Identifier objectTypeId() const override { return "DspModule"; }
    juce::String debugNameText() const override { return "DSP object"; }
    juce::String debugValueText() const override { return moduleName; }

private:
    struct ScopedLock
    {
        explicit ScopedLock(std::atomic<int>& l) noexcept;
        ~ScopedLock();
        std::atomic<int>& lock;
    };

    void processChannels(float** channels, int numChannels, int numSamples);
    void checkSamples(float** channels, int numChannels, int numSamples, int location) const;

    DspFactory::Ptr library;
    DspBaseObject* module = nullptr;
    juce::String moduleName;
    juce::Identifier loggingId;
    juce::WeakReference<Processor> processor;
    DebugLogger* logger = nullptr;

    mutable std::atomic<int> instanceLock{0};
    juce::AudioBuffer<float> bypassRampBuffer;
    bool bypassed = false;
    bool bypassChangePending = false;
    bool prepared = false;
    int preparedBlockSize = 0;
};

} // namespace runa
