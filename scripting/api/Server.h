#pragma once

#include "scripting/api/ScriptingApi.h"
#include "scripting/objects/GlobalServer.h"
#include "scripting/objects/ScriptingObject.h"

namespace runa
{

/** The script namespace "Server": web calls through the controller's
    queue, answered on the script thread. */
class ScriptingApi::Server : public ScriptingObject, public ApiClass, public GlobalServer::Listener
{
public:
    enum StatusCodes
    {
        StatusNoConnection = 0,
        StatusOK = 200,
        StatusNotFound = 404,
        StatusServerError = 500,
        StatusAuthenticationFail = 403
    };

    explicit Server(ProcessorWithScriptingContent* p);
    ~Server() override;

    juce::Identifier objectTypeId() const override { return "Server"; }

    void setBaseURL(const juce::String& url);
    void callWithGET(const juce::String& subURL, const juce::var& parameters, const juce::var& callback);
    void callWithPOST(const juce::String& subURL, const juce::var& parameters, const juce::var& callback);
    void setHttpHeader(const juce::String& header);
    juce::var getPendingCalls() const;

    /** Queues a download of the base address's child into a File target
        (not a folder); a void value for another target or an address that is not
        well formed. A query in the sub-URL becomes the parameters when
        these are an empty object. */
    juce::var downloadFile(const juce::String& subURL, const juce::var& parameters, const juce::var& targetFile,
                           const juce::var& callback);
    juce::var getPendingDownloads() const;
    void setNumAllowedDownloads(int numAllowed);
    void cleanFinishedDownloads();

    /** Whether one of the two probe addresses (build settings, or the
        server's own) answers; blocks for up to 20 s, which the script's
        deadline is moved by. */
    bool isOnline() const;

    bool resendLastCall();
    void setServerCallback(const juce::var& callback);
    void setTimeoutMessageString(const juce::String& message);
    void setEnforceTrailingSlash(bool shouldAddSlash) noexcept { enforceTrailingSlash = shouldAddSlash; }

    /** The sub-URL a POST call requests: with "/" put on when enforced and it
        holds no "." and does not end in "/". */
    juce::String getPostSubURL(const juce::String& subURL) const;

    void queueChanged(int numPendingCallbacks) override;
    void downloadQueueChanged(int) override {}

    /** Null without a controller. */
    GlobalServer* getGlobalServer() const noexcept { return server; }

private:
    void queueCall(const juce::String& subURL, const juce::var& parameters, const juce::var& callback, bool isPost);

    GlobalServer* server = nullptr;
    WeakCallbackHolder serverCallback;
    bool enforceTrailingSlash = true;

    JUCE_DECLARE_NON_COPYABLE(Server)
};

} // namespace runa
