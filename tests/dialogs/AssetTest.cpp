/*
 * Checks how assets are built from files and JSON records, converted to images, fonts, text and
 * style sheets, written out again and looked up by reference. The path is followed in both
 * directions: a file or text becomes an Asset, toJSON packs its bytes, and fromJSON unpacks them
 * or reads the named file. State then finds assets through "${id}" references, and the dialog's
 * data provider hands them to the style sheets. The last test covers undoable edits of JSON
 * values. The running system is process-wide state, so the rows that pin it have to set it back.
 */
#include "dialogs/Asset.h"

#include "core/platform/Platform.h"
#include "dialogs/UndoableVarAction.h"
#include "tests/TemporaryFolder.h"
#include "tests/dialogs/DialogFixture.h"

#include <gtest/gtest.h>

namespace runa::multipage
{
namespace
{

juce::var parse(const char* json)
{
    return juce::JSON::parse(juce::String(json));
}

// A job that is passed to the writers for its progress and messages and is not run itself. It
// holds on to the State it is built with, so the tests declare that State first and it is
// destroyed last.
struct ProgressJob : public State::Job
{
    explicit ProgressJob(State& s) : Job(s, {}) {}
    juce::Result run() override { return juce::Result::ok(); }
    void setMessage(const juce::String& m) override { messages.add(m); }
    juce::StringArray messages;
};

/** Pins the running system for the rows written for Windows. */
struct ScopedOperatingSystem
{
    explicit ScopedOperatingSystem(Platform::OperatingSystem os) { Platform::setOperatingSystemForTesting(os); }
    // Goes back to Linux, the system the other tests expect, and not to whatever was set before.
    // Nested pins would therefore not restore the outer one.
    ~ScopedOperatingSystem() { Platform::setOperatingSystemForTesting(Platform::OperatingSystem::Linux); }
};

// Builds an asset that has bytes but no filename, as if it came from inside a document. The byte
// count is that of the UTF-8 text without a terminator, so data.toString() gives back exactly the
// given text.
Asset::Ptr embedded(const juce::String& id, Asset::Type type, const juce::String& text)
{
    Asset::Ptr a = new Asset();
    a->id = id;
    a->type = static_cast<int>(type);
    a->data = juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8());
    return a;
}

TEST(AssetTest, FileTypesComeFromTheExtension)
{
    // Image extensions match in upper case too, while "md" does not: "photo.PNG" is an Image but
    // "README.MD" falls through to File. Extensions without a type of their own, such as "exe",
    // also end up as File.
    const std::pair<const char*, Asset::Type> cases[] = {
        {"photo.PNG", Asset::Type::Image}, {"readme.md", Asset::Type::Text},  {"README.MD", Asset::Type::File},
        {"font.otf", Asset::Type::Font},   {"theme.css", Asset::Type::CSS},   {"data.zip", Asset::Type::Archive},
        {"setup.exe", Asset::Type::File},  {"logo.jpeg", Asset::Type::Image}, {"script.js", Asset::Type::Text}};

    // These files don't exist on disk. The type has to come from the name alone.
    for (const auto& [name, type] : cases)
        EXPECT_EQ(Asset::getTypeForFile(juce::File("/docs").getChildFile(name)), type) << name;

    EXPECT_EQ(Asset::getTypeName(4), "CSS");
    // Numbers without a name are treated differently: type 6 gives an empty string, while system 7
    // gives "All".
    EXPECT_EQ(Asset::getTypeName(6), "");
    EXPECT_EQ(Asset::getOSName(1), "Win");
    EXPECT_EQ(Asset::getOSName(7), "All");
}

TEST(AssetTest, AssetsFromFilesAreTypedAndNamedByTheirPath)
{
    const auto folder = runa::test::uniqueTempFolder("asset_files");
    ASSERT_TRUE(folder.createDirectory());

    const std::pair<const char*, Asset::Type> cases[] = {{"notes.TXT", Asset::Type::File},
                                                         {"notes.txt", Asset::Type::Text},
                                                         {"bundle.zip", Asset::Type::Archive},
                                                         {"style.css", Asset::Type::CSS},
                                                         {"face.ttf", Asset::Type::Font}};

    for (const auto& [name, type] : cases)
    {
        const auto f = folder.getChildFile(name);
        // Each file contains its own name, so the data check below also notices when the bytes of
        // another row's file are returned.
        ASSERT_TRUE(f.replaceWithText(name));

        const auto a = Asset::fromFile(f);
        EXPECT_EQ(a->type, static_cast<int>(type)) << name;
        EXPECT_EQ(a->filename, f.getFullPathName());
        EXPECT_EQ(a->data.toString(), name);
        EXPECT_FALSE(a->useRelativePath);
        EXPECT_EQ(a->os, 0);

        // the same path gives the same id, another path another one
        EXPECT_EQ(Asset::fromFile(f)->id, a->id);
        // "other" is not created. It still gets an id, because the id depends on the path and not
        // on the content.
        EXPECT_NE(Asset::fromFile(folder.getChildFile("other"))->id, a->id);
    }

    // the id is the path's hash: h = h * 101 + c over the code points, unsigned
    const auto missing = Asset::fromFile(juce::File("/a"));
    // Traced for "/a": '/' is 47 and 'a' is 97, so h goes from 0 to 47 and then to 47 * 101 + 97 =
    // 4844.
    EXPECT_EQ(missing->id, "asset_4844");
    EXPECT_EQ(missing->data.getSize(), 0u) << "an unreadable file leaves the data empty";
    EXPECT_FALSE(missing->toImage().isValid());
    EXPECT_TRUE(missing->toStyleSheet({}).isEmpty());

    // A path this long overflows 64 bits many times over, as 101 to the tenth power is already too
    // large. Unsigned arithmetic wraps around by definition, so the id stays the same between runs
    // and has no minus sign. A signed or narrower type would give other ids and break references
    // to assets that were named this way.
    juce::uint64 h = 0;

    for (const auto c : juce::String("/very/long/path/to/a/file/with/many/characters/abcdefghijklmnop.txt"))
        h = h * 101 + static_cast<juce::uint64>(c);

    EXPECT_EQ(Asset::fromFile(juce::File("/very/long/path/to/a/file/with/many/characters/abcdefghijklmnop.txt"))->id,
              "asset_" + juce::String(h));

    folder.deleteRecursively();
}

TEST(AssetTest, ConversionsByType)
{
    const auto text = embedded("t", Asset::Type::Text, "p { color: red; }");
    // A height of 13 marks the fallback font. An asset that isn't a font still returns a usable
    // one, so callers don't get an error and have to recognise the fallback themselves.
    EXPECT_EQ(text->toFont().getHeight(), 13.0f);
    EXPECT_FALSE(text->toImage().isValid());
    EXPECT_FALSE(text->toStyleSheet("div { color: blue; }").isEmpty());

    juce::Image picture(juce::Image::RGB, 3, 2, true);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(picture, png);
    Asset image;
    image.type = static_cast<int>(Asset::Type::Image);
    image.data = png.getMemoryBlock();
    // The 3 x 2 size survives the trip through PNG, which shows that the picture was really
    // decoded. A merely valid image of another size would not pass.
    EXPECT_EQ(image.toImage().getBounds(), juce::Rectangle<int>(0, 0, 3, 2));
    EXPECT_EQ(image.toFont().getHeight(), 13.0f);

    // bytes the toolkit would take as a PNG are checked as one
    image.data = juce::MemoryBlock("xPNG\r\n\x1a\n", 8);
    // A PNG signature starts with the byte 0x89, but here an 'x' stands in its place, followed by
    // the right seven bytes. Looking for the letters "PNG" alone would accept this block.
    EXPECT_FALSE(image.toImage().isValid());

    // a font asset whose bytes are no font falls back as well
    EXPECT_EQ(embedded("f", Asset::Type::Font, "not a font")->toFont().getHeight(), 13.0f);

    // bytes that are no frame fail to expand with the compressor's message
    juce::MemoryBlock out;
    const auto r = Asset::expandBlock(juce::MemoryBlock("garbage", 7), out);
    EXPECT_TRUE(r.failed());
    EXPECT_TRUE(r.getErrorMessage().isNotEmpty());
}

TEST(AssetTest, AvailabilityFollowsTheRunningSystem)
{
    // Each row holds the running system, the asset's os number and the expected answer. 0 fits
    // both systems, 1 is Windows and 3 is Linux. 4 fits neither of them here, and it is the number
    // given to assets whose data was left out.
    const std::tuple<Platform::OperatingSystem, int, bool> cases[] = {
        {Platform::OperatingSystem::Linux, 0, true},    {Platform::OperatingSystem::Linux, 3, true},
        {Platform::OperatingSystem::Linux, 1, false},   {Platform::OperatingSystem::Linux, 4, false},
        {Platform::OperatingSystem::Windows, 1, true},  {Platform::OperatingSystem::Windows, 2, false},
        {Platform::OperatingSystem::Windows, 3, false}, {Platform::OperatingSystem::Windows, 0, true}};

    for (const auto& [system, os, available] : cases)
    {
        // Pinned inside the loop, so the destructor resets the system at the end of every row,
        // even when an expectation fails.
        ScopedOperatingSystem pin(system);
        Asset a;
        a.os = os;
        EXPECT_EQ(a.isAvailableOnCurrentOS(), available) << static_cast<int>(system) << " " << os;
    }
}

TEST(AssetTest, EmbeddedDataRoundTripsAndOneByteMeansLeftOut)
{
    auto a = embedded("eula", Asset::Type::Text, "Terms and conditions");
    a->os = 3;
    // With true the bytes go into "Data" and no "Filename" is written. With false, as in the test
    // of file names below, the record carries the name.
    const auto json = a->toJSON(true, {});

    EXPECT_FALSE(json.hasProperty("Filename"));
    // Has to stop the test on failure, since the pointer is dereferenced in the next step.
    ASSERT_NE(json["Data"].getBinaryData(), nullptr);

    // the bytes go as one zstd frame
    juce::MemoryBlock expanded;
    EXPECT_TRUE(Asset::expandBlock(*json["Data"].getBinaryData(), expanded).wasOk());
    EXPECT_EQ(expanded.toString(), "Terms and conditions");

    const auto back = Asset::fromJSON(json, {});
    EXPECT_EQ(back->id, "eula");
    EXPECT_EQ(back->toText(false), "Terms and conditions");
    EXPECT_EQ(back->type, static_cast<int>(Asset::Type::Text));

    auto placeholder = parse(R"({"Type": 1, "ID": "win"})");
    // A single zero byte is no compressed frame but a marker for data that was left out. Loading
    // the record turns it into os 4, although the record names no operating system at all.
    placeholder.getDynamicObject()->setProperty("Data", juce::MemoryBlock("\0", 1));
    const auto leftOut = Asset::fromJSON(placeholder, {});
    EXPECT_EQ(leftOut->os, 4);

    State::Ptr s = new State(juce::var());
    ProgressJob job(*s);

    try
    {
        // The refusal arrives as a thrown juce::Result and not as a false return value. It has to
        // come before the target is opened, which is why the test also checks that no file was
        // created.
        leftOut->writeToFile(juce::File("/tmp/never-written"), job);
        FAIL() << "no throw";
    }
    catch (const juce::Result& r)
    {
        EXPECT_EQ(r.getErrorMessage(), "Trying to access an asset that isn't included in the current OS");
    }

    EXPECT_FALSE(juce::File("/tmp/never-written").exists());
}

TEST(AssetTest, FileNamesResolveOnlyBelowTheRootOrAsAbsolutePaths)
{
    const auto root = runa::test::uniqueTempFolder("asset_root");
    ASSERT_TRUE(root.getChildFile("images").createDirectory());
    const auto logo = root.getChildFile("images/logo.png");
    ASSERT_TRUE(logo.replaceWithText("png bytes"));
    // This file exists for the last case only. Without it, an empty result there would prove
    // nothing, because a lookup in the working folder would fail anyway.
    const auto cwdFile = juce::File::getCurrentWorkingDirectory().getChildFile("asset_cwd.txt");
    ASSERT_TRUE(cwdFile.replaceWithText("from the working folder"));

    const auto relative = Asset::fromJSON(
        parse(
            R"({"Type": 0, "ID": "logo", "Filename": "images/logo.png", "RelativePath": true, "OperatingSystem": 0})"),
        root);
    // The name is made absolute against the root while loading and relative to it again by toJSON.
    // The document can thus move together with its folder.
    EXPECT_EQ(relative->filename, logo.getFullPathName());
    EXPECT_EQ(relative->data.toString(), "png bytes");
    EXPECT_EQ(relative->id, "logo");
    EXPECT_EQ(relative->toJSON(false, root)["Filename"].toString(), "images/logo.png");

    // a payload record carries both: its own bytes win
    auto record = parse(R"({"Type": 3, "ID": "logo", "Filename": "images/logo.png", "RelativePath": true})");
    juce::MemoryBlock frame;
    // fromJSON expects "Data" to be compressed, so the raw bytes have to pass through
    // compressBlock first.
    Asset::compressBlock(juce::MemoryBlock("own bytes", 9), frame);
    record.getDynamicObject()->setProperty("Data", frame);
    EXPECT_EQ(Asset::fromJSON(record, root)->data.toString(), "own bytes");

    // a plain name without "RelativePath" names no file, not one in the working folder
    const auto plain = Asset::fromJSON(parse(R"({"Type": 3, "ID": "t", "Filename": "asset_cwd.txt"})"), root);
    EXPECT_EQ(plain->data.getSize(), 0u);
    EXPECT_TRUE(plain->toText(true).isEmpty());

    cwdFile.deleteFile();
    root.deleteRecursively();
}

TEST(AssetTest, WritingReportsProgressPerChunk)
{
    const auto folder = runa::test::uniqueTempFolder("asset_write");
    ASSERT_TRUE(folder.createDirectory());

    State::Ptr s = new State(juce::var());
    ProgressJob job(*s);

    Asset a;
    a.data.setSize(20000, true);
    a.data[19999] = 7;

    // the last chunk starts at 16384 of 20000 bytes: the value stays below 1
    EXPECT_TRUE(a.writeToFile(folder.getChildFile("out.bin"), job));
    EXPECT_EQ(folder.getChildFile("out.bin").getSize(), 20000);
    EXPECT_DOUBLE_EQ(job.getProgress(), 16384.0 / 20000.0);

    juce::MemoryOutputStream cpp;
    // A second job keeps the messages of this export apart from those of the file written above.
    ProgressJob cppJob(*s);
    a.id = "blob";
    a.filename = "C:\\data\\blob.bin";
    a.writeCppData(cpp, "\n", cppJob);
    const auto text = cpp.toString();
    EXPECT_TRUE(text.contains("static const unsigned char blob["));
    // Backslashes become forward slashes, so the path needs no escaping in the C++ literal.
    // "C:/data/blob.bin" has 16 characters, and the terminator makes the array 17 long.
    EXPECT_TRUE(text.contains("static constexpr char blob_Filename[17] = \"C:/data/blob.bin\";"));
    // The type was not set on this asset, so Image is also what a new Asset starts with.
    EXPECT_TRUE(text.contains("static constexpr Asset::Type blob_Type = Asset::Type::Image;"));
    EXPECT_EQ(cppJob.messages.joinIntoString("|"), "Compressing blob|Embedding blob");

    folder.deleteRecursively();
}

TEST(AssetTest, StateLookupsByReference)
{
    State::Ptr s = new State(juce::var());
    s->assets.add(embedded("logo", Asset::Type::Image, "not an image"));
    s->assets.add(embedded("eula", Asset::Type::Text, "You agree."));
    s->assets.add(embedded("theme", Asset::Type::CSS, "body { background: #123456; }"));

    // "None" comes first even if no asset has the type, so a selection list built from this is not
    // empty.
    EXPECT_EQ(s->getAssetReferenceList(static_cast<int>(Asset::Type::Image)), "None\n${logo}\n");
    EXPECT_EQ(s->getAssetReferenceList(static_cast<int>(Asset::Type::Archive)), "None\n");

    // A reference is replaced by its text only if the asset can give one: "${eula}" resolves,
    // while "${logo}" is an image and stays as it was written. "None" stands for no text.
    const std::pair<const char*, const char*> texts[] = {
        {"Hello", "Hello"}, {"${eula}", "You agree."}, {"", ""}, {"None", ""}, {"${logo}", "${logo}"}};

    for (const auto& [in, out] : texts)
        EXPECT_EQ(s->loadText(in), out) << in;

    // a property naming an asset: trimmed, "${" + id + "}"
    const std::pair<juce::var, const char*> references[] = {
        {" ${eula} ", "eula"}, {"${logo}", "logo"}, {"logo", ""}, {"${missing}", ""}, {"", ""}, {5, ""}};

    for (const auto& [property, id] : references)
    {
        // The juce::var made from this pointer below takes over the reference-counted object, so
        // nothing deletes it here.
        auto* o = new juce::DynamicObject();
        o->setProperty("Source", property);
        const auto a = s->getAssetReference(juce::var(o), "Source");
        EXPECT_EQ(a != nullptr ? a->id : juce::String(), id) << property.toString();
    }

    // The asset is found this time, but its bytes are no image. A missing asset gives the same
    // invalid result.
    EXPECT_FALSE(s->loadImage("${logo}").isValid());
    EXPECT_FALSE(s->loadImage("${missing}").isValid());
    EXPECT_EQ(s->loadFont("${missing}").getHeight(), 13.0f);

    EXPECT_FALSE(s->getStyleSheet("${theme}", {}).isEmpty());
    EXPECT_TRUE(s->getStyleSheet("${missing}", {}).isEmpty());
    // A plain name is looked up as well: "Bright" gives a sheet without any asset of that name,
    // while the unknown "Neon" gives an empty one.
    EXPECT_TRUE(s->getStyleSheet("Neon", {}).isEmpty());
    EXPECT_FALSE(s->getStyleSheet("Bright", {}).isEmpty());
}

class DialogDataProviderTest : public test::DialogFixture
{
};

TEST_F(DialogDataProviderTest, StyleSheetsReachTheAssets)
{
    makePage("[]");
    const auto folder = runa::test::uniqueTempFolder("asset_provider");
    ASSERT_TRUE(folder.createDirectory());
    const auto sheetFile = folder.getChildFile("theme.css");
    ASSERT_TRUE(sheetFile.replaceWithText("p { color: blue; }"));

    // The order matters: the asset takes in the blue sheet first, and the file changes to green
    // afterwards. The two texts differ, so the import below shows which source was read.
    auto sheet = Asset::fromFile(sheetFile);
    sheet->id = "theme";
    ASSERT_TRUE(sheetFile.replaceWithText("p { color: green; }"));
    state->assets.add(sheet);
    state->assets.add(embedded("notes", Asset::Type::Text, "kept in the document"));

    juce::Image picture(juce::Image::RGB, 4, 4, true);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(picture, png);
    Asset::Ptr logo = new Asset();
    logo->id = "logo";
    logo->data = png.getMemoryBlock();
    state->assets.add(logo);

    // The caller owns the returned provider, hence the unique_ptr.
    std::unique_ptr<simple_css::StyleSheet::Collection::DataProvider> provider(dialog->createDataProvider());
    ASSERT_NE(provider, nullptr);

    // an imported sheet is read from its file again
    EXPECT_EQ(provider->importStyleSheet("${theme}"), "p { color: green; }");
    // This asset has no file behind it, so its embedded text is used.
    EXPECT_EQ(provider->importStyleSheet("${notes}"), "kept in the document");
    EXPECT_EQ(provider->importStyleSheet("None"), "");
    EXPECT_EQ(provider->loadImage("${logo}").getWidth(), 4);
    EXPECT_FALSE(provider->loadImage("None").isValid());
    // An existing asset of the wrong type is treated like a missing one: a style sheet gives no
    // image, and a text gives the fallback font.
    EXPECT_FALSE(provider->loadImage("${theme}").isValid());
    EXPECT_EQ(provider->loadFont("Lato", "${notes}").getHeight(), 13.0f);

    folder.deleteRecursively();
}

// A string key addresses an object and an integer key an array; a void value asks for removal.
// Undo does not restore the exact old document in two rows: a newly set property stays behind as
// null, and [1, 2, 2] comes back as [1, 2]. There, index 1 names the value 2, both copies are
// removed, and one is put back at index 1.
TEST(UndoableVarActionTest, EditsAndTheirUndo)
{
    struct Case
    {
        const char* name;
        const char* before;
        // A factory instead of a finished action, because the action needs the target that is
        // parsed freshly for its row.
        std::function<UndoableVarAction*(juce::var&)> make;
        bool performs;
        const char* after;
        const char* undone;
    };

    const Case cases[] = {
        {"set a new property", R"({"a": 1})", [](juce::var& t) { return new UndoableVarAction(t, "b", 5); }, true,
         R"({"a": 1, "b": 5})", R"({"a": 1, "b": null})"},
        {"remove a property", R"({"a": 1})", [](juce::var& t) { return new UndoableVarAction(t, "a", juce::var()); },
         true, R"({})", R"({"a": 1})"},
        {"remove by value", R"([1, 2, 2])", [](juce::var& t) { return new UndoableVarAction(t, 1, juce::var()); }, true,
         R"([1])", R"([1, 2])"},
        {"insert past the end", R"([1, 2, 3])", [](juce::var& t) { return new UndoableVarAction(t, 10, 4); }, true,
         R"([1, 2, 3, 4])", R"([1, 2, 3])"},
        {"insert", R"([1, 3])", [](juce::var& t) { return new UndoableVarAction(t, 1, 2); }, true, R"([1, 2, 3])",
         R"([1, 3])"},
        {"wrong kind of target", R"([1])", [](juce::var& t) { return new UndoableVarAction(t, "a", 1); }, false,
         R"([1])", R"([1])"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto target = parse(c.before);
        std::unique_ptr<UndoableVarAction> a(c.make(target));
        EXPECT_EQ(a->perform(), c.performs);
        EXPECT_EQ(juce::JSON::toString(target, true), c.after);
        // Undo is also called after a perform that reported false, and it must then leave the
        // target untouched.
        a->undo();
        EXPECT_EQ(juce::JSON::toString(target, true), c.undone);
    }

    // a removal whose value has gone already reports false
    auto list = parse("[1, 2]");
    // Built while index 1 still holds 2. When it is performed the list is just [1], so there is
    // nothing left to remove.
    UndoableVarAction removal(list, 1, juce::var());
    list.getArray()->remove(1);
    EXPECT_FALSE(removal.perform());
}

} // namespace
} // namespace runa::multipage
