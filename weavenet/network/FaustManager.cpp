/*
 * Spreads Faust file selection and compilation over a set of listeners. A compile request records
 * the file, lets listeners prepare, then runs the compile job through the kill state handler, and
 * the outcome is delivered later on the message thread. One lock guards the listener list and
 * another the files, result and status text. Listeners are called on a copy of the list with
 * neither lock held, so they may call back into the manager.
 */
#include "weavenet/network/FaustManager.h"

#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "modules/core/Processor.h"

namespace weavenet
{

DspNetwork::FaustManager::FaustListener::~FaustListener() = default;

void DspNetwork::FaustManager::FaustListener::faustFileSelected(const juce::File&) {}

void DspNetwork::FaustManager::FaustListener::preCompileFaustCode(const juce::File&) {}

juce::Result DspNetwork::FaustManager::FaustListener::compileFaustCode(const juce::File&)
{
    // Success is the default so that a listener with nothing to compile doesn't end the pass for
    // those after it.
    return juce::Result::ok();
}

void DspNetwork::FaustManager::FaustListener::faustCodeCompiled(const juce::File&, const juce::Result&) {}

DspNetwork::FaustManager::FaustManager(DspNetwork& n) : network(n), processor(n.getProcessor()) {}

DspNetwork::FaustManager::~FaustManager() = default;

void DspNetwork::FaustManager::addFaustListener(FaustListener* l)
{
    if (l == nullptr)
        return;

    {
        runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);
        listeners.addIfNotAlreadyThere(l);
    }

    // A listener that joins late is told the current selection and last result at once, on the
    // calling thread. This also happens when it was already registered.
    l->faustFileSelected(getSelectedFile());
    l->faustCodeCompiled(getLastCompiledFile(), getLastResult());
}

void DspNetwork::FaustManager::removeFaustListener(FaustListener* l)
{
    // A pass that has already copied the list may still call the removed listener.
    runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);
    // the array gives back storage once less than half is used, keeping 8
    listeners.removeAllInstancesOf(l);
}

void DspNetwork::FaustManager::setSelectedFaustFile(const juce::File& f, juce::NotificationType n)
{
    {
        const juce::ScopedLock sl(stateLock);
        // The selection is stored even when no notification is wanted; only the callbacks are
        // skipped.
        selectedFile = f;
    }

    if (n != juce::dontSendNotification)
        for (auto& l : copyListeners())
            if (auto* p = l.get())
                p->faustFileSelected(f);
}

void DspNetwork::FaustManager::sendCompileMessage(const juce::File& f, juce::NotificationType n)
{
    {
        const juce::ScopedLock sl(stateLock);
        lastCompiledFile = f;
        // The compile pass writes only failures, so without this reset an old error would outlive
        // a later success.
        lastResult = juce::Result::ok();
    }

    // Preparation runs on the calling thread before the job is handed over, whatever the
    // notification type.
    for (auto& l : copyListeners())
        if (auto* p = l.get())
            p->preCompileFaustCode(f);

    const bool notify = n != juce::dontSendNotification;
    // Only a synchronous request compiles on the message thread; all other types, including no
    // notification, use the scripting thread.
    const auto target =
        n == juce::sendNotificationSync ? runa::ThreadRole::MessageThread : runa::ThreadRole::ScriptingThread;

    juce::WeakReference<FaustManager> safeThis(this);

    // a manager gone before the job runs leaves nothing to compile with
    auto job = [safeThis, f, notify](runa::Processor*)
    {
        auto* m = safeThis.get();

        if (m == nullptr)
            return runa::SafeFunctionCall::noModule;

        m->compile(f, notify);
        return runa::SafeFunctionCall::done;
    };

    auto* p = processor.get();
    auto* mc = p != nullptr ? p->getMainController() : nullptr;

    // without a module there are no voices to stop
    if (mc == nullptr)
        job(nullptr);
    else
        mc->getKillStateHandler().killVoicesAndCall(p, job, target);
}

void DspNetwork::FaustManager::compile(const juce::File& f, bool notify)
{
    {
        const juce::ScopedLock sl(stateLock);
        statusText = "Compile Faust file " + f.getFileName();
    }

    for (auto& l : copyListeners())
    {
        if (auto* p = l.get())
        {
            // No lock is held while a listener compiles, so the getters stay usable during a long
            // build.
            auto r = p->compileFaustCode(f);

            if (r.failed())
            {
                const juce::ScopedLock sl(stateLock);
                lastResult = r;
                // The first failure ends the pass: if the second of three listeners fails, the
                // third is not asked and the second's error is the result.
                break;
            }
        }
    }

    if (notify)
    {
        // The manager may be deleted before the message thread gets to the callback, so only a
        // weak reference travels with it.
        juce::WeakReference<FaustManager> safeThis(this);
        juce::MessageManager::callAsync(
            [safeThis]()
            {
                if (auto* m = safeThis.get())
                    m->sendPostCompileMessage();
            });
    }
}

void DspNetwork::FaustManager::sendPostCompileMessage()
{
    // File and result are read at delivery, not when the compile ended, so a newer request made in
    // between shows up here.
    const auto f = getLastCompiledFile();
    const auto r = getLastResult();

    for (auto& l : copyListeners())
        if (auto* p = l.get())
            p->faustCodeCompiled(f, r);
}

void DspNetwork::FaustManager::setProcessor(runa::Processor* p)
{
    processor = p;
}

DspNetwork::FaustManager::ListenerList DspNetwork::FaustManager::copyListeners() const
{
    runa::ReadWriteSpinLock::ScopedReadLock sl(lock);
    return listeners;
}

juce::File DspNetwork::FaustManager::getSelectedFile() const
{
    const juce::ScopedLock sl(stateLock);
    return selectedFile;
}

juce::File DspNetwork::FaustManager::getLastCompiledFile() const
{
    const juce::ScopedLock sl(stateLock);
    return lastCompiledFile;
}

juce::Result DspNetwork::FaustManager::getLastResult() const
{
    const juce::ScopedLock sl(stateLock);
    return lastResult;
}

juce::String DspNetwork::FaustManager::getStatusText() const
{
    const juce::ScopedLock sl(stateLock);
    return statusText;
}

int DspNetwork::FaustManager::getNumListeners() const
{
    runa::ReadWriteSpinLock::ScopedReadLock sl(lock);
    return listeners.size();
}

} // namespace weavenet
