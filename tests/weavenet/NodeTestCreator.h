#pragma once

// Builds a node class of the node library inside an opaque node, as the
// node descriptions' creators do: the object in the node's storage, the
// callbacks the class has, its parameters, and the defaults applied as the
// host applies them.

#include "weavenet/hosting/ExternalData.h"
#include "weavenet/hosting/OpaqueNode.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

namespace weavenet
{
namespace test
{

template <class T, class = void>
struct HasFrames : std::false_type
{
};

template <class T>
struct HasFrames<T, std::void_t<decltype(std::declval<T&>().processFrame(std::declval<OpaqueNode::MonoFrame&>()))>>
    : std::true_type
{
};

template <class T, class = void>
struct HasExternalData : std::false_type
{
};

template <class T>
struct HasExternalData<
    T, std::void_t<decltype(std::declval<T&>().setExternalData(std::declval<const kolt::ExternalData&>(), 0))>>
    : std::true_type
{
};

/** Fills n with a new T and returns it; the parameter defaults are applied. */
template <class T>
T& createNode(OpaqueNode& n, bool isPolyphonic)
{
    n.destroyObject();
    n.allocateObjectSpace(static_cast<std::int32_t>(sizeof(T)));
    auto* obj = new (n.getObjectPtr()) T();

    n.destructFunc = [](void* o) { static_cast<T*>(o)->~T(); };
    n.prepareFunc = [](void* o, PrepareSpecs* ps) { static_cast<T*>(o)->prepare(*ps); };
    n.resetFunc = [](void* o) { static_cast<T*>(o)->reset(); };
    n.processFunc = [](void* o, ProcessData& d) { static_cast<T*>(o)->process(d); };

    if constexpr (HasFrames<T>::value)
    {
        n.monoFrameFunc = [](void* o, OpaqueNode::MonoFrame& f) { static_cast<T*>(o)->processFrame(f); };
        n.stereoFrameFunc = [](void* o, OpaqueNode::StereoFrame& f) { static_cast<T*>(o)->processFrame(f); };
    }

    if constexpr (HasExternalData<T>::value)
        n.externalDataFunc = [](void* o, const kolt::ExternalData& d, std::int32_t index)
        { static_cast<T*>(o)->setExternalData(d, index); };

    n.isPoly = isPolyphonic;
    n.numChannels = -1;

    ParameterDescriptionList list;
    obj->createParameters(list);
    n.fillParameterList(list);

    for (const auto& p : n.getParameterList())
        p.call(p.defaultValue);

    return *obj;
}

/** Sets parameter index of a filled node. */
inline void setParameter(OpaqueNode& n, int index, double value)
{
    n.getParameterList()[index].call(value);
}

/** Builds the parameter descriptions of a node object and calls the
    indexed ones with their values, as a host's parameters do. */
template <class Node>
void setParameters(Node& node, std::initializer_list<std::pair<int, double>> values)
{
    ParameterDescriptionList list;
    node.createParameters(list);

    for (const auto& [index, value] : values)
        list[index].call(value);
}

/** The block of a buffer, for a node's process function. */
inline ProcessData processDataOf(juce::AudioBuffer<float>& b)
{
    ProcessData d;
    d.data = const_cast<float**>(b.getArrayOfWritePointers());
    d.numChannels = b.getNumChannels();
    d.numSamples = b.getNumSamples();
    return d;
}

inline void processBlock(OpaqueNode& n, juce::AudioBuffer<float>& b)
{
    auto d = processDataOf(b);
    n.process(d);
}

/** The first two channels of the buffer, frame by frame. */
inline void processStereoFrames(OpaqueNode& n, juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        OpaqueNode::StereoFrame f{b.getSample(0, i), b.getSample(1, i)};
        n.processStereoFrame(f);
        b.setSample(0, i, f[0]);
        b.setSample(1, i, f[1]);
    }
}

/** The same samples in every channel, bit for bit. */
inline bool equal(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample(c, i) != b.getSample(c, i))
                return false;

    return true;
}

/** Writes the picture into the working folder, for looking at it. */
inline bool writePng(const juce::Image& img, const juce::String& fileName)
{
    auto file = juce::File::getCurrentWorkingDirectory().getChildFile(fileName);
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(img, out);
}

} // namespace test
} // namespace weavenet
