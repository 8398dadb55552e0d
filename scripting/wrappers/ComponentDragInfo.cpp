/*
 * Runs a drag that a script starts from one of its components, with a script function drawing the
 * drag image. onDragRequest creates the ComponentDragInfo and runs the paint routine; the finished
 * draw actions come back in newPaintActionsAvailable, which starts the drag the first time and
 * swaps the image while it is running. During the drag, isInterestedInDragSource looks up the
 * component under the mouse and asks the script whether it is a valid target. itemDropped or
 * dragOperationEnded then calls the drag callback once and releases the drag state.
 */
#include "scripting/wrappers/ComponentDragInfo.h"

#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "scripting/graphics/GraphicsObject.h"
#include "scripting/graphics/ScriptConversions.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

namespace runa
{

namespace drag_info_cpp
{

ProcessorWithScriptingContent* processorOf(ScriptContentComponent::ScriptComponent* sc)
{
    return sc != nullptr ? sc->getScriptProcessor() : nullptr;
}

double transformScale(const juce::Component* c)
{
    if (!c->isTransformed())
        return 1.0;

    // Averages the sizes of the two diagonal entries: factors of 2 and 1 give 1.5, and a mirrored
    // axis of -1 counts as 1. Translation plays no part.
    const auto t = c->getTransform();
    return (std::abs(static_cast<double>(t.mat00)) + std::abs(static_cast<double>(t.mat11))) * 0.5;
}

} // namespace drag_info_cpp

ScriptContentComponent::ComponentDragInfo::ComponentDragInfo(ScriptContentComponent* p, ScriptComponent* s,
                                                             const juce::var& d)
    : parent(p), source(juce::var(s)), description(d),
      paintRoutine(drag_info_cpp::processorOf(s), d.getProperty("paintRoutine", {}), 2),
      dragCallback(drag_info_cpp::processorOf(s), d.getProperty("dragCallback", {}), 1)
{
    // Both functions are needed. Otherwise graphics stays empty, getHandler() returns null and no
    // drag image is painted.
    if (!static_cast<bool>(paintRoutine) || !static_cast<bool>(dragCallback))
        return;

    graphics = juce::var(new ScriptingObjects::GraphicsObject(drag_info_cpp::processorOf(s), s));
    paintRoutine.retainFunction();
    dragCallback.retainFunction();
    paintRoutine.setThisObject(s);
    dragCallback.setThisObject(s);
    getHandler()->addDrawActionListener(this);
}

ScriptContentComponent::ComponentDragInfo::~ComponentDragInfo()
{
    if (auto* h = getHandler())
        h->removeDrawActionListener(this);

    // Deleting the placeholder also removes it from the source widget, as JUCE components leave
    // their parent when destroyed.
    description = juce::var();
    placeholder = nullptr;
}

DrawActions::Handler* ScriptContentComponent::ComponentDragInfo::getHandler() const
{
    // The handler lives inside the graphics object, so it may be used only as long as the graphics
    // value is held.
    auto* g = dynamic_cast<ScriptingObjects::GraphicsObject*>(graphics.getObject());
    return g != nullptr ? &g->getDrawHandler() : nullptr;
}

void ScriptContentComponent::ComponentDragInfo::runPaintRoutine()
{
    auto* sc = dynamic_cast<ScriptComponent*>(source.getObject());

    if (!static_cast<bool>(paintRoutine) || sc == nullptr || getHandler() == nullptr)
        return;

    const auto area = ScriptConversions::rectangleFromVar(description.getProperty("area", {}));
    auto* info = new juce::DynamicObject();
    juce::var infoVar(info);

    // The routine draws in its own coordinates, so a given area loses its position: [10, 20, 100,
    // 50] is passed on as [0, 0, 100, 50]. Without a usable area the component's local bounds are
    // taken.
    if (area.getWidth() > 0.0f && area.getHeight() > 0.0f)
        info->setProperty("area", juce::Array<juce::var>{0, 0, area.getWidth(), area.getHeight()});
    else
        info->setProperty("area", sc->getLocalBounds(0.0f));

    info->setProperty("source", sc->getName().toString());
    info->setProperty("target", targetId);
    info->setProperty("valid", valid);

    auto thisObject = paintRoutine.getThisObject();
    juce::var args[2] = {graphics, infoVar};
    getHandler()->beginDrawing();
    const auto r =
        paintRoutine.callSync(juce::var::NativeFunctionArgs(thisObject.isObject() ? thisObject : source, args, 2));
    juce::ignoreUnused(r);
    // Reached even if the routine failed, so that beginDrawing is always matched by a flush.
    getHandler()->flush();
}

void ScriptContentComponent::ComponentDragInfo::newPaintActionsAvailable()
{
    // A repaint during the drag exchanges the image only; starting again would open a second drag.
    if (parent->isDragOperationRunning())
    {
        const auto [img, s] = renderDragImage(true);

        if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor(parent))
            container->setCurrentDragImage(juce::ScaledImage(img, s));

        return;
    }

    if (sourceWidget == nullptr)
        return;

    const auto offset = readOffset(description);
    const auto area = ScriptConversions::intRectangleFromVar(description.getProperty("area", {}));
    juce::Component* dragSource = sourceWidget;

    // An area narrows the drag source to a part of the widget. A hidden child with the area's
    // bounds stands in for it, since JUCE wants a component as the source.
    if (area.getWidth() > 0 && area.getHeight() > 0)
    {
        placeholder = std::make_unique<juce::Component>();
        sourceWidget->addChildComponent(placeholder.get());
        placeholder->setBounds(area);
        dragSource = placeholder.get();
    }

    const auto [img, s] = renderDragImage(true);
    // A null offset leaves the placing of the image to the drag container.
    parent->startDragOperation(description, dragSource, juce::ScaledImage(img, s),
                               offset.has_value() ? &*offset : nullptr);
}

std::optional<juce::Point<int>> ScriptContentComponent::ComponentDragInfo::readOffset(const juce::var& d)
{
    const auto v = d.getProperty("offset", juce::var::undefined());

    // A missing offset and a value that is not a point both give no offset. Fractions are cut off
    // toward zero, so (3.7, -2.9) becomes (3, -2).
    if (v.isUndefined() || v.isVoid())
        return std::nullopt;

    auto r = juce::Result::ok();
    const auto p = ScriptConversions::pointFromVar(v, &r);

    if (r.failed())
        return std::nullopt;

    return juce::Point<int>(static_cast<int>(p.x), static_cast<int>(p.y));
}

std::pair<juce::Image, double> ScriptContentComponent::ComponentDragInfo::renderDragImage(bool refresh)
{
    if (!refresh && image.isValid())
        return {image, scale};

    auto* sc = dynamic_cast<ScriptComponent*>(source.getObject());
    const auto area = ScriptConversions::rectangleFromVar(description.getProperty("area", {}));
    int w = juce::roundToInt(area.getWidth());
    int h = juce::roundToInt(area.getHeight());

    // Without an area the image covers the whole component.
    if (area.isEmpty() && sc != nullptr)
    {
        w = sc->getPosition().getWidth();
        h = sc->getPosition().getHeight();
    }

    scale = 1.0;

    // Multiplies the scales up the parent chain, so the image has enough pixels for the zoom on
    // screen. A widget scaled by 2 in a parent scaled by 1.5 gives 3, and a 100 x 40 component
    // gets a 300 x 120 image. The scale returned with it brings the image back to its logical
    // size.
    for (auto* c = sourceWidget; c != nullptr; c = c->getParentComponent())
        scale *= drag_info_cpp::transformScale(c);

    // At least one pixel per side, since an image needs a positive size.
    image = juce::Image(juce::Image::ARGB, juce::jmax(1, static_cast<int>(w * scale)),
                        juce::jmax(1, static_cast<int>(h * scale)), true);

    if (auto* handler = getHandler())
    {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(static_cast<float>(scale)));
        DrawActions::Handler::Iterator it(handler);

        while (auto* a = it.getNextAction())
            a->perform(g);
    }

    return {image, scale};
}

bool ScriptContentComponent::ComponentDragInfo::findTarget(bool force, juce::var& id)
{
    if (!parent->isDragOperationRunning())
        return false;

    // Unless forced, a target found earlier is answered from the cache without looking at the
    // mouse position.
    if (!force && targetId.isNotEmpty())
    {
        id = targetId;
        return true;
    }

    const auto screen = parent->getMouseScreenPosition();
    const auto p = parent->getLocalPoint(nullptr, screen).roundToInt();
    targetId = {};

    // Goes from the last wrapper to the first, so the one with the higher index wins where widgets
    // overlap.
    for (int i = parent->getNumWrappers(); --i >= 0;)
    {
        auto* w = parent->getWrapper(i);
        auto* widget = w != nullptr ? w->getComponent() : nullptr;

        // Widget bounds are relative to the widget's parent, which may be nested, so they are
        // converted to this component's coordinates before the hit test.
        if (widget == nullptr || !parent->getLocalArea(widget->getParentComponent(), widget->getBounds()).contains(p))
            continue;

        auto* found = w->getScriptComponent();

        // Both the component left and the one entered repaint, and only on a change, so moving
        // within one target causes no repaints.
        if (found != target)
        {
            if (target != nullptr)
                target->sendRepaintMessage();

            if (found != nullptr)
                found->sendRepaintMessage();

            target = found;
        }

        targetId = target != nullptr ? target->getName().toString() : juce::String();
        id = targetId;
        return true;
    }

    if (target != nullptr)
        target->sendRepaintMessage();

    target = nullptr;
    valid = false;
    return false;
}

bool ScriptContentComponent::ComponentDragInfo::retarget()
{
    // Compares the targets before and after a forced search; the id itself is not needed.
    auto* before = target;
    juce::var id;
    findTarget(true, id);
    return before != target;
}

bool ScriptContentComponent::ComponentDragInfo::checkValidity(bool refresh)
{
    if (!refresh)
        return valid;

    // Stays true when the description has no callable isValid function, the script lock is refused
    // or the call fails.
    juce::var answer(true);
    const auto f = description.getProperty("isValid", {});
    auto* sc = dynamic_cast<ScriptComponent*>(source.getObject());

    if (RunaJavascriptEngine::isCallableValue(f) && sc != nullptr)
    {
        auto* p = sc->getScriptProcessor();
        auto* mc = p != nullptr ? p->getMainController() : nullptr;

        if (mc != nullptr)
        {
            // The function runs synchronously on the script engine, so the lock is held for the
            // whole call.
            const LockHelpers::SafeLock sl(mc, LockHelpers::Type::ScriptLock);

            if (!sl.isRefused())
            {
                WeakCallbackHolder holder(p, f, 1);
                holder.retainFunction();
                holder.setThisObject(sc);
                juce::var arg(targetId);
                juce::var result;

                if (holder.callSync(&arg, 1, &result).wasOk())
                    answer = result;
            }
        }
    }

    if (target != nullptr)
        target->sendRepaintMessage();

    valid = static_cast<bool>(answer);
    return valid;
}

void ScriptContentComponent::ComponentDragInfo::finish()
{
    placeholder = nullptr;

    // The arguments copy the verdict and the id before targetId is cleared below.
    juce::var args[2] = {valid, targetId};
    dragCallback.call(args, 2);
    targetId = {};

    if (target != nullptr)
    {
        // The repaint is posted and so runs after the caller has released the drag; the counted
        // pointer keeps the component alive until then.
        ScriptComponent::Ptr t(target);
        juce::MessageManager::callAsync([t]() { t->sendRepaintMessage(); });
    }

    finished = true;
}

//==============================================================================
void ScriptContentComponent::startDragOperation(const juce::var& d, juce::Component* sourceComponent,
                                                const juce::ScaledImage& img, const juce::Point<int>* offset)
{
    startDragging(d, sourceComponent, img, false, offset, nullptr);
}

bool ScriptContentComponent::onDragRequest(int kind, ScriptComponent* source, juce::var& data)
{
    switch (kind)
    {
    case 0:
    {
        // a start from the script thread is taken on the message thread
        if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
        {
            // Either side may be deleted before the message arrives: the safe pointer then turns
            // null, while the counted pointer keeps the source. The result true means that the
            // request was posted, as the real start can still be refused if another drag is
            // active.
            juce::Component::SafePointer<ScriptContentComponent> safeThis(this);
            ScriptComponent::Ptr keep(source);
            auto copy = data;

            juce::MessageManager::callAsync(
                [safeThis, keep, copy]() mutable
                {
                    if (safeThis != nullptr)
                        safeThis->onDragRequest(0, keep.get(), copy);
                });
            return true;
        }

        // One drag at a time; a second start is refused until the first has been released.
        if (currentDrag != nullptr)
            return false;

        currentDrag = std::make_unique<ComponentDragInfo>(this, source, data);

        for (auto* w : wrappers)
        {
            if (w != nullptr && w->getScriptComponent() == source)
            {
                // The widget must be known before painting, because newPaintActionsAvailable
                // returns without starting a drag when it is null.
                currentDrag->setSourceWidget(w->getComponent());
                currentDrag->runPaintRoutine();
            }
        }

        return true;
    }
    case 2:
        if (currentDrag == nullptr)
            return false;

        currentDrag->runPaintRoutine();
        return true;
    case 3:
        return currentDrag != nullptr && currentDrag->findTarget(false, data);
    default:
        return false;
    }
}

bool ScriptContentComponent::isInterestedInDragSource(const SourceDetails&)
{
    if (!isDragOperationRunning() || currentDrag == nullptr)
        return false;

    auto* before = currentDrag->getTarget();
    juce::var id;
    currentDrag->findTarget(true, id);

    // JUCE asks repeatedly while the mouse moves, so the script's isValid function is run only
    // when the target has changed; otherwise the last verdict is reused.
    if (before == currentDrag->getTarget())
        return currentDrag->isValid();

    return currentDrag->checkValidity(true);
}

void ScriptContentComponent::itemDropped(const SourceDetails&)
{
    if (!isDragOperationRunning() || currentDrag == nullptr)
        return;

    // The finished flag keeps the drag callback from being called twice for one drag.
    if (!currentDrag->isFinished())
        currentDrag->finish();

    currentDrag = nullptr;
}

void ScriptContentComponent::dragOperationEnded(const juce::DragAndDropTarget::SourceDetails&)
{
    // Covers drags that end without a drop on this component. After a drop handled by itemDropped,
    // currentDrag is already null and nothing is called again.
    if (currentDrag != nullptr && !currentDrag->isFinished())
        currentDrag->finish();

    currentDrag = nullptr;
}

} // namespace runa
