/*
 * Exposes web access to scripts as a thin layer over the GlobalServer owned by the controller's
 * JavascriptThreadPool. A script call enters through a static Wrapper function, which converts the
 * arguments and forwards to the member of the same name. GET and POST calls meet in queueCall,
 * downloads take their own path, and both hand a reference-counted object to the server and return
 * without waiting for the reply. The object listens to the server from constructor to destructor,
 * and queueChanged turns pending-call counts into a busy flag for the script's callback.
 */
#include "scripting/api/Server.h"

#include "frontend/MainController.h"
#include "scripting/api/ScriptDownloadObject.h"
#include "scripting/api/ScriptFile.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

#ifndef RUNA_SERVER_PROBE_HTTP
// Both probe addresses can be replaced by build definitions. isOnline falls back to them when the
// server supplies no probes of its own.
#define RUNA_SERVER_PROBE_HTTP "http://clients3.google.com/generate_204"
#endif

#ifndef RUNA_SERVER_PROBE_HTTPS
#define RUNA_SERVER_PROBE_HTTPS "https://www.google.com"
#endif

namespace runa
{

namespace server_api_cpp
{

// One lock for all Server instances. It guards serverCallback, which setServerCallback replaces
// while queueChanged may be calling it.
juce::CriticalSection callbackLock;

// Adapters with the plain function signatures that addFunction takes. Functions without a result
// return undefined explicitly.
struct Wrapper
{
    // The static_cast is unchecked, so these functions may only be registered on a Server. It also
    // adjusts the pointer, since ApiClass is one of several base classes.
    static ScriptingApi::Server& self(ApiClass* o) { return *static_cast<ScriptingApi::Server*>(o); }

    static juce::var setBaseURL(ApiClass* o, juce::var url)
    {
        self(o).setBaseURL(url.toString());
        return juce::var::undefined();
    }

    static juce::var callWithGET(ApiClass* o, juce::var subURL, juce::var parameters, juce::var f)
    {
        self(o).callWithGET(subURL.toString(), parameters, f);
        return juce::var::undefined();
    }

    static juce::var callWithPOST(ApiClass* o, juce::var subURL, juce::var parameters, juce::var f)
    {
        self(o).callWithPOST(subURL.toString(), parameters, f);
        return juce::var::undefined();
    }

    static juce::var setHttpHeader(ApiClass* o, juce::var header)
    {
        self(o).setHttpHeader(header.toString());
        return juce::var::undefined();
    }

    static juce::var downloadFile(ApiClass* o, juce::var subURL, juce::var parameters, juce::var target, juce::var f)
    {
        return self(o).downloadFile(subURL.toString(), parameters, target, f);
    }

    static juce::var getPendingDownloads(ApiClass* o) { return self(o).getPendingDownloads(); }

    static juce::var setNumAllowedDownloads(ApiClass* o, juce::var n)
    {
        self(o).setNumAllowedDownloads(VarKind::toInt(n));
        return juce::var::undefined();
    }

    static juce::var cleanFinishedDownloads(ApiClass* o)
    {
        self(o).cleanFinishedDownloads();
        return juce::var::undefined();
    }

    static juce::var getPendingCalls(ApiClass* o) { return self(o).getPendingCalls(); }
    static juce::var isOnline(ApiClass* o) { return self(o).isOnline(); }
    static juce::var resendLastCall(ApiClass* o) { return self(o).resendLastCall(); }

    static juce::var setServerCallback(ApiClass* o, juce::var f)
    {
        self(o).setServerCallback(f);
        return juce::var::undefined();
    }

    // Needs neither the object nor a server. It only judges the form of the text and does not look
    // the address up.
    static juce::var isEmailAddress(ApiClass*, juce::var text)
    {
        return juce::URL::isProbablyAnEmailAddress(text.toString());
    }

    static juce::var setTimeoutMessageString(ApiClass* o, juce::var message)
    {
        self(o).setTimeoutMessageString(message.toString());
        return juce::var::undefined();
    }

    static juce::var setEnforceTrailingSlash(ApiClass* o, juce::var shouldAdd)
    {
        self(o).setEnforceTrailingSlash(static_cast<bool>(shouldAdd));
        return juce::var::undefined();
    }
};

} // namespace server_api_cpp

// The 5 given to ApiClass matches the five status constants added below. The callback starts empty
// and is declared for one argument, the busy flag that queueChanged passes.
ScriptingApi::Server::Server(ProcessorWithScriptingContent* p)
    : ScriptingObject(p), ApiClass(5), serverCallback(p, juce::var(), 1)
{
    using W = server_api_cpp::Wrapper;

    addConstant("StatusNoConnection", StatusNoConnection);
    addConstant("StatusOK", StatusOK);
    addConstant("StatusNotFound", StatusNotFound);
    addConstant("StatusServerError", StatusServerError);
    addConstant("StatusAuthenticationFail", StatusAuthenticationFail);

    addFunction(RUNA_API_NAME("setBaseURL"), W::setBaseURL);
    addFunction(RUNA_API_NAME("callWithGET"), W::callWithGET);
    addFunction(RUNA_API_NAME("callWithPOST"), W::callWithPOST);
    addFunction(RUNA_API_NAME("setHttpHeader"), W::setHttpHeader);
    addFunction(RUNA_API_NAME("downloadFile"), W::downloadFile);
    addFunction(RUNA_API_NAME("getPendingDownloads"), W::getPendingDownloads);
    addFunction(RUNA_API_NAME("getPendingCalls"), W::getPendingCalls);
    addFunction(RUNA_API_NAME("isOnline"), W::isOnline);
    addFunction(RUNA_API_NAME("resendLastCall"), W::resendLastCall);
    addFunction(RUNA_API_NAME("setNumAllowedDownloads"), W::setNumAllowedDownloads);
    addFunction(RUNA_API_NAME("setServerCallback"), W::setServerCallback);
    addFunction(RUNA_API_NAME("cleanFinishedDownloads"), W::cleanFinishedDownloads);
    addFunction(RUNA_API_NAME("isEmailAddress"), W::isEmailAddress);
    addFunction(RUNA_API_NAME("setTimeoutMessageString"), W::setTimeoutMessageString);
    addFunction(RUNA_API_NAME("setEnforceTrailingSlash"), W::setEnforceTrailingSlash);

    // Without a processor or controller, server stays null; the members check for that and then do
    // nothing or return an empty or false result.
    if (auto* mc = p != nullptr ? p->getMainController() : nullptr)
    {
        server = &mc->getJavascriptThreadPool().getGlobalServer();
        server->addListener(this);
    }
}

// Unregisters so that the server keeps no pointer to a dead listener. The pointer is not owned, so
// the server has to outlive this object.
ScriptingApi::Server::~Server()
{
    if (server != nullptr)
        server->removeListener(this);
}

void ScriptingApi::Server::setBaseURL(const juce::String& url)
{
    if (server != nullptr)
        server->setBaseAddress(url);
}

void ScriptingApi::Server::callWithGET(const juce::String& subURL, const juce::var& parameters,
                                       const juce::var& callback)
{
    queueCall(subURL, parameters, callback, false);
}

// Only POST addresses go through the trailing slash rule; callWithGET passes its sub-URL on
// unchanged.
void ScriptingApi::Server::callWithPOST(const juce::String& subURL, const juce::var& parameters,
                                        const juce::var& callback)
{
    queueCall(getPostSubURL(subURL), parameters, callback, true);
}

// With the rule on, "api/login" becomes "api/login/", while "api/login/" and "index.php" stay as
// they are. A dot anywhere counts, so "v1.2/login" gets no slash either.
juce::String ScriptingApi::Server::getPostSubURL(const juce::String& subURL) const
{
    if (enforceTrailingSlash && !subURL.containsChar('.') && !subURL.endsWithChar('/'))
        return subURL + "/";

    return subURL;
}

void ScriptingApi::Server::queueCall(const juce::String& subURL, const juce::var& parameters, const juce::var& callback,
                                     bool isPost)
{
    // A call without a callable callback is dropped before anything is queued, so no request is
    // sent for it.
    if (server == nullptr || dynamic_cast<WeakCallbackHolder::CallableObject*>(callback.getObject()) == nullptr)
        return;

    GlobalServer::PendingCallback::Ptr call(new GlobalServer::PendingCallback(getScriptProcessor(), callback));
    // Address and method are filled in before addPendingCallback, because the queue can use the
    // call from then on.
    call->url = server->getWithParameters(subURL, parameters);
    call->isPost = isPost;
    server->addPendingCallback(call);
}

void ScriptingApi::Server::setHttpHeader(const juce::String& header)
{
    if (server != nullptr)
        server->setHttpHeader(header);
}

juce::var ScriptingApi::Server::getPendingCalls() const
{
    // An empty array instead of undefined lets a script loop over the result without a check.
    return server != nullptr ? server->getPendingCallbacks() : juce::var(juce::Array<juce::var>());
}

juce::var ScriptingApi::Server::downloadFile(const juce::String& subURL, const juce::var& parameters,
                                             const juce::var& targetFile, const juce::var& callback)
{
    using Download = ScriptingObjects::ScriptDownloadObject;

    // Anything but a File object gives null here. A file that does not exist yet passes, since
    // isDirectory is true only for an existing folder.
    auto* target = dynamic_cast<ScriptingObjects::ScriptFile*>(targetFile.getObject());

    if (server == nullptr || target == nullptr || target->getFile().isDirectory())
        return {};

    auto address = subURL;
    auto params = parameters;

    // "a?x=1&y=" with {} asks for "a" with x=1
    if (address.containsChar('?') && parameters.getDynamicObject() != nullptr &&
        parameters.getDynamicObject()->getProperties().isEmpty())
    {
        // The var takes shared ownership at once, so the raw pointer stays valid for the loop as
        // long as params holds the object.
        auto* fromQuery = new juce::DynamicObject();
        params = juce::var(fromQuery);

        for (const auto& pair :
             juce::StringArray::fromTokens(address.fromFirstOccurrenceOf("?", false, false), "&", ""))
        {
            // Splits at the first "=" only, so "k=a=b" gives the name "k" and the value "a=b".
            // Pairs lacking a name or a value are left out.
            const auto name = pair.upToFirstOccurrenceOf("=", false, false);
            const auto value = pair.fromFirstOccurrenceOf("=", false, false);

            if (name.isNotEmpty() && value.isNotEmpty())
                fromQuery->setProperty(name, value);
        }

        // The query is cut off only after it has been read, so its values are not in the address a
        // second time when getWithParameters adds them.
        address = address.upToFirstOccurrenceOf("?", false, false);
    }

    const auto url = server->getWithParameters(address, params);

    if (!url.isWellFormed())
        return {};

    Download::Ptr d(new Download(getScriptProcessor(), url, server->getExtraHeader(), target->getFile(), callback));
    // The script receives the object that addDownload returns, not d itself.
    return juce::var(server->addDownload(d).get());
}

juce::var ScriptingApi::Server::getPendingDownloads() const
{
    return server != nullptr ? server->getPendingDownloads() : juce::var(juce::Array<juce::var>());
}

void ScriptingApi::Server::setNumAllowedDownloads(int numAllowed)
{
    if (server != nullptr)
        server->setNumAllowedDownloads(numAllowed);
}

void ScriptingApi::Server::cleanFinishedDownloads()
{
    if (server != nullptr)
        server->cleanFinishedDownloads();
}

// Tries the probes in order and stops at the first that answers, so the second costs time only
// when the first fails. It works without a server too, using the default addresses.
bool ScriptingApi::Server::isOnline() const
{
    auto probes = server != nullptr ? server->getOnlineProbes() : juce::StringArray();

    if (probes.isEmpty())
        probes = {RUNA_SERVER_PROBE_HTTP, RUNA_SERVER_PROBE_HTTPS};

    // The counter is an unsigned 32-bit value, so the difference taken below stays right even if
    // it wraps during the probes.
    const auto start = juce::Time::getMillisecondCounter();
    bool online = false;

    for (const auto& address : probes)
    {
        if (GlobalServer::canConnectTo(address))
        {
            online = true;
            break;
        }
    }

    // the wait does not count against the script's time limit
    if (auto* jp = dynamic_cast<JavascriptProcessor*>(getScriptProcessor()))
        if (auto* e = jp->getScriptEngine())
            e->extendDeadline(static_cast<int>(juce::Time::getMillisecondCounter() - start));

    return online;
}

bool ScriptingApi::Server::resendLastCall()
{
    // The order matters: no probe is made without a server, and nothing is resent unless a probe
    // has answered.
    return server != nullptr && isOnline() && server->resendLastCall();
}

void ScriptingApi::Server::setServerCallback(const juce::var& callback)
{
    // The new holder is fully set up before the lock is taken, so queueChanged sees either the old
    // callback or the finished new one.
    WeakCallbackHolder next(getScriptProcessor(), callback, 1);
    next.setThisObject(this);
    next.retainFunction();

    const juce::ScopedLock sl(server_api_cpp::callbackLock);
    serverCallback = next;
}

void ScriptingApi::Server::setTimeoutMessageString(const juce::String& message)
{
    if (server != nullptr)
        server->setTimeoutMessage(message);
}

// Reports true for a count of 1 and false for 0. Larger counts return early, so a queue growing
// from 1 to 3 does not call the script again.
void ScriptingApi::Server::queueChanged(int numPendingCallbacks)
{
    if (numPendingCallbacks != 0 && numPendingCallbacks != 1)
        return;

    const juce::var isBusy(numPendingCallbacks == 1);
    // Held during the call as well, so the callback cannot be replaced by another thread while it
    // is in use.
    const juce::ScopedLock sl(server_api_cpp::callbackLock);

    if (serverCallback)
        serverCallback.call(&isBusy, 1);
}

} // namespace runa
