#pragma once

#include "markdown/MarkdownPreview.h"

namespace runa
{

/** The framework's documentation view, which its floating-tile panel shows. */
class RunaMarkdownPreview : public MarkdownPreview
{
public:
    using MarkdownPreview::MarkdownPreview;
};

} // namespace runa
