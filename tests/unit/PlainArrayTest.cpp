// The framework's array: insertions and removals at every position across
// the growth of its block, and sizes that keep or zero what they should.
// Built for Wine and, under the address sanitizer, for the host.
#include "framework/CPlainArray.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct Entry {
    int key;
    void* value;
};

std::vector<int> Keys(const CPlainArray<Entry>& a)
{
    std::vector<int> keys;
    for (size_t i = 0; i < a.GetSize(); ++i)
        keys.push_back(a[i].key);
    return keys;
}

TEST(PlainArray, InsertAndRemoveAtEveryPosition)
{
    // Enough insertions to grow the block several times (8, 16, 32, 64).
    CPlainArray<Entry> a;
    std::vector<int> model;
    for (int i = 0; i < 50; ++i) {
        const size_t at = static_cast<size_t>(i * 7) % (model.size() + 1);
        ASSERT_TRUE(a.InsertAt(at, Entry{i, &model}));
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), i);
        ASSERT_EQ(model, Keys(a)) << "after inserting " << i << " at " << at;
    }
    struct Case { const char* what; size_t at; };
    const Case cases[] = {{"first", 0}, {"last", 48}, {"middle", 20}, {"new first", 0}};
    for (const Case& c : cases) {
        a.RemoveAt(c.at);
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(c.at));
        EXPECT_EQ(model, Keys(a)) << c.what;
    }
    EXPECT_EQ(&model, a[0].value);
}

TEST(PlainArray, SetSizeKeepsTheFirstAndZeroesTheNew)
{
    CPlainArray<unsigned char> a;
    ASSERT_TRUE(a.SetSize(4));
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(0, a[i]);
        a[i] = static_cast<unsigned char>(0xA0 + i);
    }
    ASSERT_TRUE(a.SetSize(2));
    ASSERT_TRUE(a.SetSize(5000));
    const unsigned char kept[] = {0xA0, 0xA1};
    for (size_t i = 0; i < a.GetSize(); ++i)
        ASSERT_EQ(i < 2 ? kept[i] : 0, a[i]) << "element " << i;

    // A size whose bytes a size_t cannot count is refused, and leaves the
    // array as it was.
    CPlainArray<Entry> entries;
    ASSERT_TRUE(entries.InsertAt(0, Entry{7, nullptr}));
    EXPECT_FALSE(entries.SetSize(static_cast<size_t>(-1) / sizeof(Entry) + 1));
    EXPECT_EQ(std::vector<int>{7}, Keys(entries));
}

}  // namespace
