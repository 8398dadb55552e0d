/*
 * Fills a table with macro connections and edits them in place. getNumRows() gathers the
 * connections from the macros into a list of weak references, and the row methods then look their
 * connection up in that list through withConnection(), under a read lock. Edits go straight to the
 * connection object, while a removal goes through the macro that holds it. Connection changes
 * reported by the broadcaster call refreshContent(). Row numbers therefore refer to the list as
 * the last getNumRows() call left it.
 */
#include "ui/floating_tiles/FrontendMacroPanel.h"

#include "frontend/MacroSettings.h"
#include "frontend/MainController.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "resources/dialogs/DialogUtilities.h"

namespace runa
{

FrontendMacroPanel::FrontendMacroPanel(FloatingTile* parent) : TableFloatingTileBase(parent)
{
    auto* mc = getMainController();
    broadcaster = mc != nullptr ? mc->getMainSynthChain() : nullptr;
    // The lock is enabled before the listener is added, so callbacks that arrive from then on find
    // it active.
    listLock.setEnabled(true);

    if (broadcaster != nullptr)
        broadcaster->addMacroConnectionListener(this);

    setName("Macro Edit Table");
    initTable();
}

FrontendMacroPanel::~FrontendMacroPanel()
{
    // Unregistering comes first, so that no connection callback reaches the panel while its list
    // is being cleared.
    if (broadcaster != nullptr)
        broadcaster->removeMacroConnectionListener(this);

    const ReadWriteSpinLock::ScopedWriteLock sl(listLock);
    connections.clear();
}

bool FrontendMacroPanel::macrosEnabled() const
{
    auto* mc = getMainController();
    return mc != nullptr && mc->getMacroSettings().areFrontEndMacrosEnabled();
}

// Runs f with the row's connection while the read lock is held, and returns what f returns. f is
// called even when there is no connection, so it must accept null: with three rows, -1 and 3 give
// null, and so does a row whose connection was deleted. The return type is deduced, so this
// definition has to stand above its first use.
template <typename F>
auto FrontendMacroPanel::withConnection(int row, F&& f) const
{
    const ReadWriteSpinLock::ScopedReadLock sl(listLock);
    Connection* c = nullptr;

    if (juce::isPositiveAndBelow(row, (int)connections.size()))
        c = connections[(size_t)row].get();

    return f(c);
}

int FrontendMacroPanel::getNumRows()
{
    // Rows follow macro order, then connection order. If the first macro has two connections, the
    // second none and the third one, rows 0 and 1 belong to the first macro and row 2 to the
    // third. With macros disabled the list stays empty and the table has no rows.
    std::vector<juce::WeakReference<Connection>> list;

    if (broadcaster != nullptr && macrosEnabled())
    {
        for (int i = 0; i < MacroControlBroadcaster::NumMacros; ++i)
        {
            auto* macro = broadcaster->getMacroControlData(i);

            if (macro == nullptr)
                continue;

            // Guards the macro's connections while they are counted and read. The panel's own
            // listLock is not yet taken here, so this method never holds both.
            const ReadWriteSpinLock::ScopedReadLock sl(macro->getConnectionLock());

            for (int c = 0; c < macro->getNumConnections(); ++c)
                list.emplace_back(macro->getConnection(c));
        }
    }

    {
        // Swapping keeps the write lock short: the old references end up in the local vector and
        // are released on return, after the lock has gone.
        const ReadWriteSpinLock::ScopedWriteLock sl(listLock);
        connections.swap(list);
        cachedRowCount = (int)connections.size();
    }

    return cachedRowCount;
}

void FrontendMacroPanel::removeRow(int row)
{
    if (broadcaster == nullptr)
        return;

    // The identifying values are copied out under the read lock, and the removal runs after it is
    // released, so a list rebuild that follows can take the write lock.
    juce::String name;
    Processor* p = nullptr;
    int attribute = -1;

    const bool found = withConnection(row,
                                      [&](Connection* c)
                                      {
                                          if (c == nullptr)
                                              return false;

                                          name = c->getParameterName();
                                          p = c->getProcessor();
                                          attribute = c->getAttributeIndex();
                                          return true;
                                      });

    if (!found)
        return;

    for (int i = 0; i < MacroControlBroadcaster::NumMacros; ++i)
    {
        auto* macro = broadcaster->getMacroControlData(i);

        if (macro != nullptr && macro->getParameterWithProcessor(p, attribute) != nullptr)
        {
            macro->removeConnectionByName(name, p, juce::sendNotificationAsync);
            return;
        }
    }
}

bool FrontendMacroPanel::setRange(int row, Range newRange)
{
    return withConnection(row,
                          [&](Connection* c)
                          {
                              if (c == nullptr)
                                  return false;

                              // Both ends are set on the connection itself, so the change needs no
                              // rebuild of the list.
                              c->setSweepStart(newRange.start);
                              c->setSweepEnd(newRange.end);
                              return true;
                          });
}

TableFloatingTileBase::Range FrontendMacroPanel::getRange(int row) const
{
    return withConnection(row, [](Connection* c) { return c != nullptr ? c->getSweepRange() : getDefaultRange(); });
}

bool FrontendMacroPanel::isValidRow(int row) const
{
    // Checks only the position in the list. A row whose connection has been deleted still counts
    // as valid until the next getNumRows(), and its getters then return defaults.
    const ReadWriteSpinLock::ScopedReadLock sl(listLock);
    return juce::isPositiveAndBelow(row, (int)connections.size());
}

bool FrontendMacroPanel::isInverted(int row) const
{
    return withConnection(row, [](Connection* c) { return c != nullptr && c->isInverted(); });
}

TableFloatingTileBase::Range FrontendMacroPanel::getFullRange(int row) const
{
    return withConnection(row, [](Connection* c) { return c != nullptr ? c->getFullRange() : getDefaultRange(); });
}

ValueToTextConverter FrontendMacroPanel::getValueToTextConverter(int row) const
{
    return withConnection(
        row, [](Connection* c)
        { return c != nullptr ? ValueToTextConverter::fromCompactString(c->getConverter()) : getDefaultConverter(); });
}

void FrontendMacroPanel::setInverted(int row, bool shouldBeInverted)
{
    withConnection(row,
                   [&](Connection* c)
                   {
                       if (c != nullptr)
                           c->setInverted(shouldBeInverted);

                       return 0;
                   });
}

juce::String FrontendMacroPanel::getCellText(int row, int columnId) const
{
    // The return type is spelled out because the branches return both empty braces and strings,
    // from which no common type could be deduced.
    return withConnection(row,
                          [&](Connection* c) -> juce::String
                          {
                              if (c == nullptr)
                                  return {};

                              if (columnId == ParameterColumn)
                                  return c->getParameterName();

                              if (columnId != IndexColumn || broadcaster == nullptr)
                                  return {};

                              const auto index =
                                  broadcaster->findMacroForAttribute(c->getProcessor(), c->getAttributeIndex());

                              auto* macro = broadcaster->getMacroControlData(index);
                              return macro != nullptr ? macro->getName() : juce::String();
                          });
}

void FrontendMacroPanel::paintOverChildren(juce::Graphics& g)
{
    // Drawn over the table, which has no rows while macros are disabled, so the notice explains
    // why it is empty.
    if (macrosEnabled())
        return;

    g.setColour(juce::Colour(0xff682222));
    g.setFont(getCurrentBoldFont(14.0f));
    g.drawText("Macros are not enabled on the Front Interface", getLocalBounds(), juce::Justification::centred, true);
}

} // namespace runa
