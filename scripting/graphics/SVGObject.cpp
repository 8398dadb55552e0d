#include "scripting/graphics/SVGObject.h"

#include "core/util/MemoryBlockText.h"
#include "core/util/XmlNestingCheck.h"
#include "scripting/graphics/ScriptShader.h"

#include <map>

namespace runa
{

namespace svg_object_cpp
{

juce::String linkedId(const juce::XmlElement& e)
{
    const auto link = e.getStringAttribute("xlink:href");
    return link.startsWithChar('#') ? link.substring(1) : juce::String();
}

/** JUCE's SVG reader follows "use" links by recursion and searches the whole
    document for each: a link cycle never ends, and long chains or many links
    take too long. True when the links are few and end within a short chain. */
bool hasSafeLinks(const juce::XmlElement& root, int maxUses, int maxChain)
{
    std::map<juce::String, const juce::XmlElement*> ids;
    juce::Array<const juce::XmlElement*> uses;
    juce::Array<const juce::XmlElement*> pending{&root};

    while (!pending.isEmpty())
    {
        const auto* e = pending.removeAndReturn(pending.size() - 1);
        const auto id = e->getStringAttribute("id");

        if (id.isNotEmpty() && ids.find(id) == ids.end())
            ids[id] = e;

        if (e->getTagNameWithoutNamespace() == "use" && (uses.add(e), uses.size() > maxUses))
            return false;

        for (auto* c : e->getChildIterator())
            pending.add(c);
    }

    for (const auto* u : uses)
    {
        const auto* e = u;

        for (int steps = 0; e != nullptr && e->getTagNameWithoutNamespace() == "use"; ++steps)
        {
            if (steps > maxChain)
                return false;

            const auto it = ids.find(linkedId(*e));
            e = it != ids.end() ? it->second : nullptr;
        }
    }

    return true;
}

} // namespace svg_object_cpp

ScriptingObjects::SVGObject::SVGObject(ProcessorWithScriptingContent* p, const juce::var& svgData)
    : ConstScriptingObject(p, 0)
{
    auto text = decodeText(svgData.toString());

    if (text.isEmpty())
        return;

    juce::WeakReference<SVGObject> weakThis(this);
    juce::MessageManager::callAsync(
        [weakThis, text]()
        {
            if (auto* s = weakThis.get())
                if (auto d = createDrawable(text))
                    s->drawable = std::move(d);
        });
}

ScriptingObjects::SVGObject::~SVGObject()
{
    masterReference.clear();
}

juce::String ScriptingObjects::SVGObject::decodeText(const juce::String& data)
{
    juce::MemoryBlock frame;

    if (!MemoryBlockText::decode(data, frame))
        return {};

    juce::String text;
    ScriptShader::expandText(frame, text);
    return text;
}

std::unique_ptr<juce::Drawable> ScriptingObjects::SVGObject::createDrawable(const juce::String& svgText)
{
    if (svgText.isEmpty() || XmlNestingCheck::isUnsafeToParse(svgText, maxNestingDepth))
        return {};

    if (auto xml = juce::XmlDocument::parse(svgText))
        if (svg_object_cpp::hasSafeLinks(*xml, maxLinks, 16))
            return juce::Drawable::createFromSVG(*xml);

    return {};
}

void ScriptingObjects::SVGObject::draw(juce::Graphics& g, juce::Rectangle<float> area, float opacity)
{
    if (drawable == nullptr)
        return;

    if (area != fittedBounds)
    {
        drawable->setTransformToFit(area, juce::RectanglePlacement(juce::RectanglePlacement::centred));
        fittedBounds = area;
    }

    drawable->draw(g, opacity);
}

} // namespace runa
