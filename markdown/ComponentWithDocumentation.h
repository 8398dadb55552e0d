#pragma once

#include "markdown/MarkdownLink.h"

namespace runa
{

/** A component that can tell which documentation page describes it. */
class ComponentWithDocumentation
{
public:
    virtual ~ComponentWithDocumentation() = default;

    /** The page that documents the component; an empty link when there is none. */
    virtual MarkdownLink getDocumentationLink() const = 0;
};

} // namespace runa
