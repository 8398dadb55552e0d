#include "scripting/api/ScriptFile.h"

#include "core/platform/Platform.h"
#include "core/util/Utf8.h"
#include "core/valuetree/VarTreeConversion.h"
#include "resources/files/FileHandlerBase.h"
#include "resources/files/PoolReference.h"
#include "resources/support/XmlFileReader.h"
#include "scripting/interpreter/JsonReader.h"
#include "scripting/interpreter/VarGraph.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace runa
{

namespace script_file_cpp
{
using SF = ScriptingObjects::ScriptFile;

SF& self(ApiClass* o)
{
    return *static_cast<SF*>(o);
}

const juce::File& fileOf(ApiClass* o)
{
    return self(o).getFile();
}

const SF* asFile(const juce::var& v)
{
    return dynamic_cast<const SF*>(v.getObject());
}

/** The containers from the root down to the value being looked at. */
using ContainerPath = std::vector<const void*>;

const void* containerOf(const juce::var& v)
{
    if (auto* a = v.getArray())
        return a;

    return v.getObject();
}

bool isOnPath(const ContainerPath& path, const void* c)
{
    return std::find(path.begin(), path.end(), c) != path.end();
}

/** True when the value holds, at any depth, an object without a JSON form,
    a container that holds itself, or nests deeper than the limit. */
bool needsCleaning(const juce::var& v, ContainerPath& path)
{
    if (static_cast<int>(path.size()) > SF::MaximumJsonDepth)
        return true;

    const auto* c = containerOf(v);

    if (c == nullptr)
        return false;

    if (isOnPath(path, c))
        return true;

    bool result = false;
    path.push_back(c);

    if (auto* a = v.getArray())
    {
        for (const auto& e : *a)
            if ((result = needsCleaning(e, path)))
                break;
    }
    else if (auto* o = v.getDynamicObject())
    {
        for (const auto& p : o->getProperties())
            if ((result = needsCleaning(p.value, path)))
                break;
    }
    else
    {
        result = true;
    }

    path.pop_back();
    return result;
}

/** A copy in which such objects (a container inside itself, and what nests
    too deep) are void, which JSON writes as null. */
juce::var cleaned(const juce::var& v, ContainerPath& path)
{
    if (static_cast<int>(path.size()) > SF::MaximumJsonDepth)
        return {};

    const auto* c = containerOf(v);

    if (c == nullptr)
        return v;

    if (isOnPath(path, c))
        return {};

    juce::var result;

    if (auto* a = v.getArray())
    {
        juce::Array<juce::var> copy;
        path.push_back(c);

        for (const auto& e : *a)
            copy.add(cleaned(e, path));

        path.pop_back();
        result = copy;
    }
    else if (auto* o = v.getDynamicObject())
    {
        // buffers and other objects with their own JSON form stay as they are
        if (!VarGraph::isPlainObject(*o))
            return v;

        auto* copy = new juce::DynamicObject();
        result = juce::var(copy);
        path.push_back(c);

        for (const auto& p : o->getProperties())
            copy->setProperty(p.name, cleaned(p.value, path));

        path.pop_back();
    }

    return result;
}

/** Moves source over target in one step (the target is replaced only by a
    complete file). */
bool renameOver(const juce::File& source, const juce::File& target)
{
    return std::rename(source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}

/** A free hidden sibling of the target for a file on its way there. */
juce::File stagingFileFor(const juce::File& target)
{
    return juce::TemporaryFile(target, juce::TemporaryFile::useHiddenFile).getFile();
}

/** The target of a move or copy in target; 0 (refused) for a value that is
    no file, 1 (done) for the source's own path, -1 to go on. */
int checkTransfer(const juce::File& source, const juce::var& targetValue, juce::File& target)
{
    auto* t = asFile(targetValue);

    if (t == nullptr)
        return 0;

    target = t->getFile();
    return target == source ? 1 : -1;
}

struct Wrapper
{
    static juce::var getParentDirectory(ApiClass* o)
    {
        return juce::var(new SF(self(o).getScriptProcessor(), fileOf(o).getParentDirectory()));
    }

    static juce::var getChildFile(ApiClass* o, juce::var name)
    {
        return juce::var(new SF(self(o).getScriptProcessor(), Platform::getChildFile(fileOf(o), name.toString())));
    }

    static juce::var createDirectory(ApiClass* o, juce::var name)
    {
        const auto child = Platform::getChildFile(fileOf(o), name.toString());

        if (!child.isDirectory())
            child.createDirectory();

        return juce::var(new SF(self(o).getScriptProcessor(), child));
    }

    static juce::var getSize(ApiClass* o) { return static_cast<juce::int64>(fileOf(o).getSize()); }
    static juce::var getHash(ApiClass* o) { return self(o).getHash(); }
    static juce::var toString(ApiClass* o, juce::var format) { return self(o).toString(VarKind::toInt(format)); }
    static juce::var isFile(ApiClass* o) { return fileOf(o).existsAsFile(); }
    static juce::var isDirectory(ApiClass* o) { return fileOf(o).isDirectory(); }

    static juce::var deleteFileOrDirectory(ApiClass* o)
    {
        const auto& f = fileOf(o);

        if (!f.exists())
            return false;

        return f.isDirectory() ? f.deleteRecursively(false) : f.deleteFile();
    }

    static juce::var hasWriteAccess(ApiClass* o)
    {
        const auto& f = fileOf(o);
        return !(f.existsAsFile() && !f.hasWriteAccess());
    }

    static juce::var writeObject(ApiClass* o, juce::var v) { return self(o).writeObject(v); }
    static juce::var writeString(ApiClass* o, juce::var text) { return self(o).writeString(text.toString()); }
    static juce::var loadAsString(ApiClass* o) { return self(o).loadAsString(); }
    static juce::var loadAsObject(ApiClass* o) { return self(o).loadAsObject(); }
    static juce::var loadFromXmlFile(ApiClass* o) { return self(o).loadFromXmlFile(); }
    static juce::var move(ApiClass* o, juce::var target) { return self(o).move(target); }
    static juce::var copy(ApiClass* o, juce::var target) { return self(o).copy(target); }

    static juce::var isChildOf(ApiClass* o, juce::var other, juce::var checkSubfolders)
    {
        auto* f = asFile(other);

        if (f == nullptr)
            return false;

        if (static_cast<bool>(checkSubfolders))
            return fileOf(o).isAChildOf(f->getFile());

        return fileOf(o).getParentDirectory() == f->getFile();
    }

    static juce::var isSameFileAs(ApiClass* o, juce::var other)
    {
        auto* f = asFile(other);
        return f != nullptr && f->getFile() == fileOf(o);
    }

    static juce::var getNonExistentSibling(ApiClass* o)
    {
        const auto& f = fileOf(o);
        return juce::var(new SF(self(o).getScriptProcessor(), f.exists() ? f.getNonexistentSibling(false) : f));
    }

    static juce::var getRelativePathFrom(ApiClass* o, juce::var other) { return self(o).getRelativePathFrom(other); }

    static juce::var getBytesFreeOnVolume(ApiClass* o) { return fileOf(o).getBytesFreeOnVolume(); }

    static juce::var setExecutePermission(ApiClass* o, juce::var executable)
    {
        return fileOf(o).setExecutePermission(static_cast<bool>(executable));
    }

    static juce::var startAsProcess(ApiClass* o, juce::var parameters)
    {
        return self(o).startAsProcess(parameters.toString());
    }

    static juce::var writeEncryptedObject(ApiClass* o, juce::var value, juce::var key)
    {
        return self(o).writeEncryptedObject(value, key.toString());
    }

    static juce::var loadEncryptedObject(ApiClass* o, juce::var key)
    {
        return self(o).loadEncryptedObject(key.toString());
    }
    static juce::var rename(ApiClass* o, juce::var newName) { return self(o).rename(newName.toString()); }

    static juce::var show(ApiClass* o)
    {
        const auto f = fileOf(o);
        juce::MessageManager::callAsync([f] { Platform::revealToUser(f); });
        return juce::var::undefined();
    }

    static juce::var setReadOnly(ApiClass* o, juce::var readOnly, juce::var recursive)
    {
        fileOf(o).setReadOnly(static_cast<bool>(readOnly), static_cast<bool>(recursive));
        return juce::var::undefined();
    }

    static juce::var toReferenceString(ApiClass* o, juce::var folderType)
    {
        return self(o).toReferenceString(folderType.toString());
    }

    static juce::var writeAsXmlFile(ApiClass* o, juce::var value, juce::var tagName)
    {
        return self(o).writeAsXmlFile(value, tagName.toString());
    }

    static juce::var getRedirectedFolder(ApiClass* o)
    {
        const auto& f = fileOf(o);

        if (!f.isDirectory())
            return juce::var(&self(o));

        const auto target = FileHandlerBase::getFolderOrRedirect(f);

        if (target == f)
            return juce::var(&self(o));

        return juce::var(new SF(self(o).getScriptProcessor(), target));
    }
};

// Blowfish takes at most 72 key bytes; an empty key is one zero byte, the
// same schedule as a key of zeros
juce::BlowFish makeCipher(const juce::String& key)
{
    const int numKeyBytes = static_cast<int>(key.getNumBytesAsUTF8());

    if (numKeyBytes == 0)
    {
        static const char zero = 0;
        return juce::BlowFish(&zero, 1);
    }

    return juce::BlowFish(key.toRawUTF8(), juce::jmin(numKeyBytes, 72));
}

// each 8-byte block as two little-endian words, first half first
template <typename F>
void forEachBlock(juce::MemoryBlock& data, F&& apply)
{
    auto* bytes = static_cast<char*>(data.getData());

    for (size_t i = 0; i + 8 <= data.getSize(); i += 8)
    {
        auto first = juce::ByteOrder::littleEndianInt(bytes + i);
        auto second = juce::ByteOrder::littleEndianInt(bytes + i + 4);
        apply(first, second);
        first = juce::ByteOrder::swapIfBigEndian(first);
        second = juce::ByteOrder::swapIfBigEndian(second);
        std::memcpy(bytes + i, &first, 4);
        std::memcpy(bytes + i + 4, &second, 4);
    }
}
} // namespace script_file_cpp

ScriptingObjects::ScriptFile::ScriptFile(ProcessorWithScriptingContent* p, const juce::File& f)
    : ConstScriptingObject(p, 4), file(f)
{
    addConstant("FullPath", FullPath);
    addConstant("NoExtension", NoExtension);
    addConstant("Extension", Extension);
    addConstant("Filename", Filename);

    using W = script_file_cpp::Wrapper;

    addFunction(RUNA_API_NAME("getParentDirectory"), W::getParentDirectory);
    addFunction(RUNA_API_NAME("getChildFile"), W::getChildFile);
    addFunction(RUNA_API_NAME("createDirectory"), W::createDirectory);
    addFunction(RUNA_API_NAME("getSize"), W::getSize);
    addFunction(RUNA_API_NAME("getHash"), W::getHash);
    addFunction(RUNA_API_NAME("toString"), W::toString);
    addFunction(RUNA_API_NAME("isFile"), W::isFile);
    addFunction(RUNA_API_NAME("isDirectory"), W::isDirectory);
    addFunction(RUNA_API_NAME("deleteFileOrDirectory"), W::deleteFileOrDirectory);
    addFunction(RUNA_API_NAME("hasWriteAccess"), W::hasWriteAccess);
    addFunction(RUNA_API_NAME("writeObject"), W::writeObject);
    addFunction(RUNA_API_NAME("writeString"), W::writeString);
    addFunction(RUNA_API_NAME("loadAsString"), W::loadAsString);
    addFunction(RUNA_API_NAME("loadAsObject"), W::loadAsObject);
    addFunction(RUNA_API_NAME("loadFromXmlFile"), W::loadFromXmlFile);
    addFunction(RUNA_API_NAME("move"), W::move);
    addFunction(RUNA_API_NAME("copy"), W::copy);
    addFunction(RUNA_API_NAME("isChildOf"), W::isChildOf);
    addFunction(RUNA_API_NAME("isSameFileAs"), W::isSameFileAs);
    addFunction(RUNA_API_NAME("getNonExistentSibling"), W::getNonExistentSibling);
    addFunction(RUNA_API_NAME("getRelativePathFrom"), W::getRelativePathFrom);
    addFunction(RUNA_API_NAME("getBytesFreeOnVolume"), W::getBytesFreeOnVolume);
    addFunction(RUNA_API_NAME("setExecutePermission"), W::setExecutePermission);
    addFunction(RUNA_API_NAME("startAsProcess"), W::startAsProcess);
    addFunction(RUNA_API_NAME("writeEncryptedObject"), W::writeEncryptedObject);
    addFunction(RUNA_API_NAME("loadEncryptedObject"), W::loadEncryptedObject);
    addFunction(RUNA_API_NAME("rename"), W::rename);
    addFunction(RUNA_API_NAME("show"), W::show);
    addFunction(RUNA_API_NAME("setReadOnly"), W::setReadOnly);
    addFunction(RUNA_API_NAME("toReferenceString"), W::toReferenceString);
    addFunction(RUNA_API_NAME("writeAsXmlFile"), W::writeAsXmlFile);
    addFunction(RUNA_API_NAME("getRedirectedFolder"), W::getRedirectedFolder);

    addMediaMethods();
}

ScriptingObjects::ScriptFile::~ScriptFile()
{
    masterReference.clear();
}

juce::String ScriptingObjects::ScriptFile::pathFromVar(const juce::var& v)
{
    if (v.isString())
        return v.toString();

    if (auto* f = script_file_cpp::asFile(v))
        return f->getFile().getFullPathName();

    return {};
}

juce::String ScriptingObjects::ScriptFile::toString(int format) const
{
    switch (format)
    {
    case FullPath:
        return file.getFullPathName();
    case NoExtension:
        return file.getFileNameWithoutExtension();
    case Extension:
        return file.getFileExtension();
    case Filename:
        return file.getFileName();
    default:
        return {};
    }
}

bool ScriptingObjects::ScriptFile::replaceWithText(const juce::File& target, const juce::String& text)
{
    if (target == juce::File())
        return false;

    const auto lfOnly = text.containsChar('\r') ? text.removeCharacters("\r") : text;
    juce::TemporaryFile temp(target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out(temp.getFile(), 16384);

        if (out.failedToOpen())
            return false;

        if (!out.write(lfOnly.toRawUTF8(), lfOnly.getNumBytesAsUTF8()))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}

bool ScriptingObjects::ScriptFile::writeObject(const juce::var& value) const
{
    script_file_cpp::ContainerPath path;
    const auto& toWrite = script_file_cpp::needsCleaning(value, path) ? script_file_cpp::cleaned(value, path) : value;

    juce::String text;

    if (!VarGraph::toJSON(toWrite, false, static_cast<size_t>(1) << 30, text))
        return false;

    return replaceWithText(file, text);
}

bool ScriptingObjects::ScriptFile::writeString(const juce::String& text) const
{
    return replaceWithText(file, text);
}

juce::String ScriptingObjects::ScriptFile::loadAsString() const
{
    if (!file.existsAsFile())
        return {};

    juce::MemoryBlock mb;

    if (!file.loadFileAsData(mb))
        return {};

    juce::String text;

    if (!Utf8::toText(mb.getData(), mb.getSize(), text))
        return {};

    return text;
}

juce::var ScriptingObjects::ScriptFile::loadAsObject() const
{
    const auto text = loadAsString();

    if (text.trim().isEmpty() || JsonReader::nestsDeeperThan(text, MaximumJsonDepth))
        return {};

    juce::var result;

    if (JsonReader::parse(text, result, JsonReader::Nesting::boundedByStack, JsonReader::Names::unbounded).failed())
        return {};

    return result;
}

juce::var ScriptingObjects::ScriptFile::loadFromXmlFile() const
{
    const auto text = loadAsString();

    if (text.isEmpty())
        return {};

    juce::String error;
    const auto xml = XmlFileReader::parse(text, error);

    if (xml == nullptr)
        return {};

    return varFromValueTree(juce::ValueTree::fromXml(*xml));
}

bool ScriptingObjects::ScriptFile::move(const juce::var& targetValue) const
{
    juce::File target;

    if (const auto early = script_file_cpp::checkTransfer(file, targetValue, target); early >= 0)
        return early == 1;

    if (!file.exists())
        return false;

    if (!target.exists())
        return file.moveFileTo(target);

    // the file travels to a staging sibling first, so a failed move leaves
    // both the source and the old target whole
    const auto staging = script_file_cpp::stagingFileFor(target);

    if (!file.moveFileTo(staging))
        return false;

    if (script_file_cpp::renameOver(staging, target))
        return true;

    staging.moveFileTo(file);
    return false;
}

bool ScriptingObjects::ScriptFile::copy(const juce::var& targetValue) const
{
    juce::File target;

    if (const auto early = script_file_cpp::checkTransfer(file, targetValue, target); early >= 0)
        return early == 1;

    if (!file.existsAsFile())
        return false;

    const auto staging = script_file_cpp::stagingFileFor(target);

    if (file.copyFileTo(staging) && script_file_cpp::renameOver(staging, target))
        return true;

    staging.deleteFile();
    return false;
}

juce::String ScriptingObjects::ScriptFile::getHash() const
{
    juce::FileInputStream in(file);

    if (!in.openedOk() || file.isDirectory())
        return juce::String::repeatedString("0", 64);

    return juce::SHA256(in).toHexString();
}

juce::String ScriptingObjects::ScriptFile::getRelativePathFrom(const juce::var& other) const
{
    auto* f = script_file_cpp::asFile(other);

    if (f == nullptr)
        return {};

    return file.getRelativePathFrom(f->getFile()).replaceCharacter('\\', '/');
}

bool ScriptingObjects::ScriptFile::rename(const juce::String& newName) const
{
    if (!file.exists() || newName.isEmpty())
        return false;

    const auto target = file.getSiblingFile(newName).withFileExtension(file.getFileExtension());

    if (target == file)
        return true;

    return script_file_cpp::renameOver(file, target);
}

bool ScriptingObjects::ScriptFile::writeEncryptedObject(const juce::var& value, const juce::String& key) const
{
    script_file_cpp::ContainerPath path;
    const auto& toWrite = script_file_cpp::needsCleaning(value, path) ? script_file_cpp::cleaned(value, path) : value;
    juce::String json;

    if (!VarGraph::toJSON(toWrite, true, static_cast<size_t>(1) << 30, json))
        return false;

    juce::MemoryBlock data(json.toRawUTF8(), json.getNumBytesAsUTF8() + 1);
    const auto padding = static_cast<char>(8 - data.getSize() % 8);

    for (int i = 0; i < padding; ++i)
        data.append(&padding, 1);

    const auto cipher = script_file_cpp::makeCipher(key);
    script_file_cpp::forEachBlock(data, [&cipher](juce::uint32& a, juce::uint32& b) { cipher.encrypt(a, b); });
    return replaceWithText(file, data.toBase64Encoding());
}

juce::var ScriptingObjects::ScriptFile::loadEncryptedObject(const juce::String& key) const
{
    const auto text = loadAsString();
    const int dot = text.indexOfChar('.');

    if (dot <= 0)
        return {};

    // a byte count the characters cannot fill is refused before allocating
    const auto numBytes = VarKind::leadingInt64(text.substring(0, dot));

    if (numBytes <= 0 || numBytes > (static_cast<juce::int64>(text.length() - dot - 1) * 6 + 7) / 8)
        return {};

    juce::MemoryBlock data;

    if (!data.fromBase64Encoding(text))
        return {};

    if (data.getSize() % 8 == 0)
    {
        const auto cipher = script_file_cpp::makeCipher(key);
        script_file_cpp::forEachBlock(data, [&cipher](juce::uint32& a, juce::uint32& b) { cipher.decrypt(a, b); });
    }

    auto size = data.getSize();
    const auto last = static_cast<size_t>(static_cast<unsigned char>(data[size - 1]));

    if (last >= 1 && last <= 8 && last <= size)
        size -= last;

    const auto* bytes = static_cast<const char*>(data.getData());
    const auto* end = static_cast<const char*>(std::memchr(bytes, 0, size));
    const auto length = end != nullptr ? static_cast<size_t>(end - bytes) : size;
    juce::String json;

    if (!Utf8::toText(bytes, length, json) || JsonReader::nestsDeeperThan(json, MaximumJsonDepth))
        return {};

    juce::var result;

    if (JsonReader::parse(json, result, JsonReader::Nesting::boundedByStack, JsonReader::Names::unbounded).failed())
        return {};

    return result;
}

bool ScriptingObjects::ScriptFile::writeAsXmlFile(const juce::var& value, const juce::String& tagName) const
{
    if (!juce::XmlElement::isValidXmlName(tagName))
        return false;

    const auto tree = valueTreeFromVar(value, juce::Identifier(tagName));
    const auto xml = tree.createXml();

    if (xml == nullptr)
        return false;

    return replaceWithText(file, xml->toString());
}

bool ScriptingObjects::ScriptFile::startAsProcess(const juce::String& parameters) const
{
    // the parameters become separate arguments; quotes group words
    juce::StringArray arguments;

    for (const auto& token : juce::StringArray::fromTokens(parameters, true))
        arguments.add(token.unquoted());

    return Platform::startProgramOrOpen(file, arguments);
}

juce::String ScriptingObjects::ScriptFile::toReferenceString(const juce::String& folderType) const
{
    const auto name = folderType.endsWithChar('/') ? folderType : folderType + "/";

    for (int i = 0; i < FileHandlerBase::numSubDirectories; ++i)
    {
        const auto type = static_cast<FileHandlerBase::SubDirectory>(i);

        if (FileHandlerBase::getSubDirectoryName(type) != name)
            continue;

        auto* sp = getScriptProcessor();
        const PoolReference ref(sp != nullptr ? sp->getMainController() : nullptr, file.getFullPathName(), type);
        return ref.getReferenceString();
    }

    return {};
}

} // namespace runa
