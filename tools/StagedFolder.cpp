/*
 * Stages outputs in a temporary folder and puts them in place by renames alone. create() notes the
 * parent folders it makes for its own cleanup and registers them and the staging folder with the
 * signal handler; commit() either renames the whole staging folder or merges it through
 * moveInto(), whose finished moves undo() can walk back. removeStaging() is the cleanup they share
 * with the destructor, so it has to work with nothing staged.
 */
#include "tools/StagedFolder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace runa
{

namespace
{

juce::String describe(int error)
{
    return juce::String::fromUTF8(std::strerror(error));
}

juce::String quoted(const juce::File& f)
{
    return "\"" + f.getFullPathName() + "\"";
}

bool renamePath(const juce::File& from, const juce::File& to)
{
    return std::rename(from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

/** The files and folders in a folder, links not followed, in the order of
    their names. */
juce::Array<juce::File> sortedEntries(const juce::File& folder)
{
    auto entries =
        folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace

/** One file or folder moved into the target, and the file it replaced. */
struct StagedFolder::Move
{
    juce::File from;
    juce::File to;
    juce::File replaced; ///< where the target's file waits, or none
};

StagedFolder::StagedFolder(const juce::File& folder) : target(folder) {}

StagedFolder::~StagedFolder()
{
    removeStaging();
}

bool StagedFolder::create(juce::String& error)
{
    removeStaging();
    juce::Array<juce::File> missing;

    // Climbs to the nearest existing folder, collecting outermost first: for /a/b/c with only /a
    // there, the list is /a/b, /a/b/c, and /a/b is left to make once the target is dropped.
    for (auto f = target; !f.isDirectory(); f = f.getParentDirectory())
    {
        if (f.exists())
        {
            error = quoted(f) + " is a file, not a folder";
            return false;
        }

        missing.insert(0, f);
    }

    // the target itself is made by the commit
    missing.removeLast();

    for (const auto& f : missing)
    {
        // Registered before mkdir, so a signal between the two steps leaves no folder behind.
        removeOnSignal.emplace_back(f, SignalCleanup::Kind::emptyFolder);

        if (::mkdir(f.getFullPathName().toRawUTF8(), 0777) != 0)
        {
            error = "cannot create the folder " + quoted(f) + ": " + describe(errno);
            removeOnSignal.pop_back();
            removeStaging();
            return false;
        }

        // Noted only after mkdir succeeded, so the cleanup does not remove a folder made by
        // someone else.
        madeFolders.push_back(f);
    }

    static std::atomic<int> made{0};
    const auto suffix = juce::String(::getpid()) + "-" + juce::String(made++);
    // With process 4321 and counter 0, /out/set stages in /out/set/.partial-4321-0 if it exists,
    // else in /out/.set.partial-4321-0. Staying this close matters because rename cannot cross
    // file systems.
    const auto candidate = target.isDirectory()
                               ? target.getChildFile(".partial-" + suffix)
                               : target.getSiblingFile("." + target.getFileName() + ".partial-" + suffix);

    // known to the handler before it exists
    removeOnSignal.emplace_back(candidate, SignalCleanup::Kind::folderTree);

    if (::mkdir(candidate.getFullPathName().toRawUTF8(), 0777) != 0)
    {
        // Saved first, as the cleanup calls below can overwrite errno.
        const int cause = errno;
        removeOnSignal.pop_back();
        removeStaging();
        error = "cannot write into the folder " + quoted(candidate.getParentDirectory()) + ": " + describe(cause);
        return false;
    }

    staging = candidate;
    return true;
}

juce::String StagedFolder::asInTarget(const juce::String& message) const
{
    return staging == juce::File() ? message : message.replace(staging.getFullPathName(), target.getFullPathName());
}

bool StagedFolder::commit(juce::String& error)
{
    // Also the state after an earlier commit, so each commit needs its own create().
    if (staging == juce::File())
    {
        error = quoted(target) + " was never staged";
        return false;
    }

    bool moved = true;

    {
        // The block ends the hold only after the moves or their undo are complete: a signal
        // handled earlier would delete the staging folder with the replaced files still in it.
        const SignalCleanup::Held held;

        if (!target.exists())
        {
            if (!renamePath(staging, target))
            {
                error = "cannot put " + quoted(target) + " in place: " + describe(errno);
                moved = false;
            }
            else
            {
                // the folders made for it hold the target now
                staging = juce::File();
                madeFolders.clear();
                removeOnSignal.clear();
                return true;
            }
        }
        else
        {
            std::vector<Move> done;

            // The list is taken before the first move, so the .replaced- files that moveInto()
            // adds to the staging folder are not moved as outputs.
            for (const auto& entry : sortedEntries(staging))
            {
                if (!moveInto(entry, target.getChildFile(entry.getFileName()), done, error))
                {
                    undo(done);
                    moved = false;
                    break;
                }
            }

            if (moved)
                madeFolders.clear();
        }
    }

    removeStaging();
    return moved;
}

bool StagedFolder::moveInto(const juce::File& from, const juce::File& to, std::vector<Move>& done, juce::String& error)
{
    const bool isFolder = from.isDirectory() && !from.isSymbolicLink();

    if (isFolder && to.isDirectory())
    {
        for (const auto& entry : sortedEntries(from))
            if (!moveInto(entry, to.getChildFile(entry.getFileName()), done, error))
                return false;

        return true;
    }

    // A folder whose name is free in the target passes this check and is moved whole by one
    // rename.
    if (to.isDirectory() != isFolder && to.exists())
    {
        error = "cannot put " + quoted(to) + " in place: " +
                (isFolder ? juce::String("a file of that name is there") : "a folder of that name is there");
        return false;
    }

    Move move{from, to, {}};

    if (to.existsAsFile() || to.isSymbolicLink())
    {
        // Set aside rather than overwritten, so undo() can bring it back. The counter keeps names
        // apart: a/x.wav and b/x.wav become .replaced-0 and .replaced-1.
        move.replaced = staging.getChildFile(".replaced-" + juce::String(backups++));

        if (!renamePath(to, move.replaced))
        {
            error = "cannot replace " + quoted(to) + ": " + describe(errno);
            return false;
        }
    }

    if (!renamePath(from, to))
    {
        // The message is built before the restoring rename, which may change errno. This move is
        // not in done yet, so it has to restore its own file.
        error = "cannot put " + quoted(to) + " in place: " + describe(errno);

        if (move.replaced != juce::File())
            renamePath(move.replaced, to);

        return false;
    }

    done.push_back(move);
    return true;
}

void StagedFolder::undo(const std::vector<Move>& done)
{
    // Last move first; each output must leave its place before the file it replaced can return
    // there.
    for (auto m = done.rbegin(); m != done.rend(); ++m)
    {
        renamePath(m->to, m->from);

        if (m->replaced != juce::File())
            renamePath(m->replaced, m->to);
    }
}

void StagedFolder::removeStaging()
{
    if (staging != juce::File())
        staging.deleteRecursively(false);

    staging = juce::File();

    // Innermost first, since rmdir takes only empty folders; one that has gained other content
    // stays.
    for (auto f = madeFolders.rbegin(); f != madeFolders.rend(); ++f)
        ::rmdir(f->getFullPathName().toRawUTF8());

    madeFolders.clear();
    removeOnSignal.clear();
}

} // namespace runa
