#pragma once

#include "core/objects/ControlledObject.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "resources/expansions/ExpansionHandler.h"
#include "scripting/objects/ScriptingObject.h"
#include "scripting/objects/WeakCallbackHolder.h"

#include <atomic>
#include <memory>

namespace runa
{

/** The script's face of the expansion manager ("ExpansionHandler"): lists,
    selects, rescans and installs expansions, and calls the script back when
    the current expansion or the list changes, while a package installs and
    when the manager reports a message. Every handler listens to the manager
    from its construction to its destruction. */
class ScriptExpansionHandler : public ConstScriptingObject, public ControlledObject, public ExpansionHandler::Listener
{
public:
    /** Follows one installation for the install callback: status 0 when it
        starts, 1 on each 300 ms tick of the message thread, 2 once when it
        ends. */
    class InstallState : public juce::Timer, public ExpansionHandler::Listener
    {
    public:
        explicit InstallState(ScriptExpansionHandler& parent);
        ~InstallState() override;

        void installStarted(const juce::File& targetFolder, const juce::File& packageFile,
                            const juce::File& sampleFolder) override;
        void installFinished(Expansion* installedExpansion) override;
        void currentExpansionChanged(Expansion*) override {}
        void timerCallback() override;

        int getStatus() const noexcept { return status.load(); }

        /** A new object of the state for the callback. */
        juce::var createStateObject() const;

    private:
        void callOwner();

        ScriptExpansionHandler& owner;
        std::atomic<int> status{-1};
        juce::File sourceFile, targetFolder, sampleFolder;
        Expansion* installedExpansion = nullptr;
        ReadWriteSpinLock stateLock;

        JUCE_DECLARE_NON_COPYABLE(InstallState)
    };

    explicit ScriptExpansionHandler(ProcessorWithScriptingContent* p);
    ~ScriptExpansionHandler() override;

    juce::Identifier objectTypeId() const override { return "ExpansionHandler"; }
    bool wrappedObjectExists() const override { return true; }

    void setErrorFunction(const juce::var& newErrorFunction);
    void setErrorMessage(const juce::String& errorMessage);
    juce::var getExpansionList() const;
    juce::var getExpansion(const juce::String& name) const;
    void setExpansionCallback(const juce::var& expansionLoadedCallback);

    /** A name, or an expansion object whose "Name" is taken. */
    bool setCurrentExpansion(const juce::var& expansionName);

    void setInstallFullDynamics(bool shouldInstallFullDynamics);
    bool refreshExpansions();

    /** The sample folder is a file object, or 1 (the expansions folder) or 2
        (the project's samples). */
    bool installExpansionFromPackage(const juce::var& packageFile, const juce::var& sampleDirectory);

    void setAllowedExpansionTypes(const juce::var& typeList);
    juce::var getCurrentExpansion() const;
    void setInstallCallback(const juce::var& installationCallback);
    juce::var getExpansionForInstallPackage(const juce::var& packageFile);

    InstallState* getInstallState() const noexcept { return installState.get(); }

    // Listener
    void expansionListChanged(Expansion* currentExpansion) override;
    void currentExpansionChanged(Expansion* currentExpansion) override;
    void logMessage(const juce::String& message, bool isCritical) override;

private:
    ExpansionHandler* getHandler() const;
    juce::var createReference(Expansion* e) const;

    WeakCallbackHolder errorCallback, loadCallback, installCallback;
    std::unique_ptr<InstallState> installState;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptExpansionHandler)
    JUCE_DECLARE_NON_COPYABLE(ScriptExpansionHandler)
};

} // namespace runa
