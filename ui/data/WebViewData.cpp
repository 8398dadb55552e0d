#include "ui/data/WebViewData.h"

#include <juce_events/juce_events.h>

namespace runa
{

WebViewData::WebViewData(const juce::File& root) : rootDirectory(root) {}

WebViewData::~WebViewData() = default;

void WebViewData::restoreFromValueTree(const juce::ValueTree& v)
{
    resources = v.createCopy();
}

void WebViewData::callFunction(const juce::String&, const juce::var&)
{
    Ptr self(this);
    juce::MessageManager::callAsync([self]() { ++self->numDelivered; });
}

void WebViewData::evaluate(const juce::String&, const juce::String&)
{
    Ptr self(this);
    juce::MessageManager::callAsync([self]() { ++self->numDelivered; });
}

} // namespace runa
