#include "ui/data/WebViewData.h"

namespace runa
{

WebViewData::WebViewData(const juce::File& root) : rootDirectory(root) {}

WebViewData::~WebViewData() = default;

void WebViewData::restoreFromValueTree(const juce::ValueTree& v)
{
    resources = v.createCopy();
}

} // namespace runa
