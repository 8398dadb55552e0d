#pragma once

#include "core/threads/ReadWriteSpinLock.h"
#include "scripting/interpreter/DebugInformation.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <optional>

namespace runa
{

/** The source of debug rows of a compiled script: a flat list of rows and
    lookups by token text, asked by the watch table, hover texts and
    autocomplete. */
class ApiProviderBase
{
public:
    class ApiComponentBase;

    virtual ~ApiProviderBase() = default;

    virtual int getNumDebugRows() const = 0;

    /** The row at the index, or null. */
    virtual DebugInformationBase::Ptr getDebugRow(int index) const = 0;

    /** The colour and the letter shown for a row type; opaque white and 'U'
        by default. */
    virtual void getTypeColourAndLetter(int type, juce::Colour& colour, char& letter) const;

    /** The object's data type, name and value ("int x: 3") of the object the
        token names (findDebugObject()); empty when nothing matches. */
    virtual juce::String getHoverText(const juce::String& token);

    /** The debuggable object a token names, or null. */
    virtual DebugableObjectBase* findDebugObject(const juce::String& token);

    /** The owner of a provider: it hands out the current provider, holds the
        compile lock and the compiling flag, tells the registered tool
        components when the provider is cleared and rebuilt, and repaints
        the components listed for repaints in one go.

        A compile runs inside a ScopedCompileState. Tools that read script
        objects make one try of the compile lock's read side (see
        getCompileLock()) and skip their work while a compile holds it.
    */
    class Holder
    {
    public:
        Holder();
        virtual ~Holder();

        /** The current provider, or null. A compile replaces it under the
            compile lock's write side, so tools off the compiling thread ask
            for it inside a try of the read side. */
        virtual ApiProviderBase* getProviderBase() = 0;

        virtual int getCodeFontSize() const { return 15; }

        //======================================================================
        // Editor hooks, called by the script code editor. No holder of the
        // framework gives them an effect; they keep these defaults.

        virtual void editorFocusChanged(juce::CodeEditorComponent* editor, juce::CodeDocument::Position caret,
                                        juce::Component::FocusChangeType cause);

        /** The editor the holder regards as active; null. */
        virtual juce::CodeEditorComponent* getFocusedEditor() const { return nullptr; }

        /** One child per API class, typed by the class name, whose children
            describe its methods; empty. */
        virtual juce::ValueTree getScriptApiTree() const { return {}; }

        virtual void showDefinitionOf(const juce::String& token, const juce::String& namespaceText);

        //======================================================================

        /** Calls providerWasRebuilt() on every registered component that still
            exists, in registration order. Sent by the step that follows a
            compilation, on the message thread. */
        virtual void sendRebuildMessage();

        /** True when the holder consumed the key; false. */
        virtual bool interceptEditorKey(const juce::KeyPress& key, juce::CodeEditorComponent* editor);

        virtual void extendEditorMenu(juce::PopupMenu& menu, juce::CodeEditorComponent* editor,
                                      const juce::MouseEvent& e);

        /** True when the holder handled the item; false. */
        virtual bool handleEditorMenuResult(int itemId, juce::CodeEditorComponent* editor);

        virtual void paintEditorDecorations(const juce::Identifier& snippetId, juce::Graphics& g,
                                            juce::CodeEditorComponent* editor);

        virtual void editorGutterClicked(const juce::Identifier& snippetId, juce::CodeEditorComponent* editor,
                                         const juce::MouseEvent& e);

        /** The lock a compile holds for writing; readers of script objects
            take its read side. The holder's own one unless a subclass
            shares another (script processors share the script thread
            pool's draw lock). */
        virtual ReadWriteSpinLock& getCompileLock() noexcept { return ownCompileLock; }

        /** Calls providerCleared() on every registered component that still
            exists, in registration order, on the calling thread (the one that
            is about to compile). A component unregistering meanwhile waits
            until the call in progress has returned. */
        void sendClearMessage();

        bool isCompiling() const noexcept { return compiling.load() != 0; }

        /** Sets the compiling flag and holds the compile lock for writing for
            its scope; the flag's earlier value comes back at its end. */
        class ScopedCompileState
        {
        public:
            explicit ScopedCompileState(Holder& h);
            ~ScopedCompileState();

        private:
            Holder& holder;
            const int previous;
            std::optional<ReadWriteSpinLock::ScopedWriteLock> lock;

            JUCE_DECLARE_NON_COPYABLE(ScopedCompileState)
        };

        /** Repaints its listed components together, on the message thread,
            when the update state changes. */
        class RepaintUpdater : public juce::AsyncUpdater
        {
        public:
            /** A value other than the stored one is stored and triggers the
                repaints; an equal one does nothing. Any thread. */
            void setUpdateState(int value);

            void handleAsyncUpdate() override;

        private:
            friend class Holder;

            std::atomic<int> updateState{0};
            juce::Array<juce::Component::SafePointer<juce::Component>> components;
        };

        /** Appends the component to the repaint list (no check for one that is
            listed already); message thread. */
        void addRepaintListener(juce::Component* c);

        /** Takes every entry of the component off the repaint list. */
        void removeRepaintListener(juce::Component* c);

        RepaintUpdater& getRepaintUpdater() noexcept { return repaintUpdater; }

        int getNumRegisteredComponents() const;

    private:
        friend class ApiComponentBase;

        void registerComponent(ApiComponentBase* c);
        void unregisterComponent(ApiComponentBase* c);

        ReadWriteSpinLock ownCompileLock;
        std::atomic<int> compiling{0};
        juce::CriticalSection componentLock;
        juce::Array<juce::WeakReference<ApiComponentBase>> components;
        RepaintUpdater repaintUpdater;

        JUCE_DECLARE_WEAK_REFERENCEABLE(Holder)
        JUCE_DECLARE_NON_COPYABLE(Holder)
    };

    /** A tool component that shows provider data. It is registered with its
        holder for as long as it lives (or until it moves to another one).

        providerCleared() comes on the thread that compiles: a component whose
        override touches its own members calls setHolder(nullptr) first in
        its destructor, so no call reaches it while its members go. */
    class ApiComponentBase
    {
    public:
        /** Registers with the holder; a null holder registers nothing. */
        explicit ApiComponentBase(Holder* h);

        /** Unregisters when the holder still exists. */
        virtual ~ApiComponentBase();

        virtual void providerWasRebuilt() {}
        virtual void providerCleared() {}

        /** The holder's current provider; null when the holder is gone. */
        ApiProviderBase* getProviderBase() const;

        Holder* getHolder() const { return holder.get(); }

        /** Unregisters from the current holder and registers with h (or with
            none). Message thread. */
        void setHolder(Holder* h);

    private:
        juce::WeakReference<Holder> holder;

        JUCE_DECLARE_WEAK_REFERENCEABLE(ApiComponentBase)
        JUCE_DECLARE_NON_COPYABLE(ApiComponentBase)
    };

protected:
    /** The object of the first row whose object's type or instance name is
        the token, passing over objects hidden from completion; null for an
        empty token or when no row matches. */
    DebugableObjectBase* findDebugObjectInRows(const juce::String& token) const;
};

} // namespace runa
