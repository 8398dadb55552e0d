#include "ui/data/VariantBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace juce
{
namespace
{

/** A buffer of n samples holding 0, 1, 2, ... */
VariantBuffer::Ptr counting(int n)
{
    VariantBuffer::Ptr b = new VariantBuffer(n);

    for (int i = 0; i < n; ++i)
        b->setSample(i, static_cast<float>(i));

    return b;
}

std::vector<float> samplesOf(const VariantBuffer& b)
{
    std::vector<float> v;

    for (int i = 0; i < b.getNumSamples(); ++i)
        v.push_back(b.getReadPointer()[i]);

    return v;
}

TEST(VariantBuffer, ForeignDataIsReferredToNotCopied)
{
    float data[4] = {0.0f, 0.5f, 1.0f, -0.25f};

    struct Case
    {
        float* data;
        int size;
        int expectedSize;
    };

    for (const auto& c :
         {Case{data, 4, 4}, Case{data + 1, 2, 2}, Case{nullptr, 4, 0}, Case{data, 0, 0}, Case{data, -3, 0}})
    {
        VariantBuffer::Ptr fromConstructor = new VariantBuffer(c.data, c.size);
        VariantBuffer::Ptr fromCall = counting(8);
        fromCall->referToData(c.data, c.size);

        for (auto* b : {fromConstructor.get(), fromCall.get()})
        {
            ASSERT_EQ(b->getNumSamples(), c.expectedSize) << c.size;

            if (c.expectedSize == 0)
            {
                EXPECT_EQ(b->getReadPointer(), nullptr);
                EXPECT_THROW(b->getSample(0), String);
                EXPECT_EQ(b->toDebugString(), "Buffer (size: 0)");
            }
            else
            {
                EXPECT_EQ(b->getReadPointer(), c.data);
            }
        }
    }

    VariantBuffer view(data, 4);
    view.setSample(1, 0.75f);
    EXPECT_FLOAT_EQ(data[1], 0.75f);
    data[3] = 2.0f;
    EXPECT_DOUBLE_EQ(static_cast<double>(view.getSample(3)), 2.0);
    EXPECT_EQ(view.toDebugString(), "Buffer (size: 4), Max: 2.000, RMS: 1.179");
}

TEST(VariantBuffer, RangeReferencesAreClampedIntoTheOtherBuffer)
{
    struct Case
    {
        int offset;
        int count;
        int expectedStart;
        int expectedSize;
    };

    const Case cases[] = {
        {0, -1, 0, 10}, {4, -1, 4, 6}, {4, 3, 4, 3},   {-5, 2, 0, 2},    {8, 5, 8, 2},
        {3, 0, 3, 0},   {10, 1, 0, 0}, {12, -1, 0, 0}, {0, 1000, 0, 10}, {9, -7, 9, 1},
    };

    for (const auto& c : cases)
    {
        auto other = counting(10);
        VariantBuffer::Ptr fromConstructor = new VariantBuffer(other.get(), c.offset, c.count);
        VariantBuffer::Ptr fromCall = new VariantBuffer(3);
        fromCall->referToBuffer(other.get(), c.offset, c.count);

        for (auto* b : {fromConstructor.get(), fromCall.get()})
        {
            ASSERT_EQ(b->getNumSamples(), c.expectedSize) << c.offset << ", " << c.count;

            if (c.expectedSize > 0)
            {
                EXPECT_EQ(b->getReadPointer(), other->getReadPointer() + c.expectedStart);
                EXPECT_FLOAT_EQ(b->getReadPointer()[c.expectedSize - 1],
                                static_cast<float>(c.expectedStart + c.expectedSize - 1));
            }
        }
    }
}

TEST(VariantBuffer, RangeViewSharesAndKeepsTheOtherBuffer)
{
    auto other = counting(6);
    auto* raw = other.get();
    VariantBuffer::Ptr view = new VariantBuffer(raw, 2, 3);
    EXPECT_EQ(raw->getReferenceCount(), 2);

    view->setSample(0, 9.0f);
    EXPECT_FLOAT_EQ(raw->getReadPointer()[2], 9.0f);
    other = nullptr;

    // the view is now the only holder of the other buffer
    EXPECT_EQ(raw->getReferenceCount(), 1);
    EXPECT_EQ(samplesOf(*view), (std::vector<float>{9.0f, 3.0f, 4.0f}));

    auto replacement = counting(2);
    view->referToBuffer(replacement.get(), 0);
    EXPECT_EQ(replacement->getReferenceCount(), 2);
    EXPECT_EQ(samplesOf(*view), (std::vector<float>{0.0f, 1.0f}));

    view->referToData(nullptr, 0);
    EXPECT_EQ(replacement->getReferenceCount(), 1);
    EXPECT_EQ(view->getNumSamples(), 0);

    view->referToBuffer(replacement.get(), 1);
    view->referToBuffer(nullptr, 0);
    EXPECT_EQ(view->getNumSamples(), 0);
    EXPECT_EQ(replacement->getReferenceCount(), 1);
}

TEST(VariantBuffer, ReferringIntoItselfNarrowsWithoutACycle)
{
    auto b = counting(8);
    b->referToBuffer(b.get(), 2, 3);
    EXPECT_EQ(b->getReferenceCount(), 1);
    EXPECT_EQ(samplesOf(*b), (std::vector<float>{2.0f, 3.0f, 4.0f}));

    // a buffer re-pointed into a view of itself keeps its own samples
    auto owner = counting(8);
    VariantBuffer::Ptr view = new VariantBuffer(owner.get(), 4);
    owner->referToBuffer(view.get(), 1, 2);
    EXPECT_EQ(view->getReferenceCount(), 1);
    EXPECT_EQ(samplesOf(*owner), (std::vector<float>{5.0f, 6.0f}));
    EXPECT_EQ(samplesOf(*view), (std::vector<float>{4.0f, 5.0f, 6.0f, 7.0f}));

    // foreign data inside the current samples stays valid as well
    auto whole = counting(8);
    whole->referToData(whole->getWritePointer() + 6, 2);
    EXPECT_EQ(samplesOf(*whole), (std::vector<float>{6.0f, 7.0f}));
}

} // namespace
} // namespace juce
