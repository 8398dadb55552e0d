// Untrusted combo-box item texts (one per line) as the sub-menu markup: the
// grouped menu builds without a crash, every item keeps an id inside the list
// and no id is used twice.

#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"
#include "ui/frontend/SubmenuComboBox.h"

#include <cstddef>
#include <cstdint>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto items = juce::StringArray::fromLines(fuzztext::toText(data, size));
    const auto menu = runa::SubmenuComboBox::buildMenuFromItems(items, {0, 1, items.size() - 1}, nullptr);

    std::set<int> ids;

    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
    {
        const auto& item = it.getItem();

        if (item.itemID == 0 || item.subMenu != nullptr)
            continue;

        FUZZ_CHECK(item.itemID >= 1 && item.itemID <= items.size());
        FUZZ_CHECK(ids.insert(item.itemID).second);
    }

    return 0;
}
