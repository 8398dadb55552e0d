/*
 * Draws a stack as a live table for the debugger and marks the values that change. buildRows makes
 * one row per element slot from the stack's layout, and readStack compares each slot's current
 * values with the ones kept in its row. A difference sets the cell's level to full, an equal value
 * lets it decay, and painting turns the level into a highlight. The timer calls refresh, which
 * reads under a try-lock, while objectChanged rebuilds the rows for a stack whose layout may
 * differ.
 */
#include "scripting/objects/fixobj/StackViewer.h"

#include "frontend/MainController.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "weavenet/kolt/Types.h"

namespace runa::fixobj
{

namespace stack_viewer_cpp
{
juce::Colour white(double alpha)
{
    return juce::Colours::white.withAlpha(static_cast<float>(juce::jlimit(0.0, 1.0, alpha)));
}

juce::Font font(MainController* mc, const char* name)
{
    return mc != nullptr ? mc->getFontFromString(name, 14.0f) : juce::Font(14.0f);
}
} // namespace stack_viewer_cpp

juce::Component* Stack::makeDebugPopup(const juce::MouseEvent&, juce::Component*)
{
    auto* p = getScriptProcessor();
    auto* mc = p != nullptr ? p->getMainController() : nullptr;
    return new Viewer(this, mc != nullptr ? mc->getGlobalUIUpdater() : nullptr, mc,
                      ComponentForDebugInformation::findHolder(this));
}

Stack::Viewer::Viewer(Stack* s, PooledUIUpdater* updater, MainController* controller, ApiProviderBase::Holder* holder)
    : ComponentForDebugInformation(s, holder), SimpleTimer(updater), mc(controller)
{
    setName("FixObjectStack Viewer");
    // The rows must exist before the timer starts, so that the first tick has earlier values to
    // compare with.
    buildRows(s);
    start();
}

void Stack::Viewer::objectChanged()
{
    buildRows(getObjectAs<Stack>());
}

void Stack::Viewer::buildRows(Stack* s)
{
    memberNames.clearQuick();
    rows.clear();

    if (s != nullptr)
    {
        for (auto* item : s->getItems())
            memberNames.add(item->id);

        // Counting the element slots rather than the used size gives unused slots a row as well,
        // so the rows need no rebuilding when the size moves within those slots.
        for (int i = 0; i < s->elements.size(); ++i)
        {
            auto* row = rows.add(new Row());
            row->index = i;

            for (auto* item : s->getItems())
            {
                row->types.add(item->type);
                row->levels.add(0.0f);
            }
        }

        // The value lists start empty, so this first pass appends each value and sets its level to
        // 1; the loop below puts the levels back to 0.
        readStack(*s);
    }

    // the first reading is no change
    for (auto* row : rows)
        for (auto& l : row->levels)
            l = 0.0f;

    // 3 members and 10 slots give 32 + 300 = 332 by 24 * 11 = 264 pixels; the extra row is the
    // header.
    setSize(IndexWidth + ColumnWidth * memberNames.size(), RowHeight * (1 + rows.size()));
    repaint();
}

void Stack::Viewer::refresh()
{
    findObjectByExpression();

    const ReadWriteSpinLock::ScopedTryReadLock sl(getLock());

    // A lock that is held elsewhere skips this tick: values and levels stay as they are, and the
    // next tick tries again instead of holding up the UI.
    if (!sl.isLocked())
        return;

    if (auto* s = getObjectAs<Stack>())
        readStack(*s);
}

void Stack::Viewer::readStack(Stack& stackToRead)
{
    auto* s = &stackToRead;
    const auto& items = s->getItems();
    bool changed = false;

    for (auto* row : rows)
    {
        ObjectReference* record =
            row->index < s->elements.size() ? s->elements.getUnchecked(row->index).get() : nullptr;
        const bool used = row->index < s->size();
        changed |= used != row->used;
        row->used = used;

        // The row may have been built for another layout, so both lengths limit the loop.
        for (int m = 0; m < items.size() && m < row->levels.size(); ++m)
        {
            const auto v = record != nullptr ? items[m]->readValue(record->getData()) : juce::var();
            auto& level = row->levels.getReference(m);

            if (m >= row->values.size() || !(row->values[m] == v))
            {
                if (m >= row->values.size())
                    row->values.add(v);
                else
                    row->values.set(m, v);

                level = 1.0f;
                changed = true;
            }
            else if (level > 0.0f)
            {
                // The level stops at exactly 0, after which an unchanged cell no longer asks for a
                // repaint.
                level = juce::jmax(0.0f, level - 0.05f);
                changed = true;
            }
        }
    }

    if (changed)
        repaint();
}

void Stack::Viewer::paint(juce::Graphics& g)
{
    using namespace stack_viewer_cpp;

    auto b = getLocalBounds();
    auto header = b.removeFromTop(juce::jmin(RowHeight, b.getHeight()));

    if (!memberNames.isEmpty())
    {
        header.removeFromLeft(juce::jmin(IndexWidth, header.getWidth()));
        g.setFont(font(mc, "Lato Bold"));

        for (const auto& name : memberNames)
        {
            const auto cell = header.removeFromLeft(juce::jmin(ColumnWidth, header.getWidth()));
            g.setColour(white(0.1));
            g.fillRect(cell.getX() + 1, cell.getY() + 1, juce::jmax(cell.getWidth() - 2, 0),
                       juce::jmax(cell.getHeight() - 2, 0));
            g.setColour(white(0.7));
            g.drawText(name.toString(), cell, juce::Justification::centred, true);
        }
    }

    const auto code = font(mc, "Consolas");

    for (auto* row : rows)
        row->paint(g, b.removeFromTop(juce::jmin(RowHeight, b.getHeight())).toFloat(), code);
}

void Stack::Viewer::Row::paint(juce::Graphics& g, juce::Rectangle<float> band, const juce::Font& codeFont) const
{
    using namespace stack_viewer_cpp;

    g.setColour(white(0.2));
    g.setFont(codeFont);
    g.drawText(juce::String(index), band.removeFromLeft(juce::jmin(static_cast<float>(IndexWidth), band.getWidth())),
               juce::Justification::centred, true);

    for (int i = 0; i < values.size(); ++i)
    {
        const auto cell = band.removeFromLeft(juce::jmin(static_cast<float>(ColumnWidth), band.getWidth()));

        g.setColour(white(used ? 0.05 : 0.02));
        g.fillRect(cell.getX() + 1.0f, cell.getY() + 1.0f, juce::jmax(cell.getWidth() - 2.0f, 0.0f),
                   juce::jmax(cell.getHeight() - 2.0f, 0.0f));

        if (used)
        {
            // A fresh change gives an alpha of 0.4, ten ticks of fading later about 0.2; at level
            // 0 just the background below remains visible.
            g.setColour(white(0.4 * (i < levels.size() ? levels[i] : 0.0f)));
            g.fillRect(cell);
        }

        g.setColour(white(used ? 0.8 : 0.1));
        g.setFont(codeFont);

        const auto type = i < types.size() ? types[i] : static_cast<int>(IntegerType);
        const auto id = type == FloatType ? kolt::Types::ID::Float : kolt::Types::ID::Integer;
        g.drawText(kolt::Types::getCppValueString(values[i], id), cell, juce::Justification::centred, true);
    }
}

} // namespace runa::fixobj
