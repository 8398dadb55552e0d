/*
 * Keeps one current project folder per handler and a list of recent ones shared by the whole
 * process. A change runs through setWorkingProject: thread check, message manager lock, folder
 * check, recent list, projects file, listeners, web views. restoreWorkingProjects reads the file
 * back and ends in that same path, so a restored project reaches listeners like a chosen one. Two
 * locks guard shared state, one for the recent list and one for the listeners, and neither is held
 * while a listener is called.
 */
#include "resources/files/ProjectHandler.h"

#include "core/platform/Platform.h"
#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/settings/GlobalSettingManager.h"
#include "resources/settings/RunaSettings.h"
#include "resources/support/XmlFileReader.h"

#include <optional>

namespace runa
{

namespace projecthandler_detail
{
/** The recent project folders of the process, most recent first. */
struct RecentProjects
{
    juce::CriticalSection lock;
    juce::Array<juce::File> folders;
};

// A function-local static is built on first use, even when several threads arrive together.
// Callers must take the lock inside it before touching the folders.
RecentProjects& getRecentProjects()
{
    static RecentProjects recent;
    return recent;
}

/** The sub-folder names without their trailing "/". */
juce::StringArray getProjectSubFolderNames()
{
    juce::StringArray names;

    for (int i = 0; i < FileHandlerBase::numSubDirectories; ++i)
        names.add(
            FileHandlerBase::getSubDirectoryName(static_cast<FileHandlerBase::SubDirectory>(i)).removeCharacters("/"));

    return names;
}

/** Why the calling thread may not wait for the message thread, or an empty
    text: the audio thread never waits for it (nor touches files), and a
    thread holding an engine lock could wait for a message thread that waits
    for that lock. */
juce::String getThreadRefusal(const MainController* mc)
{
    // Without a controller there is no thread state to ask, so nothing is refused.
    if (mc == nullptr)
        return {};

    const auto& ksh = mc->getKillStateHandler();

    // This comes before the lock test, so the audio thread is refused whatever it holds.
    if (ksh.getCurrentThread() == ThreadRole::AudioThread)
        return "on the audio thread";

    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    // A thread that already has the message manager would not wait for it, so it passes even while
    // holding an engine lock.
    if (mm != nullptr && !mm->currentThreadHasLockedMessageManager() &&
        ksh.holdsHigherLock(LockHelpers::Type::MessageLock))
        return "while its thread holds an engine lock";

    return {};
}
} // namespace projecthandler_detail

ProjectHandler::Listener::~Listener() = default;

ProjectHandler::ProjectHandler(MainController* mc) : FileHandlerBase(mc) {}

ProjectHandler::~ProjectHandler() = default;

juce::Result ProjectHandler::setWorkingProject(const juce::File& folder, bool checkSubFolders)
{
    // The refusal has to come before the message manager lock is tried, because waiting for that
    // lock is what it prevents.
    const auto refusal = projecthandler_detail::getThreadRefusal(getMainController());

    if (refusal.isNotEmpty())
        return juce::Result::fail(folder.getFullPathName() + " can't become the project folder " + refusal);

    // without a message manager there is no message thread to keep out
    std::optional<juce::MessageManagerLock> mmLock;

    // Once gained, the lock lives in the optional until the method returns, so the listeners and
    // the web view change run under it too. On a thread that is not a juce::Thread the argument is
    // null and the wait can't be cut short.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        // a juce::Thread stops waiting once it is asked to exit, so a message
        // thread stopping it is never blocked by this call
        mmLock.emplace(juce::Thread::getCurrentThread());

        if (!mmLock->lockWasGained())
            return juce::Result::fail(folder.getFullPathName() +
                                      " can't become the project folder while its thread is stopping");
    }

    if (!folder.exists())
        return juce::Result::fail(folder.getFullPathName() + " is not a valid folder");

    // This stands before the validity check, so choosing the current folder again creates no
    // sub-folders, rewrites no file and tells no listener.
    if (folder == currentWorkDirectory)
        return juce::Result::ok();

    // The check has a side effect: once one sub-folder is found, it creates the missing ones.
    if (!isValidProjectFolder(folder))
        return juce::Result::fail(folder.getFullPathName() + " is not a valid project folder");

    // Set before the listeners are told, so a listener that asks for getWorkDirectory() or
    // getRootFolder() already gets the new folder.
    currentWorkDirectory = folder;

    if (checkSubFolders)
        checkSubDirectories();

    {
        auto& recent = projecthandler_detail::getRecentProjects();
        // The lock covers just this block, so it is free again when the listeners run.
        const juce::ScopedLock sl(recent.lock);

        int index = -1;

        for (int i = 0; i < recent.folders.size(); ++i)
        {
            if (recent.folders.getReference(i).getFullPathName() == folder.getFullPathName())
            {
                index = i;
                break;
            }
        }

        // A known folder is moved to the front instead of being added twice: with A, B, C in the
        // list, choosing C gives C, A, B.
        if (index >= 0)
        {
            recent.folders.move(index, 0);
        }
        else
        {
            // Makes room before the insert. A full list of 13 is cut to 12, dropping the oldest,
            // and the insert brings it back to 13.
            if (recent.folders.size() >= MaxRecentProjects)
                recent.folders.resize(MaxRecentProjects - 1);

            recent.folders.insert(0, folder);
        }
    }

    writeProjectsFile(folder);
    sendProjectChange(folder);

    if (auto* mc = getMainController())
        mc->setWebViewRoot(folder);

    return juce::Result::ok();
}

// Builds a root element with the current path and one "Recent" child for each folder in list
// order, the form restoreWorkingProjects() reads. The list is copied into the XML under the lock,
// and the disk is written after the lock is released.
void ProjectHandler::writeProjectsFile(const juce::File& current)
{
    juce::XmlElement xml("Projects");
    xml.setAttribute("current", current.getFullPathName());

    {
        auto& recent = projecthandler_detail::getRecentProjects();
        const juce::ScopedLock sl(recent.lock);

        for (const auto& f : recent.folders)
            xml.createNewChildElement("Recent")->setAttribute("path", f.getFullPathName());
    }

    getFrameworkAppDataFolder();
    xml.writeTo(getProjectsFile(), XmlFileReader::getWriteFormat());
}

void ProjectHandler::sendProjectChange(const juce::File& folder)
{
    // The walk runs over a copy, so listeners may add or remove entries while being told. One
    // added during the walk is not told by it.
    juce::Array<juce::WeakReference<Listener>> snapshot;

    {
        const juce::ScopedLock sl(listenerLock);
        snapshot = listeners;
    }

    for (auto& entry : snapshot)
    {
        Listener* target = nullptr;

        {
            const juce::ScopedLock sl(listenerLock);

            // The weak reference turns null when its listener is deleted, for instance by an
            // earlier callback. Finding one such entry clears all dead entries from the real list.
            target = entry.get();

            if (target == nullptr)
            {
                listeners.removeIf([](const juce::WeakReference<Listener>& l) { return l.get() == nullptr; });
                continue;
            }

            // removed by an earlier listener of this walk
            if (!listeners.contains(entry))
                continue;
        }

        // Called with listenerLock released, so other threads can add or remove listeners while
        // the callback runs.
        target->projectChanged(folder);
    }
}

void ProjectHandler::restoreWorkingProjects()
{
    juce::String error;
    const auto xml = XmlFileReader::read(getProjectsFile(), error);

    // Returning before the list is cleared keeps the present list when the file can't be read.
    if (xml == nullptr)
        return;

    {
        auto& recent = projecthandler_detail::getRecentProjects();
        const juce::ScopedLock sl(recent.lock);

        recent.folders.clearQuick();

        for (const auto* child : xml->getChildIterator())
        {
            const auto path = child->getStringAttribute("path");

            // only absolute paths name a folder; the list stays as long as it may be
            if (const auto f = Platform::getAbsoluteFile(path);
                f != juce::File() && recent.folders.size() < MaxRecentProjects)
                recent.folders.add(f);
        }
    }

    const auto current = xml->getStringAttribute("current");

    // Runs after the block above has released the list lock. setWorkingProject() may wait for the
    // message thread, and a message thread waiting for the list would then block both.
    if (const auto f = Platform::getAbsoluteFile(current); f != juce::File())
        setWorkingProject(f, false);
}

void ProjectHandler::createNewProject(juce::File folder)
{
    // hidden entries count too
    while (folder.isDirectory() && folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*") > 1)
    {
        showMessageWithIcon("Directory already exists", "The directory is not empty. Try another one...",
                            static_cast<int>(MessageIconType::Warning));

        // the folder chooser only runs on the message thread; elsewhere it counts as cancelled
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();

        if (mm == nullptr || !mm->isThisTheMessageThread())
            return;

        const auto chosen = DialogPresenter::getCurrent().chooseFile(DialogPresenter::ChooserKind::Folder,
                                                                     "Create new project directory", {});

        if (chosen == juce::File())
            return;

        folder = chosen;
    }

    // createDirectory() also makes missing parents, so the project folder itself need not exist
    // beforehand.
    for (const auto& name : projecthandler_detail::getProjectSubFolderNames())
        folder.getChildFile(name).createDirectory();
}

bool ProjectHandler::hasProjectSubFolder(const juce::File& folder)
{
    for (const auto& name : projecthandler_detail::getProjectSubFolderNames())
        if (folder.getChildFile(name).isDirectory())
            return true;

    return false;
}

bool ProjectHandler::isValidProjectFolder(const juce::File& folder)
{
    // Has to come before the loop that creates folders. Otherwise an unrelated folder would be
    // filled with sub-folders and then count as a project.
    if (!hasProjectSubFolder(folder))
        return false;

    if (!folder.isDirectory())
        return false;

    for (const auto& name : projecthandler_detail::getProjectSubFolderNames())
    {
        const auto sub = folder.getChildFile(name);

        if (!sub.isDirectory())
            sub.createDirectory();
    }

    return true;
}

juce::File ProjectHandler::getWorkDirectory() const
{
    return currentWorkDirectory;
}

void ProjectHandler::addListener(Listener* listener, bool sendNow)
{
    if (listener == nullptr)
        return;

    {
        const juce::ScopedLock sl(listenerLock);

        bool listed = false;

        // Compares the objects behind the weak references, so a dead entry never matches the
        // non-null listener.
        for (const auto& l : listeners)
            listed = listed || l.get() == listener;

        if (!listed)
            listeners.add(listener);
    }

    // Outside the lock, like the calls in sendProjectChange(). Nothing is sent when the folder is
    // unset or no longer on disk.
    if (sendNow && currentWorkDirectory.isDirectory())
        listener->projectChanged(currentWorkDirectory);
}

void ProjectHandler::removeListener(Listener* listener)
{
    const juce::ScopedLock sl(listenerLock);
    // Dead entries read as null, so passing null removes just those.
    listeners.removeIf([listener](const juce::WeakReference<Listener>& l) { return l.get() == listener; });
}

juce::File ProjectHandler::getFrameworkAppDataFolder()
{
    const auto folder = Platform::getSpecialFolder(Platform::SpecialFolder::UserApplicationData).getChildFile("RUNA");

    if (!folder.isDirectory())
        folder.createDirectory();

    return folder;
}

juce::File ProjectHandler::getProjectsFile()
{
    return getFrameworkAppDataFolder().getChildFile("projects.xml");
}

juce::Array<juce::File> ProjectHandler::getRecentWorkDirectories()
{
    auto& recent = projecthandler_detail::getRecentProjects();
    const juce::ScopedLock sl(recent.lock);
    // The copy is made before the lock is released, so the caller's array is independent of later
    // changes.
    return recent.folders;
}

juce::ValueTree ProjectHandler::getEmbeddedNetwork(const juce::String&)
{
    // A project folder supplies no embedded networks: whatever the id, the tree is invalid.
    return {};
}

juce::File ProjectHandler::getRootFolder() const
{
    return currentWorkDirectory;
}

juce::String ProjectHandler::getDefaultUserPreset() const
{
    // the plug-in processor is both the controller and the settings manager
    if (auto* manager = dynamic_cast<const GlobalSettingManager*>(getMainController()))
        if (auto* settings = manager->getSettingsObject())
            return settings->getSetting("DefaultUserPreset").toString();

    return {};
}

} // namespace runa
