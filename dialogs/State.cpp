#include "dialogs/State.h"

#include "dialogs/Dialog.h"

namespace runa::multipage
{

State::State(const juce::var& initialData, const juce::File& root) : juce::Thread("Tasks"), rootFolder(root)
{
    reset(initialData);
}

State::~State()
{
    stopJobs();
}

void State::stopJobs()
{
    signalThreadShouldExit();
    notify();
    stopThread(StopTimeoutMs);

    const juce::ScopedLock sl(jobLock);
    jobs.clear();
}

void State::reset(const juce::var& data)
{
    stopJobs();
    currentMessage = {};

    const auto gs = data.getProperty("GlobalState", {});
    globalState = gs.getDynamicObject() != nullptr ? gs : juce::var(new juce::DynamicObject());

    assets.clear();

    if (const auto* list = data.getProperty("Assets", {}).getArray())
        assets.addArray(*list);
}

void State::finish()
{
    stopJobs();

    if (hasCustomFunction("onFinish"))
        callCustomFunction("onFinish", juce::var::NativeFunctionArgs({}, nullptr, 0));
}

void State::setCustomFunction(const juce::Identifier& name, CustomFunction f)
{
    const juce::ScopedLock sl(functionLock);

    if (f)
        customFunctions[name.toString()] = std::move(f);
    else
        customFunctions.erase(name.toString());
}

bool State::hasCustomFunction(const juce::Identifier& name) const
{
    const juce::ScopedLock sl(functionLock);
    return customFunctions.count(name.toString()) != 0;
}

juce::var State::callCustomFunction(const juce::Identifier& name, const juce::var::NativeFunctionArgs& args)
{
    CustomFunction f;

    {
        const juce::ScopedLock sl(functionLock);
        const auto it = customFunctions.find(name.toString());

        if (it == customFunctions.end())
            return {};

        // called outside the lock: the function may replace itself
        f = it->second;
    }

    return f(args);
}

void State::addJob(Job job)
{
    {
        const juce::ScopedLock sl(jobLock);
        jobs.push_back(std::move(job));
    }

    if (isThreadRunning())
        notify();
    else
        startThread();
}

int State::getNumPendingJobs() const
{
    const juce::ScopedLock sl(jobLock);
    return static_cast<int>(jobs.size());
}

juce::var State::getDocument() const
{
    const juce::ScopedLock sl(documentLock);
    return document;
}

void State::setDocument(const juce::var& d)
{
    const juce::ScopedLock sl(documentLock);
    document = d;
}

Dialog* State::getFirstDialog() const
{
    for (const auto& d : currentDialogs)
        if (d != nullptr)
            return d.getComponent();

    return nullptr;
}

void State::run()
{
    while (!threadShouldExit())
    {
        Job job;

        {
            const juce::ScopedLock sl(jobLock);

            if (!jobs.empty())
            {
                job = std::move(jobs.front());
                jobs.pop_front();
            }
        }

        if (job)
            job(*this);
        else
            wait(-1);
    }
}

} // namespace runa::multipage
