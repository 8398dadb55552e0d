#pragma once

#include "core/threads/ReadWriteSpinLock.h"
#include "weavenet/network/DspNetwork.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

namespace runa
{
class Processor;
}

namespace weavenet
{

/** The Faust hub of a network: the code file the editor selected, the last
    compile and its result, and the Faust nodes and editors that follow them.
    Faust is not built in; compiling is whatever the listeners do. */
class DspNetwork::FaustManager
{
public:
    /** A Faust node or editor. */
    class FaustListener
    {
    public:
        virtual ~FaustListener();

        virtual void faustFileSelected(const juce::File& f);
        virtual void preCompileFaustCode(const juce::File& f);
        virtual juce::Result compileFaustCode(const juce::File& f);
        virtual void faustCodeCompiled(const juce::File& f, const juce::Result& r);

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(FaustListener)
    };

    explicit FaustManager(DspNetwork& n);
    ~FaustManager();

    /** Registers once; the listener hears the selected file and the last
        compile at once. */
    void addFaustListener(FaustListener* l);
    void removeFaustListener(FaustListener* l);

    void setSelectedFaustFile(const juce::File& f, juce::NotificationType n);

    /** Stops the processor's voices, then compiles through the listeners:
        on the message thread for a synchronous notification, else on the
        scripting thread. Unless n is dontSendNotification the compiled
        message follows on the message thread. */
    void sendCompileMessage(const juce::File& f, juce::NotificationType n);
    void sendPostCompileMessage();

    /** The module whose voices stop while compiling (the network's own by
        default). */
    void setProcessor(runa::Processor* p);

    juce::File getSelectedFile() const;
    juce::File getLastCompiledFile() const;
    juce::Result getLastResult() const;
    juce::String getStatusText() const;
    int getNumListeners() const;

private:
    using ListenerList = juce::Array<juce::WeakReference<FaustListener>, juce::DummyCriticalSection, 8>;

    ListenerList copyListeners() const;
    void compile(const juce::File& f, bool notify);

    DspNetwork& network;
    mutable runa::ReadWriteSpinLock lock;
    mutable juce::CriticalSection stateLock;
    juce::Result lastResult = juce::Result::ok();
    juce::File selectedFile;
    juce::File lastCompiledFile;
    juce::String statusText;
    juce::WeakReference<runa::Processor> processor;
    ListenerList listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE(FaustManager)
    JUCE_DECLARE_NON_COPYABLE(FaustManager)
};

} // namespace weavenet
