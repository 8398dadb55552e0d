#pragma once

// The rows of the node catalogue test: per node name, the registration kind,
// description and parameters the network must build, written out as fixed
// expectations (not read from NodeCatalogue, so a change to the catalogue
// fails here until its rows change too). Each family with node classes has
// one file of rows (MathCatalogueRows.cpp) and one entry in
// getCatalogueFamilies().

#include "weavenet/core/Error.h"
#include "weavenet/factory/NodeCatalogue.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace weavenet
{
namespace test
{

struct ParameterRow
{
    const char* id;
    double min, max, step, skew, defaultValue;
    juce::StringArray valueNames = {};
};

struct CatalogueRow
{
    using Registration = NodeCatalogue::Registration;
    using Wrapper = NodeCatalogue::Wrapper;

    const char* name;
    Registration registration;
    Wrapper wrapper;
    const char* description;
    std::vector<ParameterRow> parameters;

    /** (property id, node id) pairs the node property registry must hold. */
    std::vector<std::pair<const char*, const char*>> registry = {};

    /** (id, default) of the node properties. */
    std::vector<std::pair<const char*, const char*>> properties = {};

    bool processesEvents = false;
    bool normalisedModulation = false;

    /** The poly variant processes events although the mono one does not. */
    bool polyProcessesEvents = false;

    /** The error the node reports when the test network prepares it (0: none). */
    int monoPrepareError = 0;
    int polyPrepareError = 0;

    /** The ARGB colour a container reports (0: none). */
    std::uint32_t containerColour = 0;

    /** Keeps per-voice state of its own in every network. */
    bool alwaysPolyphonic = false;

    /** The poly variant keeps per-voice state but reports itself monophonic. */
    bool polyVariantReportsMono = false;

    /** The poly variant's parameters where they differ (empty: the same). */
    std::vector<ParameterRow> polyParameters = {};
};

struct CatalogueFamily
{
    const char* id;

    /** The factory's two lists, in their order. */
    juce::StringArray monoList, polyList;

    std::vector<CatalogueRow> rows;
};

CatalogueFamily getCoreFamily();
CatalogueFamily getMathFamily();
CatalogueFamily getRoutingFamily();
CatalogueFamily getFxFamily();
CatalogueFamily getFiltersFamily();
CatalogueFamily getJdspFamily();
CatalogueFamily getControlFamily();
CatalogueFamily getEnvelopeFamily();
CatalogueFamily getAnalyseFamily();
CatalogueFamily getDynamicsFamily();

/** The 28 containers: graph nodes of their own, from NodeContainerFactory. */
CatalogueFamily getContainerFamily();

/** Every family the node library builds so far. */
/** A step or bound as the catalogue stores it: in single precision. */
constexpr double F(float v) noexcept
{
    return static_cast<double>(v);
}

inline std::vector<CatalogueFamily> getCatalogueFamilies()
{
    return {getCoreFamily(), getMathFamily(),    getRoutingFamily(),  getFxFamily(),      getFiltersFamily(),
            getJdspFamily(), getControlFamily(), getEnvelopeFamily(), getAnalyseFamily(), getDynamicsFamily()};
}

} // namespace test
} // namespace weavenet
