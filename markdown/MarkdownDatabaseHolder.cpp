#include "markdown/MarkdownDatabaseHolder.h"

namespace runa
{

MarkdownDatabaseHolder::~MarkdownDatabaseHolder() = default;

bool MarkdownDatabaseHolder::usesCachedDocumentation() const
{
    return forceCachedData || !getDocumentationRootFolder().isDirectory();
}

void MarkdownDatabaseHolder::rebuildDatabase()
{
    ++numRebuildRequests;
}

bool MarkdownDatabaseHolder::documentationFolderExists() const
{
    return getDocumentationRootFolder().isDirectory();
}

} // namespace runa
