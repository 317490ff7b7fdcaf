/*
 * Checks `kqList`, a doubly linked list ending in a sentinel node. `head` is the first node, or
 * the sentinel when the list is empty. The first node's `prev` is null, the sentinel's `next` is
 * null and the sentinel's `prev` is the last node. `insert(pos, v)` links a new node before `pos`
 * and returns it, and `erase` returns the node after what it removed, with a range erase treated
 * as half-open. The tests also cover a stable `merge` that empties the other list, `moveIn`, which
 * relinks an existing node, and `swap`.
 */
#include "kqlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A value with a tag, so that a merge shows which list an equal element came from.
struct Tagged {
    int key = 0;
    // The tag records which list an element came from; it plays no part in comparisons.
    char tag = ' ';
};

// Compares keys only, so two elements with equal keys are neither less than the other, and their
// order after a merge shows whether it is stable.
bool lessByKey(Tagged& a, Tagged& b) {
    return a.key < b.key;
}

// Inserting before the sentinel appends, so the list keeps the order of `keys`. The caller deletes
// the list.
kqList<Tagged>* makeList(const std::vector<int>& keys, char tag) {
    auto* list = new kqList<Tagged>;
    for (int key : keys)
        list->insert(list->sentinel, Tagged{key, tag});
    return list;
}

std::string render(const kqList<Tagged>& list) {
    std::string out;
    for (const Tagged& item : list)
        out += std::to_string(item.key) + item.tag + ' ';
    return out;
}

template <class T>
std::vector<T> values(const kqList<T>& list) {
    // Walks the `next` links from `head` to the sentinel, so the sentinel's own value is never
    // included.
    std::vector<T> out;
    for (auto node = list.head; node != list.sentinel; node = node->next)
        out.push_back(node->value);
    return out;
}

TEST(KqList, NewListIsEmptyAndAppendMakesTheHead) {
    kqList<int> list;
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.head, list.sentinel);
    // The sentinel holds a value-initialised element, 0 for int.
    EXPECT_EQ(list.sentinel->value, 0);
    EXPECT_TRUE(values(list).empty());
    auto node = list.insert(list.sentinel, 7);
    EXPECT_EQ(list.head, node);
    EXPECT_EQ(node->prev, nullptr);
    EXPECT_EQ(list.sentinel->prev, node);
    EXPECT_EQ(list.sentinel->next, nullptr);
}

TEST(KqList, InsertBeforeHeadAndEraseHead) {
    kqList<int> list;
    list.insert(list.sentinel, 2);
    list.insert(list.sentinel, 3);
    list.insert(list.head, 1);
    EXPECT_EQ(values(list), (std::vector<int>{1, 2, 3}));
    auto next = list.erase(list.head);
    EXPECT_EQ(list.head, next);
    EXPECT_EQ(next->value, 2);
    EXPECT_EQ(next->prev, nullptr);
    // Erasing the last real node returns the sentinel.
    next = list.erase(list.head->next);
    EXPECT_EQ(next, list.sentinel);
    EXPECT_EQ(values(list), (std::vector<int>{2}));
}

TEST(KqList, EraseAllLeavesAReusableList) {
    kqList<int> list;
    for (int i = 0; i < 4; ++i)
        list.insert(list.sentinel, i);
    // The range from `head` to the sentinel covers every real node, and the list stays usable
    // afterwards.
    auto last = list.erase(list.head, list.sentinel);
    EXPECT_EQ(last, list.sentinel);
    EXPECT_TRUE(list.isEmpty());
    list.insert(list.sentinel, 9);
    EXPECT_EQ(values(list), (std::vector<int>{9}));
}

TEST(KqList, EraseRangeInTheMiddle) {
    kqList<int> list;
    for (int i = 1; i <= 5; ++i)
        list.insert(list.sentinel, i);
    // `first` is 2 and `last` is 4. The half-open range removes 2 and 3, keeps 4 and returns it.
    auto first = list.head->next;
    auto last = first->next->next;
    EXPECT_EQ(list.erase(first, last), last);
    EXPECT_EQ(values(list), (std::vector<int>{1, 4, 5}));
}

TEST(KqList, MergeIsStableWithTheReceiverFirst) {
    const struct {
        std::vector<int> mine;
        std::vector<int> theirs;
        const char* expected;
    } cases[] = {
        {{1, 3, 5}, {2, 3, 4}, "1a 2b 3a 3b 4b 5a "},
        {{}, {4, 6}, "4b 6b "},
        {{4, 6}, {}, "4a 6a "},
        {{5}, {1, 2}, "1b 2b 5a "},
        {{1, 2}, {5, 6}, "1a 2a 5b 6b "},
    };
    for (const auto& c : cases) {
        auto* mine = makeList(c.mine, 'a');
        auto* theirs = makeList(c.theirs, 'b');
        mine->merge(*theirs, lessByKey);
        EXPECT_EQ(render(*mine), c.expected);
        EXPECT_TRUE(theirs->isEmpty());
        delete mine;
        delete theirs;
    }
}

TEST(KqList, MergeWithItselfChangesNothing) {
    auto* list = makeList({1, 2, 3}, 'a');
    // Merging a list into itself leaves its order and its tags unchanged.
    list->merge(*list, lessByKey);
    EXPECT_EQ(render(*list), "1a 2a 3a ");
    delete list;
}

// The node itself moves, so a move needs no memory; both lists stay linked both ways.
TEST(KqList, MoveInTakesTheNodeItselfFromTheOtherList) {
    const struct {
        // Positions count from the head. Case {0, 2} moves 1 from the source to stand before the
        // receiver's sentinel, giving 7, 8, 1.
        int from; // the position of the node moved: 0 the head, 2 the last
        int to;   // the position in the receiver it stands before: 2 the sentinel
        std::vector<int> source;
        std::vector<int> receiver;
    } cases[] = {
        {0, 2, {2, 3}, {7, 8, 1}},
        {1, 0, {1, 3}, {2, 7, 8}},
        {2, 1, {1, 2}, {7, 3, 8}},
    };
    for (const auto& c : cases) {
        kqList<int> source;
        kqList<int> receiver;
        for (int value : {1, 2, 3})
            source.insert(source.sentinel, value);
        for (int value : {7, 8})
            receiver.insert(receiver.sentinel, value);
        auto node = source.head;
        for (int i = 0; i < c.from; ++i)
            node = node->next;
        auto pos = receiver.head;
        for (int i = 0; i < c.to; ++i)
            pos = pos->next;
        receiver.moveIn(pos, source, node);
        EXPECT_EQ(values(source), c.source);
        EXPECT_EQ(values(receiver), c.receiver);
        // The moved node sits directly before `pos` in the receiver.
        EXPECT_EQ(pos->prev, node);
        std::vector<int> backwards;
        // The `prev` links are walked back from the sentinel until null, so a broken backward link
        // shows up even when the forward order is right.
        for (auto back = receiver.sentinel->prev; back != nullptr; back = back->prev)
            backwards.insert(backwards.begin(), back->value);
        EXPECT_EQ(backwards, c.receiver);
    }
}

TEST(KqList, SwapExchangesTheWholeLists) {
    kqList<int> left;
    kqList<int> right;
    left.insert(left.sentinel, 1);
    right.insert(right.sentinel, 2);
    right.insert(right.sentinel, 3);
    left.swap(right);
    EXPECT_EQ(values(left), (std::vector<int>{2, 3}));
    EXPECT_EQ(values(right), (std::vector<int>{1}));
}

struct Counted {
    // Counts live instances, so the test can see whether destroying a list destroyed the objects
    // its pointers refer to.
    static int alive;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};
int Counted::alive = 0;

TEST(KqList, DestroyingAListOfPointersKeepsThePointees) {
    Counted first;
    Counted second;
    {
        kqList<Counted*> list;
        list.insert(list.sentinel, &first);
        list.insert(list.sentinel, &second);
        list.erase(list.head);
    }
    // Both the erase and the list's destruction remove only nodes holding pointers, so both
    // pointees are still counted.
    EXPECT_EQ(Counted::alive, 2);
}

} // namespace
