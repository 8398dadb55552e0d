/*
 * Keeps one process-wide factory slot and makes views from it: create() asks the installed factory
 * first and falls back to a placeholder whose calls do nothing.
 */
#include "ui/data/NativeWebView.h"

namespace runa
{

namespace
{

// the view when no web runtime is available: an empty window, calls without effect
class PlaceholderWebView : public NativeWebView
{
public:
    void bind(const juce::String&, BoundFunction) override {}
    int addDocumentCreationScript(const juce::String&) override { return -1; }
    void removeDocumentCreationScript(int) override {}
    void evaluateJavascript(const juce::String&) override {}
    void navigate(const juce::String&) override {}
    juce::Component& getNativeWindow() override { return window; }

private:
    juce::Component window;
};

NativeWebView::Factory& factory()
{
    // Built on first use, so setFactory() also works when called from another static initialiser.
    static NativeWebView::Factory f;
    return f;
}

} // namespace

std::unique_ptr<NativeWebView> NativeWebView::create(const Options& options)
{
    // An empty factory and one that returns null both end at the placeholder, so callers need no
    // null check.
    if (factory())
        if (auto v = factory()(options))
            return v;

    return std::make_unique<PlaceholderWebView>();
}

void NativeWebView::setFactory(Factory f)
{
    factory() = std::move(f);
}

} // namespace runa
