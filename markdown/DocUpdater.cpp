#include "markdown/DocUpdater.h"

namespace runa
{

DocUpdater::DocUpdater(MarkdownDatabaseHolder& h, bool immediateMode, bool editingMode)
    : MarkdownContentProcessor(h), immediate(immediateMode), editing(editingMode)
{
}

} // namespace runa
