#include "core/util/IdentifierCache.h"

#include "core/util/NamePool.h"

#include <array>
#include <cstring>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace runa
{

namespace identifier_cache_helpers
{

/** One table: keys view the text of their own identifier, which the pool
    keeps in place while the identifier lives. */
struct Table
{
    std::mutex lock;
    std::unordered_map<std::string_view, juce::Identifier> ids;
};

constexpr std::size_t numTables = 16;

std::array<Table, numTables>& tables()
{
    // never destroyed: identifiers may be asked for while statics go
    static auto* t = new std::array<Table, numTables>();
    return *t;
}

} // namespace identifier_cache_helpers

juce::Identifier IdentifierCache::get(const char* text, std::size_t numBytes)
{
    using namespace identifier_cache_helpers;

    if (text == nullptr || numBytes == 0)
        return {};

    const std::string_view key(text, numBytes);
    const auto hash = std::hash<std::string_view>()(key);
    auto& table = tables()[(hash >> 7) % numTables];

    {
        const std::lock_guard<std::mutex> sl(table.lock);

        if (const auto found = table.ids.find(key); found != table.ids.end())
            return found->second;
    }

    // a text with a zero byte in it ends there, as for the pool
    const auto asText = juce::String::fromUTF8(text, static_cast<int>(numBytes));

    if (asText.isEmpty())
        return {};

    const auto id = NamePool::get(asText);

    const std::lock_guard<std::mutex> sl(table.lock);

    if (table.ids.size() < maxTextsPerTable)
    {
        const auto* chars = id.getCharPointer().getAddress();
        table.ids.emplace(std::string_view(chars, std::strlen(chars)), id);
    }

    return id;
}

juce::Identifier IdentifierCache::get(const juce::String& text)
{
    return get(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::Identifier IdentifierCache::get(const char* text)
{
    return text != nullptr ? get(text, std::strlen(text)) : juce::Identifier();
}

} // namespace runa
