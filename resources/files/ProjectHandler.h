#pragma once

#include "resources/files/FileHandlerBase.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

/** The file handler of a project folder the user chose: a folder holding the
    thirteen typed sub-folders, from which scripts, images, samples and sample
    maps are read as loose files.

    It keeps the current project folder and the list of recently used project
    folders (shared by every handler of the process, stored in "projects.xml"
    of the framework's application-data folder), creates new project folders
    and tells its listeners when the project changes. The plug-in itself does
    not use one.
*/
class ProjectHandler : public FileHandlerBase
{
public:
    /** Told when the project folder changes. */
    class Listener
    {
    public:
        virtual ~Listener();

        virtual void projectChanged(const juce::File& newRootDirectory) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    /** The recent list never holds more than this. */
    static constexpr int MaxRecentProjects = 13;

    explicit ProjectHandler(MainController* mc);
    ~ProjectHandler() override;

    /** Makes the folder the current project: it must exist and hold at least
        one of the sub-folders (the missing ones are created). Moves it to the
        front of the recent list, writes the projects file, tells the
        listeners and hands the folder to the controller's web views. The
        current folder again succeeds at once. Locks the message manager for
        its whole run; refused (changing nothing) on the audio thread, on a
        thread holding an engine lock and on a juce::Thread asked to exit
        while it waits for the lock. */
    juce::Result setWorkingProject(const juce::File& folder, bool checkSubFolders = true);

    /** Reads the projects file: the recent list and the current project. A
        missing or unreadable file changes nothing. */
    void restoreWorkingProjects();

    /** Creates the sub-folders in the folder; while the folder holds more than
        one entry the user is told and asked for another one (cancelling
        creates nothing; off the message thread nobody is asked and nothing
        is created). */
    static void createNewProject(juce::File folder);

    /** False when the folder holds none of the sub-folders or is not a
        directory; otherwise the missing sub-folders are created. */
    static bool isValidProjectFolder(const juce::File& folder);

    /** Whether any of the sub-folders exists in the folder (nothing is created). */
    static bool hasProjectSubFolder(const juce::File& folder);

    juce::File getWorkDirectory() const;
    bool isActive() const { return currentWorkDirectory != juce::File(); }

    /** Adds the listener once; with sendNow it is told the current project
        at once when there is one (also when it was listed already). */
    void addListener(Listener* listener, bool sendNow = false);

    /** Removes every entry of the listener. */
    void removeListener(Listener* listener);

    /** The user's application-data folder / "RUNA", created when missing. */
    static juce::File getFrameworkAppDataFolder();

    /** getFrameworkAppDataFolder() / "projects.xml". */
    static juce::File getProjectsFile();

    /** The recent project folders, most recent first. */
    static juce::Array<juce::File> getRecentWorkDirectories();

    //==========================================================================

    juce::ValueTree getEmbeddedNetwork(const juce::String& id) override;

    /** The project folder, or an empty File while none is set. */
    juce::File getRootFolder() const override;

    /** The project setting "DefaultUserPreset" of the settings tree. */
    juce::String getDefaultUserPreset() const override;

private:
    /** Calls projectChanged of every live listener without holding the lock;
        dead entries are dropped on the way. */
    void sendProjectChange(const juce::File& folder);

    static void writeProjectsFile(const juce::File& current);

    juce::CriticalSection listenerLock;
    juce::Array<juce::WeakReference<Listener>> listeners;

    juce::File currentWorkDirectory;

    JUCE_DECLARE_NON_COPYABLE(ProjectHandler)
};

} // namespace runa
