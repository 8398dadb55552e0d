#include "core/util/RegexSearch.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cctype>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
    /** A limit stopped the search before it could tell. */
    limitReached,
    /** Any other error (a subject PCRE2 does not take as UTF-8). */
    failed
};

static RegexStep stepOf(int rc) noexcept
{
    if (rc >= 0)
        return RegexStep::matched; // 0: a match whose offsets did not all fit

    switch (rc)
    {
    case PCRE2_ERROR_NOMATCH:
        return RegexStep::noMatch;
    case PCRE2_ERROR_MATCHLIMIT:
    case PCRE2_ERROR_DEPTHLIMIT:
    case PCRE2_ERROR_HEAPLIMIT:
    case PCRE2_ERROR_NOMEMORY:
        return RegexStep::limitReached;
    default:
        return RegexStep::failed;
    }
}

// ECMAScript's rules where PCRE2 differs: "$" only at the very end, \u
// escapes, unset back references match empty, "[]" matches nothing
constexpr uint32_t compileOptions = PCRE2_UTF | PCRE2_DOLLAR_ENDONLY | PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF |
                                    PCRE2_ALLOW_EMPTY_CLASS | PCRE2_NEVER_BACKSLASH_C;

/** True when the matcher without backtracking reads the pattern as the
    backtracking one does and in one pass: no groups starting with "(?"
    other than plain and named groups (so no lookarounds, atomic groups,
    option settings, conditions or recursion), no verbs ("(*") and no
    possessive repeats. A back reference stops that matcher with an error,
    which is no answer either. Read conservatively: an escaped or bracketed
    "(" or "+" counts as plain text only where it is one. */
static bool isReadInOnePass(const std::string& pattern) noexcept
{
    const auto n = pattern.size();

    for (size_t i = 0; i < n; ++i)
    {
        const char c = pattern[i];

        if (c == '\\')
        {
            ++i;
            continue;
        }

        if (c == '[')
        {
            // a class: up to its closing bracket ("[]" and "[^]" are whole
            // classes here, as in ECMAScript)
            size_t j = i + 1;

            if (j < n && pattern[j] == '^')
                ++j;

            while (j < n && pattern[j] != ']')
                j += pattern[j] == '\\' ? 2 : 1;

            i = j;
            continue;
        }

        if (c == '(' && i + 1 < n)
        {
            if (pattern[i + 1] == '*')
                return false;

            if (pattern[i + 1] == '?')
            {
                const char kind = i + 2 < n ? pattern[i + 2] : '\0';
                const char next = i + 3 < n ? pattern[i + 3] : '\0';
                const bool named = kind == '<' && (std::isalpha(static_cast<unsigned char>(next)) || next == '_');

                if (kind != ':' && !named)
                    return false;
            }
        }

        if ((c == '+' || c == '*' || c == '?' || c == '}') && i + 1 < n && pattern[i + 1] == '+')
            return false;
    }

    return true;
}

/** One compiled pattern over one subject at a time, matched from byte
    offsets. */
class RegexMatcher
{
public:
    RegexMatcher(const juce::String& patternText, const juce::String& text)
        : pattern(patternText.toStdString()), subject(text.toStdString())
    {
        code.reset(compile(pattern));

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
        const auto step = stepOf(rc);
        subjectChecked = subjectChecked || step == RegexStep::matched || step == RegexStep::noMatch;
        return step;
    }

    /** Whether the pattern matches anywhere in the subject, for a search a
        limit stopped: PCRE2's matcher without backtracking runs the pattern
        wrapped as (?s:.*?)(?:pattern) once from the start, which tries every
        start at once. Stays limitReached for a pattern it does not read as
        the backtracking matcher does, or when its own limits are hit. */
    RegexStep matchWithoutBacktracking()
    {
        if (!onePassTried)
        {
            onePassTried = true;

            if (isReadInOnePass(pattern))
            {
                // a pattern that ends inside a \Q quote or a comment leaves
                // the wrapping group open: it does not compile
                onePassCode.reset(compile("(?s:.*?)(?:" + pattern + ")"));
                onePassData.reset(pcre2_match_data_create(1, nullptr));
            }
        }

        if (onePassCode == nullptr || onePassData == nullptr)
            return RegexStep::limitReached;

        std::vector<int> workspace(onePassWorkspaceSize);
        const int rc = pcre2_dfa_match(onePassCode.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                                       0, PCRE2_ANCHORED | PCRE2_DFA_SHORTEST, onePassData.get(), context.get(),
                                       workspace.data(), workspace.size());
        const auto step = stepOf(rc);
        return step == RegexStep::matched || step == RegexStep::noMatch ? step : RegexStep::limitReached;
    }

    /** match(0), asked again without backtracking when a limit stopped it. */
    RegexStep matchAnywhere()
    {
        const auto step = match(0);
        return step == RegexStep::limitReached ? matchWithoutBacktracking() : step;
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
    /** Room for the paths the one-pass matcher follows at once; a pattern
        that needs more gets no answer from it. */
    static constexpr size_t onePassWorkspaceSize = 20000;

    static pcre2_code* compile(const std::string& text)
    {
        int error = 0;
        PCRE2_SIZE errorOffset = 0;
        return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), compileOptions, &error,
                             &errorOffset, nullptr);
    }

    std::string pattern, subject;
    bool subjectChecked = false, onePassTried = false;
    std::unique_ptr<pcre2_code, RegexCodeDeleter> code, onePassCode;
    std::unique_ptr<pcre2_match_data, RegexMatchDataDeleter> data, onePassData;
    std::unique_ptr<pcre2_match_context, RegexContextDeleter> context;
};

/** How a scan over the matches ended. */
enum class ScanEnd
{
    complete,
    limitReached,
    /** Any other error: the empty result, as before a limit was told apart. */
    failed
};

static ScanEnd endOf(RegexStep step) noexcept
{
    return step == RegexStep::limitReached ? ScanEnd::limitReached : ScanEnd::failed;
}

/** Calls f for each successive non-empty match, searched from the end of
    the last one. */
template <typename F>
ScanEnd forEachRegexScanMatch(RegexMatcher& m, F&& f)
{
    size_t offset = 0;

    while (offset <= m.getSubjectSize())
    {
        const auto step = m.match(offset);

        if (step == RegexStep::limitReached || step == RegexStep::failed)
            return endOf(step);

        if (step == RegexStep::noMatch || m.getStart(0) == m.getEnd(0))
            return ScanEnd::complete;

        f();
        offset = m.getEnd(0);
    }

    return ScanEnd::complete;
}

/** Calls f for each successive match, searched from the end of the last
    one; after an empty match the next one starts a character further unless
    a longer match starts at the same place. f returns false to stop. */
template <typename F>
ScanEnd forEachAdvancingMatch(RegexMatcher& m, F&& f)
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

        if (step == RegexStep::limitReached || step == RegexStep::failed)
            return endOf(step);

        if (step == RegexStep::noMatch)
            break;

        if (!f())
            break;

        afterEmpty = m.getStart(0) == m.getEnd(0);
        offset = m.getEnd(0);
    }

    return ScanEnd::complete;
}

/** The result of a scan: the value when it completed, the empty value
    otherwise, marked incomplete after a limit. */
template <typename Value>
RegexSearch::Result<Value> resultOf(ScanEnd end, Value&& value)
{
    if (end == ScanEnd::complete)
        return {std::forward<Value>(value), true};

    return {Value(), end != ScanEnd::limitReached};
}

} // namespace

RegexSearch::Result<bool> RegexSearch::matchesRegex(const juce::String& pattern, const juce::String& text)
{
    RegexMatcher m(pattern, text);

    if (!m.isValid())
        return {false, true};

    const auto step = m.matchAnywhere();
    return {step == RegexStep::matched, step != RegexStep::limitReached};
}

RegexSearch::Result<bool> RegexSearch::matchesInOnePass(const juce::String& pattern, const juce::String& text)
{
    RegexMatcher m(pattern, text);

    if (!m.isValid())
        return {false, true};

    const auto step = m.matchWithoutBacktracking();
    return {step == RegexStep::matched, step != RegexStep::limitReached};
}

RegexSearch::Result<juce::StringArray> RegexSearch::getRegexMatchGroups(const juce::String& pattern,
                                                                        const juce::String& text)
{
    RegexMatcher m(pattern, text);

    if (!m.isValid())
        return {};

    const auto step = m.match(0);

    if (step != RegexStep::matched)
        return {{}, step != RegexStep::limitReached};

    return {m.getGroups(), true};
}

RegexSearch::Result<juce::StringArray> RegexSearch::searchRegex(const juce::String& pattern, const juce::String& text,
                                                                int groupIndex)
{
    RegexMatcher m(pattern, text);
    juce::StringArray result;

    if (!m.isValid())
        return {};

    const auto add = [&]
    {
        const auto groups = m.getGroups();

        if (juce::isPositiveAndBelow(groupIndex, groups.size()))
            result.add(groups[groupIndex]);

        return true;
    };

    return resultOf(forEachAdvancingMatch(m, add), std::move(result));
}

RegexSearch::Result<juce::StringArray> RegexSearch::getAllMatchGroups(const juce::String& pattern,
                                                                      const juce::String& text, int maximumMatches)
{
    RegexMatcher m(pattern, text);
    juce::StringArray result;
    int numMatches = 0;

    if (!m.isValid())
        return {};

    const auto add = [&]
    {
        if (++numMatches > maximumMatches)
            return false;

        result.addArray(m.getGroups());
        return true;
    };

    return resultOf(forEachAdvancingMatch(m, add), std::move(result));
}

RegexSearch::Result<juce::Array<juce::StringArray>> RegexSearch::getRegexMatches(const juce::String& pattern,
                                                                                 const juce::String& text)
{
    RegexMatcher m(pattern, text);
    juce::Array<juce::StringArray> result;

    if (!m.isValid())
        return {};

    return resultOf(forEachRegexScanMatch(m, [&] { result.add(m.getGroups()); }), std::move(result));
}

RegexSearch::Result<juce::Array<juce::Range<int>>> RegexSearch::findRegexRanges(const juce::String& pattern,
                                                                                const juce::String& text)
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

    const auto end = forEachRegexScanMatch(m,
                                           [&]
                                           {
                                               const int start = characterIndex(m.getStart(0));
                                               const int stop = characterIndex(m.getEnd(0));
                                               result.add({start, stop});
                                           });

    return resultOf(end, std::move(result));
}

RegexSearch::Result<juce::Array<int>> RegexSearch::getMatchingIndices(const juce::String& pattern,
                                                                      const juce::StringArray& texts)
{
    RegexMatcher m(pattern, {});
    juce::Array<int> result;

    if (!m.isValid())
        return {};

    for (int i = 0; i < texts.size(); ++i)
    {
        m.setSubject(texts[i]);
        const auto step = m.matchAnywhere();

        if (step == RegexStep::limitReached)
            return {{}, false};

        if (step == RegexStep::matched)
            result.add(i);
    }

    return {std::move(result), true};
}

} // namespace runa
