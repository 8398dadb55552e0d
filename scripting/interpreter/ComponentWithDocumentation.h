#pragma once

#include "markdown/MarkdownLink.h"

namespace runa
{

/** A tool component that can name the markdown page documenting it. */
class ComponentWithDocumentation
{
public:
    virtual ~ComponentWithDocumentation() = default;

    virtual MarkdownLink getDocumentationLink() const = 0;
};

} // namespace runa
