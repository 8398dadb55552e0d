// The messages a web view's host program sends: frames read in pieces, the
// requests taken from them, and a bound function's arguments read from the
// page's JSON text.

#include "tests/fuzz/FuzzCheck.h"
#include "ui/data/WebViewData.h"
#include "ui/data/webkit/WebKitWebView.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using runa::WebKitMessage;

    // the first byte splits the input into the reads the stream arrives in
    const std::size_t step = size > 0 ? 1 + data[0] % 64 : 1;
    WebKitMessage::Reader reader(runa::WebKitWebView::maxRequestSize);
    runa::WebViewData::CallbackItem item{"f", [](const juce::var& args) { return args; }};

    for (std::size_t pos = size > 0 ? 1 : 0; pos < size; pos += step)
    {
        reader.append(reinterpret_cast<const char*>(data + pos), std::min(step, size - pos));

        while (auto m = reader.next())
        {
            FUZZ_CHECK(m->fields.size() <= WebKitMessage::maxFields);

            if (auto r = runa::WebKitWebView::readRequest(*m))
            {
                FUZZ_CHECK(r->isCall || r->text.startsWithChar('/'));

                if (r->isCall)
                {
                    // what the function gets back is an array, or it is never called
                    if (auto result = item.invoke(r->arguments))
                        FUZZ_CHECK(result->isArray());
                }
            }

            // a message encoded again reads back the same
            WebKitMessage::Reader again(runa::WebKitWebView::maxRequestSize);
            const auto frame = m->encode();
            again.append(frame.data(), frame.size());
            const auto back = again.next();
            FUZZ_CHECK(back.has_value() && back->fields == m->fields && back->id == m->id);
        }
    }

    return 0;
}
