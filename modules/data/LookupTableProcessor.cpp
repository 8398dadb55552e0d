/*
 * Chooses the converter that turns the y values of a module's tables into text. The module's own
 * converter is the default, other modules hold one entry each, and both registering and pruning
 * recompute the choice and pass it to the tables. An entry from another module is used only while
 * it is the sole one in the list.
 */
#include "modules/data/LookupTableProcessor.h"

#include "modules/core/Processor.h"

#include <algorithm>

namespace runa
{

LookupTableProcessor::LookupTableProcessor(MainController* mc, int numTables)
    : ProcessorWithSingleStaticExternalData(mc, DataType::Table, numTables),
      defaultConverter(&Table::getDefaultTextValue)
{
}

LookupTableProcessor::~LookupTableProcessor()
{
    masterReference.clear();
}

void LookupTableProcessor::registerTextConverter(const Table::ValueTextConverter& converter, Processor* p)
{
    if (p != nullptr && dynamic_cast<Processor*>(this) == p)
    {
        defaultConverter = converter;
    }
    else
    {
        // Dropping p's earlier entry makes a second registration replace the first; two entries
        // from one module would bring back the default.
        converters.erase(std::remove_if(converters.begin(), converters.end(),
                                        [p](const ConverterEntry& e)
                                        {
                                            auto* owner = e.processor.get();
                                            return owner == nullptr || owner == p;
                                        }),
                         converters.end());

        converters.push_back({converter, p});
    }

    updateTextConverters();
}

void LookupTableProcessor::pruneTextConverters()
{
    // Entries of deleted modules still count until removed: with one dead and one living entry the
    // default stays in force, and pruning lets the living one take over.
    converters.erase(std::remove_if(converters.begin(), converters.end(),
                                    [](const ConverterEntry& e) { return e.processor.get() == nullptr; }),
                     converters.end());

    updateTextConverters();
}

void LookupTableProcessor::updateTextConverters()
{
    Table::ValueTextConverter inForce = defaultConverter;

    if (converters.size() == 1)
    {
        // the registering module may go away before the table does
        auto entry = converters.front();

        inForce = [entry](float v)
        {
            // Falls back to the table's standard text, not to defaultConverter.
            if (entry.processor.get() == nullptr || !entry.converter)
                return Table::getDefaultTextValue(v);

            return entry.converter(v);
        };
    }

    for (auto* obj : objects)
    {
        if (auto* t = static_cast<Table*>(obj))
            t->setYTextConverter(inForce);
    }
}

} // namespace runa
