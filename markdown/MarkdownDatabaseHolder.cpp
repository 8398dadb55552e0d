#include "markdown/MarkdownDatabaseHolder.h"

namespace runa
{

MarkdownDatabaseHolder::~MarkdownDatabaseHolder() = default;

bool MarkdownDatabaseHolder::usesCachedDocumentation() const
{
    return forceCachedData || !getDocumentationRootFolder().isDirectory();
}

bool MarkdownDatabaseHolder::documentationFolderExists() const
{
    return getDocumentationRootFolder().isDirectory();
}

} // namespace runa
