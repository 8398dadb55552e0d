#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace runa
{

/** One message between a web view and its host program (ui/data/webkit/WebViewHost), framed as a
    little-endian 32-bit length, then the type byte, a 32-bit id and each field as a 32-bit length and its
    bytes. Plain C++: the host program links no toolkit. */
struct WebKitMessage
{
    enum Type : std::uint8_t
    {
        // to the host program
        bindFunction = 1, // name
        addScript,        // id: handle; code
        removeScript,     // id: handle
        evaluate,         // code
        navigate,         // url
        loadRoot,
        resource,        // id: request; MIME type, bytes
        resourceMissing, // id: request
        callResult,      // id: call; JSON text of the result
        callFailed,      // id: call

        // from the host program
        requestResource = 64, // id: request; path beginning with "/", query included
        callFunction          // id: call; name, JSON text of the argument array
    };

    static constexpr std::size_t maxFields = 4;

    Type type = loadRoot;
    std::uint32_t id = 0;
    std::vector<std::string> fields;

    std::string encode() const
    {
        std::string payload;
        payload.push_back(static_cast<char>(type));
        appendNumber(payload, id);

        for (const auto& f : fields)
        {
            appendNumber(payload, static_cast<std::uint32_t>(f.size()));
            payload += f;
        }

        std::string frame;
        appendNumber(frame, static_cast<std::uint32_t>(payload.size()));
        return frame + payload;
    }

    /** Collects bytes as they arrive and hands out whole messages. A frame longer than the limit, one whose
        fields do not fill it exactly or one with too many fields breaks the stream for good. */
    class Reader
    {
    public:
        explicit Reader(std::size_t maxFrameSize) : maxFrame(maxFrameSize) {}

        void append(const char* data, std::size_t size)
        {
            if (!broken)
                buffer.append(data, size);
        }

        /** The next whole message, or nothing until more bytes come (or for good once broken). */
        std::optional<WebKitMessage> next()
        {
            if (broken || buffer.size() - start < 4)
                return std::nullopt;

            const auto length = readNumber(buffer.data() + start);

            if (length < 5 || length > maxFrame)
            {
                broken = true;
                return std::nullopt;
            }

            if (buffer.size() - start - 4 < length)
                return std::nullopt;

            auto m = parse(buffer.data() + start + 4, length);
            start += 4 + static_cast<std::size_t>(length);

            // keep the buffer from growing with what was already read
            if (start == buffer.size())
            {
                buffer.clear();
                start = 0;
            }
            else if (start > 65536 && start * 2 > buffer.size())
            {
                buffer.erase(0, start);
                start = 0;
            }

            if (!m.has_value())
                broken = true;

            return m;
        }

        bool isBroken() const noexcept { return broken; }

    private:
        static std::optional<WebKitMessage> parse(const char* p, std::uint32_t length)
        {
            WebKitMessage m;
            m.type = static_cast<Type>(static_cast<std::uint8_t>(p[0]));
            m.id = readNumber(p + 1);

            for (std::uint32_t pos = 5; pos < length;)
            {
                if (length - pos < 4 || m.fields.size() == maxFields)
                    return std::nullopt;

                const auto size = readNumber(p + pos);
                pos += 4;

                if (size > length - pos)
                    return std::nullopt;

                m.fields.emplace_back(p + pos, size);
                pos += size;
            }

            return m;
        }

        std::size_t maxFrame;
        std::string buffer;
        std::size_t start = 0;
        bool broken = false;
    };

private:
    static void appendNumber(std::string& s, std::uint32_t n)
    {
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
    }

    static std::uint32_t readNumber(const char* p)
    {
        std::uint32_t n = 0;

        for (int i = 0; i < 4; ++i)
            n |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(p[i])) << (8 * i);

        return n;
    }
};

} // namespace runa
