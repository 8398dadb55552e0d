#pragma once

#include "markdown/MarkdownContentProcessor.h"

namespace runa
{

class MarkdownDatabaseHolder;

/** Brings a holder's documentation up to date. In immediate mode it starts
    at once instead of offering its actions; with editing off it only reads.
    Downloading is not part of it yet: it records what it was asked. */
class DocUpdater : public MarkdownContentProcessor
{
public:
    DocUpdater(MarkdownDatabaseHolder& h, bool immediateMode, bool editingMode);

    bool isImmediate() const noexcept { return immediate; }
    bool isEditing() const noexcept { return editing; }

private:
    const bool immediate;
    const bool editing;
};

} // namespace runa
