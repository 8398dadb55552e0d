#pragma once

#include "dialogs/State.h"

namespace runa::multipage
{

class Dialog;

/** The installer payload: a version header, the dialog document (without
    "GlobalState" and "Assets") and the assets of the target systems, each
    text and byte block a zstd frame (level 19, no dictionary) unless an
    asset is stored raw. Markers are little-endian int32, sizes int64.

    The reader checks every size against the bytes left before it reads or
    allocates, caps what frames expand to and parses JSON with the nesting
    check; every failure is a thrown juce::String. */
class MonolithData
{
public:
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
        EndAssets,
        VersionNumber,
        MonolithVersionEnd
    };

    /** The most compressed bytes a document may take, and the most it may
        expand to. */
    static constexpr juce::int64 MaxCompressedSize = 64 * 1024 * 1024;
    static constexpr juce::int64 MaxDocumentSize = 256 * 1024 * 1024;

    /** The most an asset's bytes may take, stored or expanded. */
    static constexpr juce::int64 MaxAssetSize = juce::int64(1) << 30;

    static constexpr int VersionMajor = 1, VersionMinor = 0, VersionPatch = 0;

    /** Reads from the stream, which the caller owns. */
    explicit MonolithData(juce::InputStream* inputStream) : input(inputStream) {}

    /** The name of a marker; empty for the uncompressed flag, the version end
        and any other number. */
    static juce::String getMarkerName(int marker);

    /** Reads one int32: the int64 that follows for the size-carrying markers
        when it matches, else 0; a mismatch throws "Expected marker " + name
        when asked to. */
    juce::int64 expectMarker(Marker marker, bool throwOnMismatch);

    /** Reads size bytes of a zstd frame and parses its text as JSON. */
    juce::var readJSON(juce::int64 size);

    /** A leading document: undefined unless the stream starts with the
        begin-JSON marker. */
    juce::var getJSON();

    /** The version header (tolerated: a missing header or another version
        is skipped) and then the document's size. */
    juce::int64 readHeader(bool tolerateHeaderErrors);

    /** Resets the state with the payload's document and assets and builds a
        dialog for it (the caller owns it). */
    std::unique_ptr<Dialog> createDialog(State& state, bool tolerateHeaderErrors);

    /** Writes the state's first dialog's document (or the state's document
        when none is shown) and its assets. Fails with a message when there
        is no document. */
    static juce::Result exportMonolith(State& state, juce::OutputStream& output, bool compressAssets,
                                       State::Job* job = nullptr);

private:
    juce::MemoryBlock readBlock(juce::int64 size, juce::int64 limit);

    juce::InputStream* input = nullptr;
};

/** The dialog data file of the script component: a payload with or without
    the version header (payloads of earlier versions start at the document);
    undefined when it starts with neither. Throws a juce::String on damage. */
juce::var readDialogDataFile(juce::InputStream& input);

/** The script component's writer: MonolithData::exportMonolith. */
juce::Result writeInstallerData(State& state, juce::OutputStream& output, bool compressAssets);

} // namespace runa::multipage
