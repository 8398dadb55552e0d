/*
 * Reads datagrams from a bound socket on a background thread, decodes them strictly and passes on
 * the result. A bounds-checked reader walks the bytes; bundles recurse through readElement, and
 * one bad element makes the whole datagram undecodable. The thread loop feeds handleDatagram,
 * which reports a failed decode to the manager or dispatches the decoded element to the manager
 * first and the listeners second. The socket must outlive the thread, which sets the order of the
 * destructor.
 */
#include "weavenet/routing/RunaOSCReceiver.h"

#include "core/util/Utf8.h"

#include <cstring>

namespace weavenet
{
namespace routing
{
namespace
{
struct Reader
{
    const std::uint8_t* data;
    size_t size;
    size_t pos = 0;

    // Compares against the bytes left instead of adding n to pos, so a huge n cannot overflow.
    // This relies on pos never passing size, which holds because pos moves only after a successful
    // check.
    bool has(size_t n) const { return n <= size - pos; }

    bool int32(std::int32_t& v)
    {
        if (!has(4))
            return false;

        v = (std::int32_t)juce::ByteOrder::bigEndianInt(data + pos);
        pos += 4;
        return true;
    }

    // a zero-terminated, zero-padded, well-formed UTF-8 string
    bool string(juce::String& s)
    {
        const auto* start = data + pos;
        const auto* end = static_cast<const std::uint8_t*>(std::memchr(start, 0, size - pos));

        if (end == nullptr)
            return false;

        const auto length = (size_t)(end - start);
        // Rounds up to a multiple of four with at least one zero byte: a length of 3 takes 4
        // bytes, a length of 4 takes 8.
        const auto padded = (length + 4) & ~(size_t)3;

        if (!has(padded) || !runa::Utf8::isWellFormed(start, length))
            return false;

        for (auto i = length; i < padded; i++)
            if (start[i] != 0)
                return false;

        s = juce::String(juce::CharPointer_UTF8(reinterpret_cast<const char*>(start)), length);
        pos += padded;
        return true;
    }
};

// Limits the recursion, and with it the stack, that one datagram can demand. The outermost bundle
// has depth 0, so 17 nested bundles pass and an 18th is refused.
constexpr int MaxBundleDepth = 16;

std::optional<juce::OSCBundle::Element> readElement(Reader r, int depth);

std::optional<juce::OSCBundle::Element> readMessage(Reader& r)
{
    juce::String address, tags;

    if (!r.string(address) || !r.string(tags) || !tags.startsWithChar(','))
        return {};

    // JUCE throws when the address is no valid OSC pattern; the catch below turns that into an
    // ordinary decoding failure, so nothing escapes into the receive thread.
    try
    {
        juce::OSCMessage m{juce::OSCAddressPattern(address)};

        // walked by pointer: a text's length and index count its characters each time
        auto tag = tags.getCharPointer();

        for (++tag; !tag.isEmpty(); ++tag)
        {
            std::int32_t v = 0;

            switch (*tag)
            {
            case 'i':
                if (!r.int32(v))
                    return {};
                m.addInt32(v);
                break;
            case 'f':
            {
                if (!r.int32(v))
                    return {};
                float f;
                // int32 has already put the bytes into native order, so only the bit pattern is
                // copied here, with no numeric conversion.
                std::memcpy(&f, &v, 4);
                m.addFloat32(f);
                break;
            }
            case 'r':
                if (!r.int32(v))
                    return {};
                m.addColour(juce::OSCColour::fromInt32((juce::uint32)v));
                break;
            case 's':
            {
                juce::String s;
                if (!r.string(s))
                    return {};
                m.addString(s);
                break;
            }
            case 'b':
            {
                if (!r.int32(v) || v < 0)
                    return {};
                // A blob is padded to a multiple of four but has no terminator: 4 bytes stay 4 and
                // 5 take 8. The sign is tested first, as a negative size would turn into a huge
                // one in the cast.
                const auto padded = ((size_t)v + 3) & ~(size_t)3;
                if (!r.has(padded))
                    return {};
                m.addBlob(juce::MemoryBlock(r.data + r.pos, (size_t)v));
                r.pos += padded;
                break;
            }
            // The size of an unknown argument is not known either, so the arguments after it could
            // not be located.
            default:
                return {};
            }
        }

        return juce::OSCBundle::Element(m);
    }
    catch (const juce::OSCException&)
    {
        return {};
    }
}

std::optional<juce::OSCBundle::Element> readBundle(Reader& r, int depth)
{
    juce::String tag;
    std::int32_t hi = 0, lo = 0;

    if (depth > MaxBundleDepth || !r.string(tag) || tag != "#bundle" || !r.int32(hi) || !r.int32(lo))
        return {};

    // Both halves go through uint32 first; a negative low half would otherwise be sign-extended
    // and overwrite the high half with ones.
    juce::OSCBundle bundle(juce::OSCTimeTag(((juce::uint64)(juce::uint32)hi << 32) | (juce::uint32)lo));

    while (r.pos < r.size)
    {
        std::int32_t elementSize = 0;

        // The lower limit also catches negative sizes before the cast to size_t.
        if (!r.int32(elementSize) || elementSize < 4 || !r.has((size_t)elementSize))
            return {};

        // The element gets a reader of its own that ends with its bytes, so it cannot read into
        // its neighbour.
        auto element = readElement(Reader{r.data + r.pos, (size_t)elementSize}, depth + 1);

        if (!element)
            return {};

        bundle.addElement(*element);
        r.pos += (size_t)elementSize;
    }

    return juce::OSCBundle::Element(bundle);
}

// the element fills the reader exactly
std::optional<juce::OSCBundle::Element> readElement(Reader r, int depth)
{
    if (r.size == 0)
        return {};

    auto e = r.data[0] == '#' ? readBundle(r, depth) : r.data[0] == '/' ? readMessage(r) : std::nullopt;

    // Bytes left over after a complete message or bundle make the element invalid too.
    if (!e || r.pos != r.size)
        return {};

    return e;
}
} // namespace

RunaOSCReceiver::RunaOSCReceiver(const OSCConnectionData& data, GlobalRoutingManager* m)
    : OSCBase(m), juce::Thread("OSC Receive: " + data.domain), domain(data.domain), sourcePort(data.sourcePort)
{
    // bound to the named address only, so datagrams from elsewhere are not
    // taken, and exclusively: JUCE makes its sockets reusable
    socket = std::make_unique<juce::DatagramSocket>(false);
    socket->setEnablePortReuse(false);
    connected = socket->bindToPort(sourcePort, data.sourceURL);

    if (connected)
        startThread();
    else
        socket.reset();
}

RunaOSCReceiver::~RunaOSCReceiver()
{
    if (connected)
    {
        // The flag is set before the shutdown, so that a wait ended by the shutdown finds it set.
        // The socket is freed only after the thread has been stopped.
        signalThreadShouldExit();
        socket->shutdown();
        stopThread(2000);
    }

    socket.reset();
}

bool RunaOSCReceiver::matches(const juce::String& address, int port) const
{
    return address == domain && port == sourcePort;
}

std::optional<juce::OSCBundle::Element> RunaOSCReceiver::decode(const char* data, size_t size)
{
    if (data == nullptr)
        return {};

    return readElement(Reader{reinterpret_cast<const std::uint8_t*>(data), size}, 0);
}

void RunaOSCReceiver::handleDatagram(const char* data, size_t size)
{
    auto e = decode(data, size);

    if (!e)
    {
        if (auto* gm = manager.get())
            gm->handleParsingError(data, (int)size);

        return;
    }

    applyToManager(*e);

    // Listeners get a bundle as a whole, whereas the manager has been given its messages one by
    // one.
    if (e->isMessage())
        listeners.call([&e](Listener& l) { l.oscMessageReceived(e->getMessage()); });
    else
        listeners.call([&e](Listener& l) { l.oscBundleReceived(e->getBundle()); });
}

void RunaOSCReceiver::applyToManager(const juce::OSCBundle::Element& e)
{
    if (e.isMessage())
    {
        if (auto* gm = manager.get())
            gm->handleOSCMessage(e.getMessage());
    }
    else if (e.isBundle())
    {
        for (const auto& element : e.getBundle())
            applyToManager(element);
    }
}

void RunaOSCReceiver::run()
{
    // A UDP length field has 16 bits, so no datagram is larger than this buffer.
    juce::HeapBlock<char> buffer(65536);

    while (!threadShouldExit())
    {
        // The timeout makes the loop look at the exit flag about ten times a second even when
        // nothing arrives. A negative result is a socket error and ends the thread.
        const auto ready = socket->waitUntilReady(true, 100);

        if (ready < 0 || threadShouldExit())
            return;

        if (ready == 0)
            continue;

        const auto numRead = socket->read(buffer.get(), 65536, false);

        if (numRead > 0)
            handleDatagram(buffer.get(), (size_t)numRead);
    }
}

} // namespace routing
} // namespace weavenet
