/*
 * Gives the expected catalogue rows of the analyse family, with the list of mono nodes and the
 * shorter list of those that also have a poly variant.
 */
#include "tests/weavenet/factory/CatalogueRows.h"

namespace weavenet
{
namespace test
{

CatalogueFamily getAnalyseFamily()
{
    using R = CatalogueRow::Registration;
    using W = CatalogueRow::Wrapper;

    CatalogueFamily f;
    f.id = "analyse";
    f.monoList = {"fft", "oscilloscope", "goniometer", "specs"};
    f.polyList = {"specs"};

    auto oscilloscope =
        CatalogueRow{"oscilloscope", R::Mono, W::Node, "an oscilloscope with optional MIDI input sync", {}};
    // Set by name because the field comes after registry and properties in the row's initialiser
    // order.
    oscilloscope.processesEvents = true;

    f.rows = {{"fft", R::Mono, W::Node, "A FFT analyser", {}},
              oscilloscope,
              {"goniometer", R::Mono, W::Node, "A goniometer (stereo correlation display).", {}},
              {"specs", R::MonoPolySame, W::OwnClass, "", {}, {{"UncompileableNode", "specs"}}}};

    return f;
}

} // namespace test
} // namespace weavenet
