#pragma once

#include <juce_data_structures/juce_data_structures.h>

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

private:
    juce::File rootDirectory;
    juce::ValueTree resources;

    JUCE_DECLARE_NON_COPYABLE(WebViewData)
};

} // namespace runa
