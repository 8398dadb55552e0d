/*
 * Holds two parsed versions and answers whether and in which field the new one is higher. Both are
 * fixed in the constructor, and the queries only read them.
 */
#pragma once

#include "core/util/SemanticVersion.h"

namespace runa
{

/** Compares an old and a new "major.minor.patch" version. An invalid text
    compares as 0.0.0; no comparison looks at the valid flags. */
class VersionChecker
{
public:
    using VersionInfo = SemanticVersion;

    VersionChecker(const juce::String& oldVersion, const juce::String& newVersion)
        : oldVersion(SemanticVersion::parse(oldVersion)), newVersion(SemanticVersion::parse(newVersion))
    {
    }

    // The braces fill SemanticVersion by position, with the valid flag first. Numbers given this
    // way count as valid without a check.
    VersionChecker(int oldMajor, int oldMinor, int oldPatch, int newMajor, int newMinor, int newPatch)
        : oldVersion{true, oldMajor, oldMinor, oldPatch}, newVersion{true, newMajor, newMinor, newPatch}
    {
    }

    bool isUpdate() const noexcept { return newVersion.isNewerThan(oldVersion); }
    // This and the next two compare one field alone: from 1.9.5 to 2.0.0 the major test is true,
    // the minor and patch tests false.
    bool isMajorVersionUpdate() const noexcept { return newVersion.major > oldVersion.major; }
    bool isMinorVersionUpdate() const noexcept { return newVersion.minor > oldVersion.minor; }
    bool isPatchVersionUpdate() const noexcept { return newVersion.patch > oldVersion.patch; }

    // Tells a real "0.0.0" from a text that failed to parse.
    bool oldVersionIsValid() const noexcept { return oldVersion.valid; }
    bool newVersionIsValid() const noexcept { return newVersion.valid; }

private:
    VersionInfo oldVersion;
    VersionInfo newVersion;
};

} // namespace runa
