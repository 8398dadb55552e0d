#include "core/valuetree/ParentListener.h"

namespace runa::valuetree
{

ParentListener::~ParentListener()
{
    cancelPendingUpdate();
    watched.removeListener(this);
    watched = {};
    callback = nullptr;
}

void ParentListener::setCallback(juce::ValueTree treeToWatch, AsyncMode newMode, const Callback& newCallback)
{
    cancelPendingUpdate();
    watched.removeListener(this);

    watched = treeToWatch;
    mode = newMode;
    callback = newCallback;
    watched.addListener(this);
}

void ParentListener::valueTreeParentChanged(juce::ValueTree& changed)
{
    // a change above the watched tree reaches it as its own
    if (changed != watched)
        return;

    if (mode == AsyncMode::Synchronously)
        call();
    else
        triggerAsyncUpdate();
}

void ParentListener::handleAsyncUpdate()
{
    call();
}

void ParentListener::call()
{
    // without a function there is nobody to tell
    if (callback)
        callback(watched);
}

} // namespace runa::valuetree
