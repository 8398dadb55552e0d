/*
 * Gives scripts a markdown text object whose text, style, bounds and images all live in one draw
 * action. The static functions at the top are registered in the constructor and forward script
 * calls to the methods, which convert the values and pass them to the action. Images take two
 * steps: setImageProvider turns script data into a list of entries, and getImage later searches
 * that list by link and renders or resizes the match.
 */
#include "scripting/graphics/MarkdownObject.h"

#include "frontend/MainController.h"
#include "markdown/MarkdownLink.h"
#include "resources/expansions/ExpansionHandler.h"
#include "scripting/graphics/ScriptConversions.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

namespace runa
{

namespace markdown_object_cpp
{

using MO = ScriptingObjects::MarkdownObject;

MO& self(ApiClass* o)
{
    // The cast is unchecked and relies on these functions being registered by the MarkdownObject
    // constructor, so o is that type.
    return *static_cast<MO*>(o);
}

// clang-format off
juce::var setText(ApiClass* o, juce::var t) { self(o).setText(t); return {}; }
juce::var setTextBounds(ApiClass* o, juce::var a) { return self(o).setTextBounds(a); }
juce::var setImageProvider(ApiClass* o, juce::var d) { self(o).setImageProvider(d); return {}; }
juce::var getStyleData(ApiClass* o) { return self(o).getStyleData(); }
juce::var setStyleData(ApiClass* o, juce::var d) { self(o).setStyleData(d); return {}; }
// clang-format on

} // namespace markdown_object_cpp

ScriptingObjects::MarkdownObject::ScriptedImageProvider::ScriptedImageProvider(MarkdownParser* p, std::vector<Entry> e)
    : ImageProvider(p), entries(std::move(e))
{
}

juce::Image ScriptingObjects::MarkdownObject::ScriptedImageProvider::getImage(const MarkdownLink& link, float width)
{
    // Entries are tried in list order. A match that yields no valid image does not end the search,
    // so a later entry with the same URL can still serve the link.
    for (const auto& e : entries)
    {
        // an entry without "URL" has an empty link, which names no image
        if (e.url.isEmpty() || MarkdownLink(link.getRoot(), e.url).getUrl() != link.getUrl())
            continue;

        // the link's size text ("50%", "200px") narrows the width
        auto entryWidth = std::isfinite(width) ? width : 0.0f;
        MarkdownParser::getImageWidthFromLink(link, entryWidth);

        juce::Image img;

        // The clamp comes before the rounding so that a huge width cannot overflow the int. A path
        // with a width that rounds to 0 or exceeds the maximum leaves img null.
        if (!e.isPath)
            img = e.image;
        else if (const int w = juce::roundToInt(juce::jlimit(0.0f, 1.0e6f, entryWidth));
                 w > 0 && w <= maxPathImageWidth && !e.path.isEmpty())
        {
            // The canvas is a transparent square and the path keeps its proportions: at w = 200, a
            // path twice as wide as high covers 200 by 100, centred.
            img = juce::Image(juce::Image::ARGB, w, w, true);
            juce::Graphics g(img);
            g.setColour(e.colour);
            g.fillPath(e.path, e.path.getTransformToScaleToFit(0.0f, 0.0f, (float)w, (float)w, true));
        }

        if (img.isValid())
            if (auto resized = MarkdownParser::resizeImageToWidth(img, entryWidth); resized.isValid())
                return resized;
    }

    return {};
}

MarkdownParser::ImageProvider*
ScriptingObjects::MarkdownObject::ScriptedImageProvider::clone(MarkdownParser* newParent) const
{
    // The caller receives a raw pointer to a new object. The entries are copied, but their images
    // still share pixel data.
    return new ScriptedImageProvider(newParent, entries);
}

ScriptingObjects::MarkdownObject::MarkdownObject(ProcessorWithScriptingContent* p)
    : ConstScriptingObject(p, 0), action(new DrawActions::MarkdownAction())
{
    namespace W = markdown_object_cpp;

    addFunction(RUNA_API_NAME("setText"), W::setText);
    addFunction(RUNA_API_NAME("setTextBounds"), W::setTextBounds);
    addFunction(RUNA_API_NAME("setImageProvider"), W::setImageProvider);
    addFunction(RUNA_API_NAME("getStyleData"), W::getStyleData);
    addFunction(RUNA_API_NAME("setStyleData"), W::setStyleData);
}

ScriptingObjects::MarkdownObject::~MarkdownObject() = default;

void ScriptingObjects::MarkdownObject::setText(const juce::var& markdownText)
{
    action->setText(markdownText.toString());
}

juce::var ScriptingObjects::MarkdownObject::getStyleData() const
{
    return action->getStyleData().toJSON(false);
}

void ScriptingObjects::MarkdownObject::setStyleData(const juce::var& styleData)
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;

    // Starts from a default style, so nothing is merged from the one set before.
    MarkdownStyle s;
    // s is captured by reference, so a font gets the size s holds when fromJSON asks for it.
    s.fromJSON(styleData, [mc, &s](const juce::String& name)
               { return mc != nullptr ? mc->getFontFromString(name, s.fontSize) : juce::Font(name, s.fontSize, 0); });
    action->setStyleData(s);
}

float ScriptingObjects::MarkdownObject::setTextBounds(const juce::var& area)
{
    juce::Result r = juce::Result::ok();
    auto a = ScriptConversions::rectangleFromVar(area, &r);

    // A failed conversion replaces the earlier bounds with an empty area, and the height is then
    // requested for width 0.
    if (r.failed())
        a = {};

    action->setArea(a);
    // Only the width counts here: an area 300 wide and 50 high returns the height for width 300.
    return action->getHeightForWidth(a.getWidth());
}

void ScriptingObjects::MarkdownObject::setImageProvider(const juce::var& data)
{
    std::vector<ScriptedImageProvider::Entry> entries;
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;

    // Anything but an array leaves the list empty, and the provider set below then has no images.
    if (auto* list = data.getArray())
    {
        for (const auto& item : *list)
        {
            auto* obj = item.getDynamicObject();

            if (obj == nullptr)
                continue;

            ScriptedImageProvider::Entry e;
            e.url = obj->getProperty("URL").toString();
            // The match is case-sensitive; any other or missing type is handled as an image
            // reference.
            e.isPath = obj->getProperty("Type").toString() == "Path";

            if (e.isPath)
            {
                ScriptConversions::pathFromVar(e.path, obj->getProperty("Data"));

                if (obj->hasProperty("Colour"))
                    e.colour = juce::Colour(ScriptConversions::colourFromVar(obj->getProperty("Colour")));
            }
            else if (mc != nullptr)
            {
                const PoolReference ref(mc, obj->getProperty("Reference").toString(), FileHandlerBase::Images);
                auto pooled = mc->getExpansionHandler().loadImageReference(ref);

                // The image is loaded now, not on lookup, and the copy keeps the pixel data alive
                // after pooled is gone.
                if (auto* img = pooled.getData())
                    e.image = *img;
            }

            entries.push_back(std::move(e));
        }
    }

    // No parser is known at this point; clone() makes the copy that is bound to one.
    action->setImageProvider(std::make_unique<ScriptedImageProvider>(nullptr, std::move(entries)));
}

} // namespace runa
