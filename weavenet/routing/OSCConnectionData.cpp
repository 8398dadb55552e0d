/*
 * Reads a script's settings object into the connection fields and compares two such sets of
 * fields. The constructor passes each member's own default back in as the fallback, so the default
 * values are kept in one place, the struct definition. Settings that hold no object leave each
 * field at its default.
 */
#include "weavenet/routing/OSCConnectionData.h"
#include "core/util/StoredNumber.h"

namespace weavenet
{

OSCConnectionData::OSCConnectionData(const juce::var& settings)
{
    auto* o = settings.getDynamicObject();

    if (o == nullptr)
        return;

    auto get = [o](const char* key, const juce::var& fallback)
    {
        const juce::Identifier id(key);
        return o->hasProperty(id) ? o->getProperty(id) : fallback;
    };

    domain = get("Domain", domain).toString();

    // Both cables and /cables/ end up as /cables. A lone slash and an empty text both end up
    // empty.
    if (!domain.startsWithChar('/'))
        domain = "/" + domain;

    if (domain.endsWithChar('/'))
        domain = domain.dropLastCharacters(1);

    sourceURL = get("SourceURL", sourceURL).toString();
    sourcePort = runa::StoredNumber::toInt(get("SourcePort", sourcePort));
    targetURL = get("TargetURL", targetURL).toString();
    targetPort = runa::StoredNumber::toInt(get("TargetPort", targetPort));
    // This has no key of its own: without a TargetPort the default of -1 stays, and the connection
    // counts as read-only.
    isReadOnly = targetPort == -1;

    if (auto* parameters = get("Parameters", {}).getDynamicObject())
    {
        for (const auto& p : parameters->getProperties())
            inputRanges.add({p.name.toString(), runa::ParameterRange::fromVar(p.value)});
    }
}

bool OSCConnectionData::operator==(const OSCConnectionData& other) const
{
    if (domain != other.domain || sourceURL != other.sourceURL || targetURL != other.targetURL ||
        sourcePort != other.sourcePort || targetPort != other.targetPort || isReadOnly != other.isReadOnly)
        return false;

    const NamedRange empty;
    const auto numEntries = juce::jmax(inputRanges.size(), other.inputRanges.size());

    // Entries are compared by position, so the same parameters in another order make the two
    // unequal.
    for (int i = 0; i < numEntries; i++)
    {
        const auto& a = juce::isPositiveAndBelow(i, inputRanges.size()) ? inputRanges.getReference(i) : empty;
        const auto& b =
            juce::isPositiveAndBelow(i, other.inputRanges.size()) ? other.inputRanges.getReference(i) : empty;

        if (a.id != b.id)
            return false;

        const auto& ra = a.range;
        const auto& rb = b.range;

        if (!(ra.start == rb.start && ra.end == rb.end && ra.skew == rb.skew && ra.interval == rb.interval &&
              ra.inverted == rb.inverted))
            return false;
    }

    return true;
}

} // namespace weavenet
