#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

namespace runa
{

/** The resources of one web view: the folder its pages are served from and
    the embedded resources restored from a "WebViewResources" child. */
class WebViewData : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<WebViewData>;

    explicit WebViewData(const juce::File& rootDirectory);
    ~WebViewData() override;

    const juce::File& getRootDirectory() const noexcept { return rootDirectory; }

    /** Keeps a copy of the child's resources. */
    void restoreFromValueTree(const juce::ValueTree& v);
    const juce::ValueTree& getResources() const noexcept { return resources; }

    /** Pages do not run in this build: a call of a page function or an
        evaluation is posted to the message thread, where it is dropped, and
        returns at once. Any thread may call them. */
    void callFunction(const juce::String& functionName, const juce::var& argument);
    void evaluate(const juce::String& identifier, const juce::String& code);

    /** How many posted calls and evaluations reached the message thread. */
    int getNumDeliveredCalls() const noexcept { return numDelivered.load(); }

private:
    juce::File rootDirectory;
    juce::ValueTree resources;
    std::atomic<int> numDelivered{0};

    JUCE_DECLARE_NON_COPYABLE(WebViewData)
};

} // namespace runa
