#pragma once

#include "modules/data/ProcessorWithSingleStaticExternalData.h"
#include "ui/data/Table.h"

#include <vector>

namespace runa
{

class Processor;

/** A module with a fixed number of tables whose y-value texts other modules
    may provide: with exactly one registered converter its text applies,
    otherwise the table processor's own default does. */
class LookupTableProcessor : public ProcessorWithSingleStaticExternalData
{
public:
    LookupTableProcessor(MainController* mc, int numTables);
    ~LookupTableProcessor() override;

    /** p being this module replaces the default converter; any other module
        replaces its earlier entry (entries of dead modules are dropped). The
        tables then get the converter in force. */
    void registerTextConverter(const Table::ValueTextConverter& converter, Processor* p);

    /** Drops the entries of modules that have gone and updates the tables. */
    void pruneTextConverters();

    Table* getTableUnchecked(int index) const { return static_cast<Table*>(objects.getUnchecked(index).get()); }

    int getNumTextConverters() const noexcept { return static_cast<int>(converters.size()); }

private:
    struct ConverterEntry
    {
        Table::ValueTextConverter converter;
        juce::WeakReference<Processor> processor;
    };

    void updateTextConverters();

    Table::ValueTextConverter defaultConverter;
    std::vector<ConverterEntry> converters;

    JUCE_DECLARE_WEAK_REFERENCEABLE(LookupTableProcessor)
};

} // namespace runa
