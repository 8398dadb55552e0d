#include "core/util/RegexSearch.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

namespace runa
{
namespace
{

// Enough for any sensible search; a pathological one hits a limit instead of
// exhausting the process.
constexpr uint32_t regexMatchLimit = 10000000;
constexpr uint32_t regexHeapLimitKiB = 64 * 1024;

struct RegexCodeDeleter
{
    void operator()(pcre2_code* c) const noexcept { pcre2_code_free(c); }
};

struct RegexMatchDataDeleter
{
    void operator()(pcre2_match_data* d) const noexcept { pcre2_match_data_free(d); }
};

struct RegexContextDeleter
{
    void operator()(pcre2_match_context* c) const noexcept { pcre2_match_context_free(c); }
};

enum class RegexStep
{
    matched,
    noMatch,
    failed
};

/** One compiled pattern over one subject at a time, matched from byte
    offsets. */
class RegexMatcher
{
public:
    RegexMatcher(const juce::String& pattern, const juce::String& text) : subject(text.toStdString())
    {
        const auto p = pattern.toStdString();
        int error = 0;
        PCRE2_SIZE errorOffset = 0;

        // ECMAScript's rules where PCRE2 differs: "$" only at the very end,
        // \u escapes, unset back references match empty, "[]" matches nothing
        const uint32_t options = PCRE2_UTF | PCRE2_DOLLAR_ENDONLY | PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF |
                                 PCRE2_ALLOW_EMPTY_CLASS | PCRE2_NEVER_BACKSLASH_C;

        code.reset(
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.data()), p.size(), options, &error, &errorOffset, nullptr));

        if (code == nullptr)
            return;

        data.reset(pcre2_match_data_create_from_pattern(code.get(), nullptr));
        context.reset(pcre2_match_context_create(nullptr));

        if (data == nullptr || context == nullptr)
        {
            code.reset();
            return;
        }

        pcre2_set_match_limit(context.get(), regexMatchLimit);
        pcre2_set_depth_limit(context.get(), regexMatchLimit);
        pcre2_set_heap_limit(context.get(), regexHeapLimitKiB);
    }

    bool isValid() const noexcept { return code != nullptr; }

    /** Matches the same pattern against another text from now on. */
    void setSubject(const juce::String& text)
    {
        subject = text.toStdString();
        subjectChecked = false;
    }

    size_t getSubjectSize() const noexcept { return subject.size(); }

    RegexStep match(size_t byteOffset, uint32_t options = 0)
    {
        // the subject's encoding is checked once, by the first call that gets past it
        const int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), byteOffset,
                                   options | (subjectChecked ? PCRE2_NO_UTF_CHECK : 0u), data.get(), context.get());
        subjectChecked = subjectChecked || rc > 0 || rc == PCRE2_ERROR_NOMATCH;

        if (rc == PCRE2_ERROR_NOMATCH)
            return RegexStep::noMatch;

        return rc > 0 ? RegexStep::matched : RegexStep::failed;
    }

    size_t getStart(int group) const noexcept { return pcre2_get_ovector_pointer(data.get())[2 * group]; }
    size_t getEnd(int group) const noexcept { return pcre2_get_ovector_pointer(data.get())[2 * group + 1]; }

    juce::String getGroup(int group) const
    {
        const auto start = getStart(group);

        if (start == PCRE2_UNSET)
            return {};

        return juce::String::fromUTF8(subject.data() + start, static_cast<int>(getEnd(group) - start));
    }

    juce::StringArray getGroups() const
    {
        juce::StringArray groups;
        const int n = static_cast<int>(pcre2_get_ovector_count(data.get()));

        // the ovector holds the pattern's groups and no more
        uint32_t captures = 0;
        pcre2_pattern_info(code.get(), PCRE2_INFO_CAPTURECOUNT, &captures);

        for (int i = 0; i <= static_cast<int>(captures) && i < n; ++i)
            groups.add(getGroup(i));

        return groups;
    }

    /** The offset of the character after the one at byteOffset. */
    size_t nextCharacter(size_t byteOffset) const noexcept
    {
        ++byteOffset;

        while (byteOffset < subject.size() && (static_cast<unsigned char>(subject[byteOffset]) & 0xC0) == 0x80)
            ++byteOffset;

        return byteOffset;
    }

    /** Characters (code points) in the bytes from..to of the subject. */
    int countCharacters(size_t from, size_t to) const noexcept
    {
        int n = 0;

        for (size_t i = from; i < to; ++i)
            if ((static_cast<unsigned char>(subject[i]) & 0xC0) != 0x80)
                ++n;

        return n;
    }

private:
    std::string subject;
    bool subjectChecked = false;
    std::unique_ptr<pcre2_code, RegexCodeDeleter> code;
    std::unique_ptr<pcre2_match_data, RegexMatchDataDeleter> data;
    std::unique_ptr<pcre2_match_context, RegexContextDeleter> context;
};

/** Calls f for each successive non-empty match, searched from the end of
    the last one; false when a limit was hit. */
template <typename F>
bool forEachRegexScanMatch(RegexMatcher& m, F&& f)
{
    size_t offset = 0;

    while (offset <= m.getSubjectSize())
    {
        const auto step = m.match(offset);

        if (step == RegexStep::failed)
            return false;

        if (step == RegexStep::noMatch || m.getStart(0) == m.getEnd(0))
            return true;

        f();
        offset = m.getEnd(0);
    }

    return true;
}

/** Calls f for each successive match, searched from the end of the last
    one; after an empty match the next one starts a character further unless
    a longer match starts at the same place. f returns false to stop; false
    when a limit was hit. */
template <typename F>
bool forEachAdvancingMatch(RegexMatcher& m, F&& f)
{
    size_t offset = 0;
    bool afterEmpty = false;

    while (offset <= m.getSubjectSize())
    {
        auto step = RegexStep::noMatch;

        if (afterEmpty)
        {
            // a non-empty match at the same place, else one character on
            step = m.match(offset, PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED);

            if (step == RegexStep::noMatch)
            {
                if (offset >= m.getSubjectSize())
                    break;

                offset = m.nextCharacter(offset);
                step = m.match(offset);
            }
        }
        else
        {
            step = m.match(offset);
        }

        if (step == RegexStep::failed)
            return false;

        if (step == RegexStep::noMatch)
            break;

        if (!f())
            break;

        afterEmpty = m.getStart(0) == m.getEnd(0);
        offset = m.getEnd(0);
    }

    return true;
}

} // namespace

bool RegexSearch::matchesRegex(const juce::String& pattern, const juce::String& text)
{
    RegexMatcher m(pattern, text);
    return m.isValid() && m.match(0) == RegexStep::matched;
}

juce::StringArray RegexSearch::getRegexMatchGroups(const juce::String& pattern, const juce::String& text)
{
    RegexMatcher m(pattern, text);

    if (!m.isValid() || m.match(0) != RegexStep::matched)
        return {};

    return m.getGroups();
}

juce::StringArray RegexSearch::searchRegex(const juce::String& pattern, const juce::String& text, int groupIndex)
{
    RegexMatcher m(pattern, text);
    juce::StringArray result;

    const auto add = [&]
    {
        const auto groups = m.getGroups();

        if (juce::isPositiveAndBelow(groupIndex, groups.size()))
            result.add(groups[groupIndex]);

        return true;
    };

    if (!m.isValid() || !forEachAdvancingMatch(m, add))
        return {};

    return result;
}

juce::StringArray RegexSearch::getAllMatchGroups(const juce::String& pattern, const juce::String& text,
                                                 int maximumMatches)
{
    RegexMatcher m(pattern, text);
    juce::StringArray result;
    int numMatches = 0;

    const auto add = [&]
    {
        if (++numMatches > maximumMatches)
            return false;

        result.addArray(m.getGroups());
        return true;
    };

    if (!m.isValid() || !forEachAdvancingMatch(m, add))
        return {};

    return result;
}

juce::Array<juce::StringArray> RegexSearch::getRegexMatches(const juce::String& pattern, const juce::String& text)
{
    RegexMatcher m(pattern, text);
    juce::Array<juce::StringArray> result;

    if (!m.isValid() || !forEachRegexScanMatch(m, [&] { result.add(m.getGroups()); }))
        return {};

    return result;
}

juce::Array<juce::Range<int>> RegexSearch::findRegexRanges(const juce::String& pattern, const juce::String& text)
{
    RegexMatcher m(pattern, text);
    juce::Array<juce::Range<int>> result;

    if (!m.isValid())
        return {};

    size_t countedBytes = 0;
    int countedCharacters = 0;

    const auto characterIndex = [&](size_t byteOffset)
    {
        countedCharacters += m.countCharacters(countedBytes, byteOffset);
        countedBytes = byteOffset;
        return countedCharacters;
    };

    const bool complete = forEachRegexScanMatch(m,
                                                [&]
                                                {
                                                    const int start = characterIndex(m.getStart(0));
                                                    const int end = characterIndex(m.getEnd(0));
                                                    result.add({start, end});
                                                });

    return complete ? result : juce::Array<juce::Range<int>>();
}

juce::Array<int> RegexSearch::getMatchingIndices(const juce::String& pattern, const juce::StringArray& texts)
{
    RegexMatcher m(pattern, {});
    juce::Array<int> result;

    if (!m.isValid())
        return {};

    for (int i = 0; i < texts.size(); ++i)
    {
        m.setSubject(texts[i]);
        const auto step = m.match(0);

        if (step == RegexStep::failed)
            return {};

        if (step == RegexStep::matched)
            result.add(i);
    }

    return result;
}

} // namespace runa
