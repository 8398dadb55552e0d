#pragma once

#include "tools/SignalCleanup.h"

#include <juce_core/juce_core.h>

#include <list>
#include <optional>

namespace runa
{

/** A folder of outputs that shows only once every one of them is whole. A
    tool writes them into a hidden staging folder: inside the target folder
    when it exists, else beside it (its missing parents are made for that).
    commit() moves them into the target (in the order of their names), each
    over the file of its name, and leaves the target's other files as they
    were. Until then the target is
    as it was: a failure, the object's end or a signal (SignalCleanup)
    removes the staging folder and every folder made for it. The moves run
    with the interrupt signals held back, and a move that fails takes back
    those before it. Used from one thread. */
class StagedFolder
{
public:
    explicit StagedFolder(const juce::File& target);
    ~StagedFolder();

    StagedFolder(const StagedFolder&) = delete;
    StagedFolder& operator=(const StagedFolder&) = delete;

    const juce::File& getTarget() const noexcept { return target; }

    /** Makes the staging folder. False, with an error that names the path
        and the cause (a file in the way, a folder that takes no files),
        when it cannot be made; nothing is left then. */
    bool create(juce::String& error);

    /** Where the outputs go until commit(); create() first. */
    const juce::File& getStaging() const noexcept { return staging; }

    /** A message about staged files as the user reads it: the staging
        folder's path in it is the target's. */
    juce::String asInTarget(const juce::String& message) const;

    /** Moves what the staging folder holds into the target. False, with the
        error, when a move fails: the target is as it was then. Either way
        the staging folder is gone afterwards. */
    bool commit(juce::String& error);

private:
    struct Move;

    bool moveInto(const juce::File& from, const juce::File& to, std::vector<Move>& done, juce::String& error);
    void undo(const std::vector<Move>& done);
    void removeStaging();

    juce::File target;
    juce::File staging;
    std::list<juce::File> madeFolders; ///< outermost first
    std::list<SignalCleanup::Remove> removeOnSignal;
    int backups = 0;
};

} // namespace runa
