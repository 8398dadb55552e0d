#pragma once

#include "dialogs/State.h"

namespace runa::multipage
{

/** The markers of the installer payload. */
struct MonolithData
{
    enum Marker
    {
        BeginJSON = 9124,
        EndJSON,
        BeginAssets,
        AssetJSONStart,
        AssetJSONEnd,
        AssetUncompressed,
        AssetStart,
        AssetEnd,
        EndAssets
    };

    /** The most compressed bytes a document may take, and the most it may
        expand to. */
    static constexpr juce::int64 MaxCompressedSize = 64 * 1024 * 1024;
    static constexpr juce::int64 MaxDocumentSize = 256 * 1024 * 1024;
};

/** Reads a leading dialog document: marker 9124, a 64-bit length, a zstd
    frame of JSON text. Undefined without the marker; throws a juce::String
    for a short or oversized block, a bad frame or text that is not JSON. */
juce::var readDialogDataFile(juce::InputStream& input);

/** Writes the state's document (without "GlobalState" and "Assets") and its
    assets, beginning with marker 9124; with compressAssets the asset bytes
    are zstd frames. */
juce::Result writeInstallerData(State& state, juce::OutputStream& output, bool compressAssets);

} // namespace runa::multipage
