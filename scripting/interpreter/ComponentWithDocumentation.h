#pragma once

namespace runa
{

class MarkdownLink;

/** A tool component that can name the markdown page documenting it. */
class ComponentWithDocumentation
{
public:
    virtual ~ComponentWithDocumentation() = default;

    virtual MarkdownLink getDocumentationLink() const = 0;
};

} // namespace runa
