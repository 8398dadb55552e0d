/*
 * Tells the user of a render tool what to expect of its model banks: whether the folder given with
 * --banks can serve, which banks the reader rejects, and which folder is used when none is given.
 * The functions share no state and look at the disk afresh. check hands its message back to the
 * caller; the other two print warnings and let the run go on.
 */
#include "tools/BankFolder.h"

#include "core/platform/Platform.h"
#include "product/violin/Bank.h"
#include "product/violin/InstrumentTable.h"

#include <algorithm>
#include <cstdio>

namespace runa
{

juce::String BankFolder::check(const juce::File& banks)
{
    const auto name = "\"" + banks.getFullPathName() + "\"";

    // Existence comes first: a missing path is no directory either, and would otherwise be called
    // a file.
    if (!banks.exists())
        return "--banks: there is no folder " + name;

    if (!banks.isDirectory())
        return "--banks names the folder of the model banks, and " + name +
               " is a file, not a folder (the folder it is in is \"" + banks.getParentDirectory().getFullPathName() +
               "\")";

    if (banks.findChildFiles(juce::File::findFiles, false, "*.qob").isEmpty())
        return "--banks: " + name + " holds no \".qob\" model banks";

    return {};
}

void BankFolder::warnAboutUnreadable(const juce::File& banks, const char* player)
{
    auto files = banks.findChildFiles(juce::File::findFiles, false, "*.qob");
    // findChildFiles promises no order, so sorting keeps the warnings in the same order from run
    // to run.
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });

    for (const auto& file : files)
    {
        // A new Bank per file: nothing of one read reaches the next.
        quarnorvel::Bank bank;

        if (!bank.read(file.getFullPathName().toStdString()))
            std::fprintf(stderr,
                         "warning: bank \"%s\": ERROR; %s (%lld bytes) is no readable model bank: with this "
                         "instrument chosen %s plays without its sampled voice\n",
                         file.getFileNameWithoutExtension().toRawUTF8(), file.getFullPathName().toRawUTF8(),
                         static_cast<long long>(file.getSize()), player);
    }
}

juce::File BankFolder::findInstalled(const char* player)
{
    const auto folder = juce::File(juce::String::fromUTF8(quarnorvel::InstrumentTable::chooseModelFolder().c_str()));

    if (folder.getChildFile("violin.qob").existsAsFile())
        return folder;

    // where the banks are looked for first: the same folder given twice
    const auto userData = Platform::getSpecialFolder(Platform::SpecialFolder::UserApplicationData);
    const auto user =
        juce::File(juce::String::fromUTF8(quarnorvel::InstrumentTable::chooseModelFolder(userData, userData).c_str()));
    std::fprintf(stderr,
                 "warning: no model banks: \"violin.qob\" is neither in %s nor in %s, so %s plays without its "
                 "sampled voice; install the banks (scripts/install.sh) or name a folder of them with --banks\n",
                 user.getFullPathName().toRawUTF8(), folder.getFullPathName().toRawUTF8(), player);
    // Returned after the warning too, so the caller gets a path that may hold no "violin.qob".
    return folder;
}

} // namespace runa
