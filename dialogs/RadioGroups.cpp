/*
 * Sorts buttons into radio groups by search root and ID, and gives each button that asked its
 * shared group and its index in it. request() only queues a button; collect() does the work, at
 * once or when the outermost ScopedBuild ends. It first settles all memberships and only then
 * loads values, because what a button shows depends on whether it has a group.
 */
#include "dialogs/RadioGroups.h"

#include "core/gui/SafeAsyncCall.h"
#include "dialogs/LabelledComponent.h"

#include <map>
#include <unordered_map>

namespace runa::multipage
{

RadioGroups::ScopedBuild::ScopedBuild(RadioGroups& g) : groups(g)
{
    // Builds may nest: with two alive the depth is 2, the inner end brings it to 1 and collects
    // nothing, and the outer end brings it to 0 and collects.
    ++groups.depth;
}

RadioGroups::ScopedBuild::~ScopedBuild()
{
    if (--groups.depth == 0)
        groups.collect();
}

void RadioGroups::request(factory::Button& button)
{
    // Held as a safe pointer, since the button may be deleted before the build ends.
    pending.emplace_back(&button);

    if (depth == 0)
        collect();
}

void RadioGroups::collect()
{
    // the groups of each search root, found in one walk
    struct Member
    {
        std::shared_ptr<Group> group;
        int index;
    };

    std::unordered_map<juce::Component*, std::unordered_map<factory::Button*, Member>> roots;
    std::vector<std::pair<std::shared_ptr<Group>, factory::Button*>> lastAsker;
    std::unordered_map<Group*, size_t> askerPlaces;
    // The queue is taken over before any button is called, so a request() made during the calls
    // below goes into a fresh list and not into the one being walked. The clear() is needed
    // because a moved-from vector has no guaranteed content.
    auto asked = std::move(pending);
    pending.clear();

    for (auto& p : asked)
    {
        auto* b = p.getComponent();

        if (b == nullptr)
            continue;

        auto* root = b->getSearchRoot();

        if (root == nullptr || b->getId().isNull())
        {
            b->setRadioGroup(nullptr, -1);
            continue;
        }

        auto it = roots.find(root);

        if (it == roots.end())
        {
            std::map<juce::Identifier, std::shared_ptr<Group>> byId;
            std::unordered_map<factory::Button*, Member> members;

            callRecursive<factory::Button>(root,
                                           [&](factory::Button* m)
                                           {
                                               if (!m->getId().isNull())
                                               {
                                                   auto& g = byId[m->getId()];

                                                   if (g == nullptr)
                                                       g = std::make_shared<Group>();

                                                   // The size is read before the button is added, so it
                                                   // is the button's own index: 0 for the first member,
                                                   // 1 for the second.
                                                   members[m] = {g, g->buttons.size()};
                                                   g->buttons.add(&m->button);
                                               }

                                               return false;
                                           });

            it = roots.emplace(root, std::move(members)).first;
        }

        const auto m = it->second.find(b);

        // With the IDs A, A and B below one root, both A buttons get a group, while B is alone in
        // its own and is treated as ungrouped.
        if (m == it->second.end() || m->second.group->buttons.size() < 2)
        {
            b->setRadioGroup(nullptr, -1);
            continue;
        }

        b->setRadioGroup(m->second.group, m->second.index);

        // the choice a group shows is the stored value of its last member asked
        if (const auto place = askerPlaces.find(m->second.group.get()); place != askerPlaces.end())
            lastAsker[place->second].second = b;
        else
        {
            // Keeps the position of the group's entry, so a later member replaces the button
            // there: if b1, b2 and b3 of one group ask, a single entry with b3 remains.
            askerPlaces.emplace(m->second.group.get(), lastAsker.size());
            lastAsker.emplace_back(m->second.group, b);
        }
    }

    // Only buttons left without a group load their own value. The pointers are checked again, as
    // the calls since the first loop may have deleted a button.
    for (auto& p : asked)
        if (auto* b = p.getComponent(); b != nullptr && b->getGroupIndex() < 0)
            b->loadValue();

    for (const auto& [group, b] : lastAsker)
        b->showGroupChoice();
}

} // namespace runa::multipage
