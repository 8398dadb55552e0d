/*
 * Builds the catalogue of core nodes, in which an entry joins a name to the creators that make the
 * node. The first creator makes the node or its one-voice variant; the second makes a 256-voice
 * variant or stays empty. Nodes with a data slot are wrapped before they reach a creator template,
 * so that the slot's kind (display buffer, audio file or lookup table) is part of the type. getAll
 * builds a new vector on each call and hands it to the caller.
 */
#include "weavenet/core/CoreCreators.h"

#include "weavenet/core/ClockRamp.h"
#include "weavenet/core/Faust.h"
#include "weavenet/core/FilePlayer.h"
#include "weavenet/core/FixDelay.h"
#include "weavenet/core/FmOscillator.h"
#include "weavenet/core/Gain.h"
#include "weavenet/core/Granulator.h"
#include "weavenet/core/Mono2Stereo.h"
#include "weavenet/core/Oscillator.h"
#include "weavenet/core/Peak.h"
#include "weavenet/core/Phasor.h"
#include "weavenet/core/Ramp.h"
#include "weavenet/core/Recorder.h"
#include "weavenet/core/RunaModBase.h"
#include "weavenet/core/Smoother.h"
#include "weavenet/core/StretchPlayer.h"
#include "weavenet/core/Table.h"
#include "weavenet/wrappers/Data.h"

namespace weavenet
{
namespace core
{

namespace core_creators_cpp
{

template <class T>
using displayed = wrap::data<T, data::dynamic::displaybuffer>;

template <class T>
using withAudio = wrap::data<T, data::dynamic::audiofile>;

// Fits only templates with a single int parameter whose nodes need no data wrapper; ramp and
// clock_ramp take a second argument and are spelled out below.
template <template <int> class T>
NodeCreators pair(const char* name)
{
    return {name, NodeCreators::node<T<1>>(), NodeCreators::node<T<256>>()};
}

} // namespace core_creators_cpp

std::vector<NodeCreators> CoreCreators::getAll()
{
    using namespace core_creators_cpp;
    using C = NodeCreators;

    // An empty second creator does not mean a node has one voice: fm fills only the first place
    // yet holds 256 voices itself.
    return {
        {"fix_delay", C::nodeWithoutEditor<fix_delay>(), {}},
        {"fm", C::node<fm>(), {}},
        {"table", C::dataModNode<wrap::data<table, data::pimpl::dynamicT<runa::SampleLookupTable>>>(), {}},
        {"file_player", C::dataNode<withAudio<file_player<1>>>(), C::dataNode<withAudio<file_player<256>>>()},
        {"stretch_player", C::dataNode<withAudio<stretch_player<1>>>(), {}},
        {"recorder", C::dataNode<withAudio<recorder>>(), {}},
        {"gain", C::node<gain<1>>(), C::node<gain<256>>()},
        {"smoother", C::node<smoother<1>>(), C::node<smoother<256>>()},
        {"faust", C::nodeWithoutEditor<faust>(), {}},
        {"extra_mod", C::dataModNode<displayed<extra_mod>>(), {}},
        {"pitch_mod", C::dataModNode<displayed<pitch_mod>>(), {}},
        {"global_mod", C::dataModNode<displayed<global_mod>>(), {}},
        {"peak", C::dataModNode<displayed<peak>>(), {}},
        {"peak_unscaled", C::dataModNode<displayed<peak_unscaled>>(), {}},
        {"ramp", C::dataModNode<displayed<ramp<1, 1>>>(), C::dataModNode<displayed<ramp<256, 1>>>()},
        {"clock_ramp", C::dataModNode<displayed<clock_ramp<1, 1>>>(), C::dataModNode<displayed<clock_ramp<256, 1>>>()},
        {"mono2stereo", C::nodeWithoutEditor<mono2stereo>(), {}},
        {"oscillator", C::dataNode<displayed<oscillator<1>>>(), C::dataNode<displayed<oscillator<256>>>()},
        pair<phasor>("phasor"),
        pair<phasor_fm>("phasor_fm"),
        {"granulator", C::dataNode<withAudio<granulator>>(), {}}};
}

} // namespace core
} // namespace weavenet
