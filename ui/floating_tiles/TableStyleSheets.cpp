/*
 * Holds one process-wide maker and uses it to create the style sheets for a component.
 */
#include "ui/floating_tiles/TableStyleSheets.h"

#include <utility>

namespace runa
{

namespace table_style_sheets_cpp
{

// A function-local static is built on first use, so installing does not depend on static
// initialisation order.
TableStyleSheets::Maker& maker()
{
    static TableStyleSheets::Maker f;
    return f;
}

} // namespace table_style_sheets_cpp

TableStyleSheets::~TableStyleSheets() = default;

TableStyleSheets::Maker TableStyleSheets::setMaker(Maker f)
{
    return std::exchange(table_style_sheets_cpp::maker(), std::move(f));
}

std::unique_ptr<TableStyleSheets> TableStyleSheets::makeFor(juce::Component& scope)
{
    auto& f = table_style_sheets_cpp::maker();
    return f ? f(scope) : nullptr;
}

} // namespace runa
