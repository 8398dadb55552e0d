// File objects and the FileSystem folders through the real interpreter:
// the bytes written, what reads back, and what a failure leaves on disk.

#include "scripting/api/ScriptFile.h"
#include "core/platform/Platform.h"
#include "frontend/LockHelpers.h"
#include "scripting/api/FileSystem.h"
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include <sys/stat.h>

namespace runa
{
namespace
{

// Each test gets its own folder on disk, known to the script as dir, and a script variable out.
// Tests drive the API with run, read results as text with eval, and look at the disk directly
// through child and bytesOf, so that what the script reports is checked against the real files.
class ScriptFileTest : public test::ScriptModuleTest
{
protected:
    ScriptFileTest()
    {
        // TemporaryFile only picks an unused name and creates nothing, so the folder has to be
        // made before a test can write into it.
        folder.getFile().createDirectory();
        const auto r = compile("var out = '';");
        EXPECT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
        setRoot("dir", folder.getFile());
    }

    // The contents go first, while the member still exists: TemporaryFile's own destructor deletes
    // just the path itself, which fails for a folder that is not empty.
    ~ScriptFileTest() override { folder.getFile().deleteRecursively(); }

    // Stores f as a script File object on the engine's root, where script code finds it as a plain
    // variable. The var shares ownership, so nothing has to delete the new object here.
    void setRoot(const juce::String& name, const juce::File& f)
    {
        processor->getScriptEngine()->getRoot()->setProperty(name,
                                                             juce::var(new ScriptingObjects::ScriptFile(processor, f)));
    }

    // Runs code for its effects, under the script lock. A script error fails the test but does not
    // stop it. No result comes back, so scripts leave theirs in out for a later eval.
    void run(const juce::String& code)
    {
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        const auto r = processor->getScriptEngine()->runCode(code);
        EXPECT_TRUE(r.wasOk()) << code << ": " << r.getErrorMessage();
    }

    juce::File child(const juce::String& name) const { return folder.getFile().getChildFile(name); }

    // Loads the raw data instead of decoded text, so a byte-order mark would not be hidden. A file
    // that does not exist gives an empty string.
    juce::String bytesOf(const juce::String& name) const
    {
        juce::MemoryBlock mb;
        child(name).loadFileAsData(mb);
        return mb.toString();
    }

    juce::TemporaryFile folder;
};

TEST_F(ScriptFileTest, ObjectsAreWrittenAsJsonText)
{
    struct Case
    {
        // Pasted into the script as an expression, not passed as a string, so dir in the last row
        // is the File object itself.
        const char* value;
        const char* bytes;
    };

    const Case cases[] = {
        {"[]", "[]"},
        {"{\"a\": {}, \"b\": [1, 2]}", "{\n  \"a\": {\n  },\n  \"b\": [\n    1,\n    2\n  ]\n}"},
        {"\"text\"", "\"text\""},
        {"[1.5, 2.0, \"q\\\"\"]", "[\n  1.5,\n  2.0,\n  \"q\\\"\"\n]"},
        // objects without a JSON form are written as null, so the file stays valid
        {"{\"f\": dir, \"list\": [dir]}", "{\n  \"f\": null,\n  \"list\": [\n    null\n  ]\n}"},
    };

    for (const auto& c : cases)
    {
        // Each row overwrites the same file. The short "text" follows a longer object, so bytes
        // left over from the earlier content would show in the comparison.
        run("out = dir.getChildFile('a.json').writeObject(" + juce::String(c.value) + ");");
        EXPECT_EQ(eval("out"), "1") << c.value;
        EXPECT_EQ(bytesOf("a.json"), c.bytes) << c.value;
    }

    run("out = dir.getChildFile('a.json').loadAsObject().list.length;");
    EXPECT_EQ(eval("out"), "1") << "the file with nulls loads again";

    // a container inside itself is null where it comes again; held twice on
    // each level, following it to the depth limit would never end
    run("var o = {}; o.a = o; o.b = [o, o]; out = dir.getChildFile('a.json').writeObject(o); o.a = 0; o.b = 0;");
    EXPECT_EQ(eval("out"), "1");
    EXPECT_EQ(bytesOf("a.json"), "{\n  \"a\": null,\n  \"b\": [\n    null,\n    null\n  ]\n}");
}

TEST_F(ScriptFileTest, ReadingGivesVoidOrEmptyForBadFiles)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* asObject;
        const char* asString;
    };

    // 0xC3 announces a two-byte UTF-8 character, but the quote after it cannot be its second byte.
    // The file is therefore invalid UTF-8 and is expected to read as neither object nor text.
    const char broken[] = {'[', '"', static_cast<char>(0xC3), '"', ']'};
    juce::MemoryOutputStream manyNames;
    // The first member stands outside the loop so that each later one can bring its own comma. The
    // names run from n0 to n69999, more than a 16-bit count can hold.
    manyNames << "{\"n0\": 0";

    for (int i = 1; i < 70000; ++i)
        manyNames << ", \"n" << i << "\": " << i;

    manyNames << "}";

    // Valid JSON is not enough: text.json holds a bare string and gives void as an object.
    // deep.json opens 100000 arrays and closes none, and has to be refused without exhausting the
    // stack. A "?" skips the text check.
    const Case cases[] = {
        {"missing.json", {}, "void", ""},
        {"empty.json", juce::MemoryBlock("  \n", 3), "void", "  \n"},
        {"text.json", juce::MemoryBlock("\"text\"", 6), "void", "\"text\""},
        {"bad.json", juce::MemoryBlock("{a:1", 4), "void", "{a:1"},
        {"broken.json", juce::MemoryBlock(broken, sizeof(broken)), "void", ""},
        {"deep.json", juce::MemoryBlock(juce::String::repeatedString("[", 100000).toRawUTF8(), 100000), "void", "?"},
        {"ok.json", juce::MemoryBlock("{\"a\": 1}", 8), "object", "{\"a\": 1}"},
        {"names.json", manyNames.getMemoryBlock(), "object", "?"},
    };

    for (const auto& c : cases)
    {
        if (c.bytes.getSize() > 0 || juce::String(c.name) != "missing.json")
            child(c.name).replaceWithData(c.bytes.getData(), c.bytes.getSize());

        run("var f = dir.getChildFile('" + juce::String(c.name) +
            "'); var o = f.loadAsObject();"
            "out = (typeof o == 'object' && o != undefined) ? 'object' : (o == undefined ? 'void' : 'other');");
        EXPECT_EQ(eval("out"), c.asObject) << c.name;

        if (juce::String(c.asString) != "?")
        {
            EXPECT_EQ(eval("f.loadAsString()"), c.asString) << c.name;
        }
    }
}

TEST_F(ScriptFileTest, XmlFilesReadAsObjectsOrVoid)
{
    struct Case
    {
        const char* name;
        juce::String text;
        const char* expression;
        const char* expected;
    };

    // Every tag is closed, so the text is well formed and its depth of 5000 is the reason to
    // refuse it.
    const auto deep = juce::String::repeatedString("<a>", 5000) + juce::String::repeatedString("</a>", 5000);
    // Attributes and child elements both become properties, so 0.5, warm and 3 join to 0.5warm3.
    // Children named like their parent make an array instead. The entity in the last row refers to
    // itself and would expand forever.
    const Case cases[] = {
        {"ok.xml", "<Data gain=\"0.5\" name=\"warm\"><tone level=\"3\"/></Data>", "o.gain + o.name + o.tone.level",
         "0.5warm3"},
        {"list.xml", "<List><List value=\"1\"/><List value=\"2\"/></List>", "o.length + ':' + o[1]", "2:2"},
        {"missing.xml", {}, "typeof o", "void"},
        {"text.xml", "not xml", "typeof o", "void"},
        {"deep.xml", deep, "typeof o", "void"},
        {"entity.xml", "<!DOCTYPE a [<!ENTITY e \"&e;\">]><a b=\"&e;\"/>", "typeof o", "void"},
    };

    for (const auto& c : cases)
    {
        if (c.text.isNotEmpty())
            child(c.name).replaceWithText(c.text);

        run("var o = dir.getChildFile('" + juce::String(c.name) + "').loadFromXmlFile();");
        EXPECT_EQ(eval(c.expression), c.expected) << c.name;
    }
}

TEST_F(ScriptFileTest, TextIsWrittenWithLineFeedsOnly)
{
    run("out = dir.getChildFile('t.txt').writeString('a\\r\\nb\\rc\\u00e9');");
    EXPECT_EQ(eval("out"), "1");
    EXPECT_EQ(bytesOf("t.txt"), juce::String::fromUTF8("a\nbc\xc3\xa9"));
    // Six bytes are a, the line feed, b, c and two for the accented letter. The lone carriage
    // return between b and c is dropped, not turned into a line feed.
    EXPECT_EQ(child("t.txt").getSize(), 6) << "no byte-order mark";

    // only the file itself is left in the folder: the temporary one is gone
    EXPECT_EQ(folder.getFile().getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F(ScriptFileTest, PathsAndNames)
{
    run("var f = dir.getChildFile('sub/x.tar.gz');");

    struct Case
    {
        const char* expression;
        juce::String expected;
    };

    // The extension starts at the last dot, so x.tar.gz splits into x.tar and .gz. f lies two
    // levels below dir, which makes it a child only when the second argument of isChildOf is true.
    // A file that does not exist hashes to 64 zeros.
    const Case cases[] = {
        {"f.toString(f.FullPath)", child("sub/x.tar.gz").getFullPathName()},
        {"f.toString(f.NoExtension)", "x.tar"},
        {"f.toString(f.Extension)", ".gz"},
        {"f.toString(f.Filename)", "x.tar.gz"},
        {"f.toString(7)", ""},
        {"f.isFile()", "0"},
        {"f.getParentDirectory().isSameFileAs(dir.getChildFile('sub'))", "1"},
        {"f.isChildOf(dir, false)", "0"},
        {"f.isChildOf(dir, true)", "1"},
        {"f.getRelativePathFrom(dir)", "sub/x.tar.gz"},
        {"f.getRelativePathFrom(5)", ""},
        {"dir.createDirectory('made').isDirectory()", "1"},
        {"dir.getChildFile('nothing').deleteFileOrDirectory()", "0"},
        {"dir.getChildFile('nothing').getHash()", juce::String::repeatedString("0", 64)},
        {"FileSystem.getFolder(11) == undefined", "1"},
        {"FileSystem.fromAbsolutePath('relative') == undefined", "1"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(eval(c.expression), c.expected) << c.expression;
}

TEST_F(ScriptFileTest, ChildPathsOfManyStepsAreFoldedInOnePass)
{
    // the toolkit drops each "." step, and folds "//", one at a time: minutes here
    run("var steps = ''; for (var i = 0; i < 300000; i++) steps += 'x/.//'; var deep = dir.getChildFile(steps + 'a');");
    EXPECT_EQ(eval("deep.toString(deep.Filename)"), "a");
    // Each x/.// step folds to x/, two characters, so 300000 steps give 600000. The last 2 are the
    // separator after the folder and the final a.
    EXPECT_EQ(eval("deep.toString(deep.FullPath).length"),
              juce::String(folder.getFile().getFullPathName().length() + 2 * 300000 + 2));
}

TEST_F(ScriptFileTest, MoveAndCopyReplaceTheTargetOnlyOnSuccess)
{
    child("src.txt").replaceWithText("new");
    child("dst.txt").replaceWithText("old");
    run("var src = dir.getChildFile('src.txt'); var dst = dir.getChildFile('dst.txt');");

    // a folder cannot be copied over a file: the file stays as it was
    child("folder").createDirectory();
    EXPECT_EQ(eval("dir.getChildFile('folder').copy(dst)"), "0");
    EXPECT_EQ(child("dst.txt").loadFileAsString(), "old");

    EXPECT_EQ(eval("src.copy(dst)"), "1");
    EXPECT_EQ(child("dst.txt").loadFileAsString(), "new");
    EXPECT_EQ(child("src.txt").loadFileAsString(), "new");

    child("dst.txt").replaceWithText("old");
    EXPECT_EQ(eval("src.move(dst)"), "1");
    EXPECT_EQ(child("dst.txt").loadFileAsString(), "new");
    EXPECT_FALSE(child("src.txt").exists());
    EXPECT_EQ(eval("src.isFile()"), "0") << "the object keeps its path";

    // a missing source leaves the target alone
    EXPECT_EQ(eval("src.move(dst)"), "0");
    EXPECT_EQ(eval("src.copy(dst)"), "0");
    EXPECT_EQ(eval("dst.move(5)"), "0");
    EXPECT_EQ(child("dst.txt").loadFileAsString(), "new");
    // Counts files only, so the folder made above does not matter. A temporary file left behind by
    // a failed copy would make it 2.
    EXPECT_EQ(folder.getFile().getNumberOfChildFiles(juce::File::findFiles, "*"), 1);
}

TEST_F(ScriptFileTest, EncryptedObjectsNeedTheirKey)
{
    struct Case
    {
        const char* value;
        const char* key;
        // The start of the file: the encrypted size and a dot. {"a": 1} has 8 characters, the zero
        // byte makes 9 and padding fills up to 16. The second row has 16, so 17 grow to 24; the
        // array has 12, so 13 grow to 16.
        const char* byteCount;
    };

    // single-line JSON, a zero byte, then 1 to 8 bytes of padding
    for (const auto& c :
         {Case{"{'a': 1}", "secret", "16."}, Case{"{'a': 1, 'b': 2}", "", "24."},
          Case{"[1, 2, 3, 4]", "a key far longer than seventy-two bytes, which is what Blowfish takes", "16."}})
    {
        run(juce::String("out = dir.getChildFile('e.dat').writeEncryptedObject(") + c.value + ", '" + c.key + "');");
        ASSERT_EQ(eval("out"), "1") << c.value;
        EXPECT_TRUE(bytesOf("e.dat").startsWith(c.byteCount)) << bytesOf("e.dat");
        EXPECT_EQ(eval(juce::String("JSON.stringify(dir.getChildFile('e.dat').loadEncryptedObject('") + c.key + "'))"),
                  eval(juce::String("JSON.stringify(") + c.value + ")"))
            << c.value;
        EXPECT_EQ(eval("typeof dir.getChildFile('e.dat').loadEncryptedObject('wrong')"), "void") << c.value;
    }

    // broken texts, and a byte count the characters cannot hold
    for (const auto* text : {"", "no dot", "99999999999.abc", "-8.abcdefghijk", "8.!!!!!!!!!!!"})
    {
        // Eight bytes take eleven characters at six bits each, so the last two texts have the
        // right length and must fail on the sign and on the characters themselves.
        child("e.dat").replaceWithText(text);
        EXPECT_EQ(eval("typeof dir.getChildFile('e.dat').loadEncryptedObject('secret')"), "void") << text;
    }
}

TEST_F(ScriptFileTest, RenameKeepsTheExtensionAndTheObjectsPath)
{
    // The extension in newName is dropped and the old one kept: a.txt renamed to b.json becomes
    // b.txt, and plain, which has none, becomes x.
    struct Case
    {
        const char* from;
        const char* newName;
        const char* result;
        bool ok;
    };

    for (const auto& c : {Case{"a.txt", "b.json", "b.txt", true}, Case{"plain", "x.json", "x", true},
                          Case{"c.txt", "existing", "existing.txt", true}, Case{"missing.txt", "m", "m.txt", false}})
    {
        if (juce::String(c.from) != "missing.txt")
            child(c.from).replaceWithText(c.from);

        child("existing.txt").replaceWithText("old");
        run(juce::String("var f = dir.getChildFile('") + c.from + "'); out = f.rename('" + c.newName + "');");
        EXPECT_EQ(eval("out"), c.ok ? "1" : "0") << c.from;
        EXPECT_EQ(eval("f.toString(f.Filename)"), c.from) << "the object keeps its path";

        if (c.ok)
        {
            EXPECT_FALSE(child(c.from).exists()) << c.from;
            EXPECT_EQ(bytesOf(c.result), c.from);
        }
        else
            EXPECT_FALSE(child(c.result).exists());
    }
}

TEST_F(ScriptFileTest, XmlFilesRoundTrip)
{
    run("out = dir.getChildFile('x.xml').writeAsXmlFile({name: 'x', n: 3, child: {v: 1.5}}, 'Root');");
    ASSERT_EQ(eval("out"), "1");
    EXPECT_TRUE(bytesOf("x.xml").startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Root")) << bytesOf("x.xml");
    EXPECT_FALSE(bytesOf("x.xml").containsChar('\r'));

    run("var x = dir.getChildFile('x.xml').loadFromXmlFile();");
    EXPECT_EQ(eval("x.name + ':' + x.n + ':' + x.child.v"), "x:3:1.5");
    // XML holds only text, so the number type has to be restored while reading.
    EXPECT_EQ(eval("typeof x.n"), "number");

    for (const auto* text : {"<Root><a></Root>", "not xml", ""})
    {
        child("bad.xml").replaceWithText(text);
        EXPECT_EQ(eval("typeof dir.getChildFile('bad.xml').loadFromXmlFile()"), "void") << text;
    }

    EXPECT_EQ(eval("typeof dir.getChildFile('missing.xml').loadFromXmlFile()"), "void");
    EXPECT_EQ(eval("dir.getChildFile('y.xml').writeAsXmlFile({a: 1}, '1 bad tag')"), "0");
    EXPECT_FALSE(child("y.xml").exists());
}

TEST_F(ScriptFileTest, ProcessesGetTheirArgumentsWithoutAShell)
{
    const auto script = child("args.sh");
    // Writes each argument, followed by a bar, into a file beside the script. The line ending is
    // set to \n because a carriage return after /bin/sh would become part of the interpreter's
    // name.
    ASSERT_TRUE(script.replaceWithText("#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.out\"\n", false, false, "\n"));
    setRoot("script", script);

    EXPECT_EQ(eval("dir.getChildFile('missing').startAsProcess('')"), "0");
    EXPECT_EQ(eval("script.setExecutePermission(true)"), "1");
    // The text splits at spaces, and quotes hold two three together. A shell would have run
    // $(touch injected) and taken the semicolon as a separator; here both arrive as plain
    // characters.
    EXPECT_EQ(eval("script.startAsProcess('one \"two three\" $(touch injected) ;id')"), "1");

    const auto out = child("args.sh.out");
    // The process runs on its own, and its shell creates the output file before printf fills it,
    // so waiting for the file to exist is not enough.
    ASSERT_TRUE(loopUntil([&] { return out.existsAsFile() && out.getSize() > 0; }));
    EXPECT_EQ(out.loadFileAsString(), "one|two three|$(touch|injected)|;id|");
    EXPECT_FALSE(child("injected").exists());
}

TEST_F(ScriptFileTest, PermissionsReferencesAndRedirects)
{
    const auto f = child("r.txt");
    ASSERT_TRUE(f.replaceWithText("x"));
    setRoot("f", f);

    // Tests the write bits of owner, group and others in the file mode. Asking for write access
    // instead would say yes to the root user whatever the bits are.
    const auto writable = [&f]
    {
        struct stat st;
        return ::stat(f.getFullPathName().toRawUTF8(), &st) == 0 && (st.st_mode & 0222) != 0;
    };

    run("f.setReadOnly(true, false);");
    EXPECT_FALSE(writable());
    run("f.setReadOnly(false, false);");
    EXPECT_TRUE(writable());

    EXPECT_EQ(eval("f.getBytesFreeOnVolume() > 0"), "1");

    // outside the project folder a reference is the absolute path
    EXPECT_EQ(eval("f.toReferenceString('AudioFiles')"), f.getFullPathName());
    EXPECT_EQ(eval("f.toReferenceString('AudioFiles/')"), f.getFullPathName());
    EXPECT_EQ(eval("f.toReferenceString('DspNetworks')"), "");
    EXPECT_EQ(eval("f.toReferenceString('audiofiles')"), "");

    // a file, a folder without a link, a link to a missing and to an existing folder
    const auto target = child("target");
    ASSERT_TRUE(target.createDirectory());
    ASSERT_TRUE(child("linked").createDirectory());
    setRoot("linked", child("linked"));
    EXPECT_EQ(eval("f.getRedirectedFolder() == f"), "1");
    EXPECT_EQ(eval("dir.getRedirectedFolder() == dir"), "1");
    child("linked").getChildFile("LinkWindows").replaceWithText(child("nowhere").getFullPathName());
    EXPECT_EQ(eval("linked.getRedirectedFolder() == linked"), "1");
    child("linked").getChildFile("LinkWindows").replaceWithText(target.getFullPathName());
    EXPECT_EQ(eval("linked.getRedirectedFolder().toString(0)"), target.getFullPathName());

    // The handler captures this by reference, so it has to be removed before the variable goes out
    // of scope.
    juce::File revealed;
    Platform::setRevealHandler(
        [&revealed](const juce::File& shown)
        {
            revealed = shown;
            return true;
        });
    EXPECT_EQ(eval("typeof f.show()"), "undefined");
    // The handler may run some time after show returns. With EXPECT instead of ASSERT, a timeout
    // still reaches the reset below.
    EXPECT_TRUE(loopUntil([&] { return revealed == f; }));
    Platform::setRevealHandler(nullptr);
}

} // namespace
} // namespace runa
