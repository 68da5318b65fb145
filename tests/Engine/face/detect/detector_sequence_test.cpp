// Detector sequences in block storages: creation, growth across blocks, the
// free list of seqClear, removal, refused growth and the partition.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "det_internal.h"

namespace {

// Addresses are compared as integers, because ordering pointers into separate allocations with <
// has no guaranteed result in C++.
uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

int storageBlocks(const DetMemStorage* st)
{
    // Spare blocks behind the current one count too, so the number grows only when the storage
    // really gains a block.
    int n = 0;
    for (const DetStorageBlock* b = st->bottom; b; b = b->next)
        ++n;
    return n;
}

// Ring invariants: first indices follow the counts, the counts add up to the
// total, every block but the last is full, the data lies 8-byte aligned inside
// a block of the storage and no two blocks overlap.
void expectSoundRing(const DetSequence* s)
{
    // An empty sequence has no ring to walk, and the do loop below would dereference null. Its
    // counts must be zero as well.
    if (!s->first) {
        EXPECT_EQ(s->total, 0);
        EXPECT_EQ(s->capacity, 0);
        return;
    }
    const int32_t es = s->elemSize;
    int32_t index = 0, slots = 0;
    std::vector<std::pair<uintptr_t, uintptr_t>> spans;
    const DetSeqBlock* b = s->first;
    do {
        EXPECT_EQ(b->startIndex, index);
        EXPECT_EQ(addr(b->data) % 8, 0u);
        // The blocks form a closed ring, so the check also covers the link from the last block
        // back to the first.
        EXPECT_EQ(b->next->prev, b);
        const bool last = b->next == s->first;
        // A full block's count is its capacity. Only the last block may have room left, and there
        // the capacity is what fits between data and blockMax.
        const int32_t cap = last ? static_cast<int32_t>((s->blockMax - b->data) / es) : b->count;
        if (last) {
            // ptr is where the next element goes, directly behind the last one in use.
            EXPECT_EQ(s->ptr, b->data + static_cast<size_t>(b->count) * es);
        }
        bool inside = false;
        // The elements must lie wholly within one storage block: after its 16-byte head and before
        // its end, where blockSize is measured from the block's start and includes that head.
        for (const DetStorageBlock* sb = s->storage->bottom; sb; sb = sb->next)
            inside = inside || (addr(b->data) >= addr(sb) + 16 &&
                                addr(b->data) + static_cast<size_t>(cap) * es <= addr(sb) + s->storage->blockSize);
        EXPECT_TRUE(inside) << "block at index " << index;
        spans.emplace_back(addr(b->data), addr(b->data) + static_cast<size_t>(cap) * es);
        index += b->count;
        slots += cap;
        b = b->next;
    } while (b != s->first);
    EXPECT_EQ(index, s->total);
    EXPECT_EQ(slots, s->capacity);
    // Compares every pair of blocks. The spans are half open, so two blocks may touch without
    // counting as overlapping.
    for (size_t i = 0; i < spans.size(); ++i)
        for (size_t j = i + 1; j < spans.size(); ++j)
            EXPECT_TRUE(spans[i].second <= spans[j].first || spans[j].second <= spans[i].first);
}

std::vector<int32_t> contents(DetSequence* s)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < s->total; ++i) {
        int32_t v = 0;
        // Copies the first word instead of casting, since element sizes need not be multiples of
        // 4. An element must have at least 4 bytes.
        std::memcpy(&v, seqGetElem(s, i), sizeof(v));
        out.push_back(v);
    }
    return out;
}

// An element of `size` bytes whose first word is v and whose other bytes
// repeat v's low byte, so that an overlap anywhere shows.
std::vector<uint8_t> elem(int32_t size, int32_t v)
{
    // The filler is the low byte of v * 7 + 1: 1 for v = 0, 8 for v = 1. As 7 is odd, 256
    // successive values all have different fillers. The size must be at least 4, or the copy of v
    // below would overrun the vector.
    std::vector<uint8_t> e(static_cast<size_t>(size), static_cast<uint8_t>(v * 7 + 1));
    std::memcpy(e.data(), &v, sizeof(v));
    return e;
}

bool holds(const DetSequence* s, int32_t index, int32_t v)
{
    // The index must be valid, because seqGetElem returns null outside the range and the
    // comparison would read through it. Negative indices count from the end.
    const std::vector<uint8_t> want = elem(s->elemSize, v);
    return std::memcmp(seqGetElem(const_cast<DetSequence*>(s), index), want.data(), want.size()) == 0;
}

TEST(DetSequence, CreationInAStorage)
{
    DetMemStorage* st = memStorageCreate(0, nullptr);
    ASSERT_NE(st, nullptr);
    // The header must have at least 96 bytes and the element at least one. The flags 0x1234 and
    // 0x7ffff check that only the low 16 bits are taken over; the rest of the word belongs to the
    // magic.
    struct Case {
        uint32_t flags;
        int32_t header, elemSize;
        bool made;
    } cases[] = {{0, 96, 28, true},  {0x1234, 128, 4, true}, {0x7ffff, 96, 1, true},
                 {0, 95, 28, false}, {0, 96, 0, false},      {0, 96, -4, false}};
    for (const Case& c : cases) {
        DetSequence* s = seqCreate(c.flags, c.header, c.elemSize, st, nullptr);
        ASSERT_EQ(s != nullptr, c.made) << c.header << " " << c.elemSize;
        if (!s)
            continue;
        EXPECT_EQ(s->flags, DET_SEQ_MAGIC | (c.flags & 0xffffu));
        EXPECT_EQ(s->headerSize, c.header);
        EXPECT_EQ(s->storage, st);
        EXPECT_EQ(s->total, 0);
        EXPECT_EQ(s->first, nullptr);
        // The header is taken from the storage's current block.
        EXPECT_GE(addr(s), addr(st->top) + 16);
        EXPECT_LE(addr(s) + static_cast<size_t>(c.header), addr(st->top) + st->blockSize);
        // A caller may ask for a header longer than DetSequence to keep fields of its own behind
        // it, and those bytes must start out zero.
        const std::vector<uint8_t> zero(static_cast<size_t>(c.header) - sizeof(DetSequence), 0);
        EXPECT_EQ(std::memcmp(reinterpret_cast<uint8_t*>(s) + sizeof(DetSequence), zero.data(), zero.size()), 0);
    }
    EXPECT_EQ(seqCreate(0, 96, 28, nullptr, nullptr), nullptr);

    // Elements per growth step: 8192 bytes, lowered to what a block holds.
    struct Step {
        // An element larger than 8192 bytes still gets a step of 1. In a 256-byte block 240 bytes
        // are usable, which would hold 8 elements of 28; the step is 7 because the sequence's own
        // block record also has to fit.
        int32_t blockSize, elemSize, step;
    } steps[] = {{0, 28, 292}, {0, 1, 8192}, {0, 8193, 1}, {0, 100000, 1}, {256, 28, 7}, {1000, 36, 26}};
    for (const Step& t : steps) {
        DetMemStorage* s2 = memStorageCreate(t.blockSize, nullptr);
        DetSequence* s = seqCreate(0, 96, t.elemSize, s2, nullptr);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->growStep, t.step) << t.blockSize << " " << t.elemSize;
        // The sequence header lies in the storage, so releasing the storage is all that is needed
        // and s is dangling afterwards.
        memStorageRelease(&s2, nullptr);
    }
    memStorageRelease(&st, nullptr);
}

// Two sequences of element sizes that do not divide the block grow side by
// side in one small-block storage (one by pushes, one through the writer),
// so that neither can simply extend its last block every time.
TEST(DetSequence, GrowthAcrossManyBlocks)
{
    struct Case {
        int32_t blockSize, sizeA, sizeB;
    } cases[] = {{256, 12, 28}, {1000, 28, 36}, {200, 7, 13}, {4096, 100, 28}, {0, 28, 28}};
    for (const Case& c : cases) {
        DetMemStorage* st = memStorageCreate(c.blockSize, nullptr);
        DetSequence* a = seqCreate(0, 96, c.sizeA, st, nullptr);
        DetSequence* b = seqCreate(0, 96, c.sizeB, st, nullptr);
        ASSERT_TRUE(a && b);
        // Default blocks are larger, so more elements are pushed there to make the sequences grow
        // over several steps.
        const int32_t n = c.blockSize == 0 ? 3000 : 700;
        for (int32_t i = 0; i < n; ++i) {
            ASSERT_NE(seqPush(a, elem(c.sizeA, i).data()), nullptr);
            // Every 50th push to a starts a burst of 50 writes to b, so both end with n elements:
            // 14 bursts for n = 700. The burst writes i + k, which makes each value equal to its
            // index.
            if (i % 50 == 0) {
                DetSeqWriter w;
                seqStartWrite(b, &w);
                for (int32_t k = 0; k < 50; ++k)
                    ASSERT_NE(seqWriterPush(&w, elem(c.sizeB, i + k).data()), nullptr);
                seqEndWrite(&w);
            }
        }
        SCOPED_TRACE(c.blockSize);
        if (c.blockSize != 0) {
            EXPECT_GT(storageBlocks(st), 10);
        }
        for (DetSequence* s : {a, b}) {
            ASSERT_EQ(s->total, n);
            expectSoundRing(s);
            bool all = true;
            // Each element is read twice, by its index and by the same place counted from the end:
            // i - n runs from -n to -1.
            for (int32_t i = 0; i < n; ++i)
                all = all && holds(s, i, i) && holds(s, i - n, i);
            EXPECT_TRUE(all);
            // The valid indices run from -n to n - 1; one step outside on either side must give
            // null.
            EXPECT_EQ(seqGetElem(s, n), nullptr);
            EXPECT_EQ(seqGetElem(s, -n - 1), nullptr);
            DetSeqReader r;
            seqStartRead(s, &r);
            bool inOrder = true;
            // Three reads past the end show that the reader wraps round to the first elements.
            for (int32_t i = 0; i < n + 3; ++i) {
                int32_t v = 0;
                std::memcpy(&v, seqReadNext(&r), sizeof(v));
                inOrder = inOrder && v == i % n;
            }
            EXPECT_TRUE(inOrder);
        }
        memStorageRelease(&st, nullptr);
    }
}

// seqClear puts the blocks on the free list; filling the sequence again takes
// them back before asking the storage, so the storage does not move.
TEST(DetSequence, ClearedBlocksAreReused)
{
    for (const int32_t blockSize : {300, 0}) {
        DetMemStorage* st = memStorageCreate(blockSize, nullptr);
        DetSequence* s = seqCreate(0, 96, 28, st, nullptr);
        // A second sequence in the same storage gets 11 elements between those of s. Its blocks
        // land in between, so s cannot just extend one block and ends up with several to free.
        DetSequence* other = seqCreate(0, 96, 28, st, nullptr);
        const int32_t n = 1000;
        auto fill = [&] {
            for (int32_t i = 0; i < n; ++i) {
                // An ASSERT inside the lambda leaves only the lambda, not the test; the later
                // checks would then report the short sequence.
                ASSERT_NE(seqPush(s, elem(28, i).data()), nullptr);
                if (i % 97 == 0) {
                    ASSERT_NE(seqPush(other, elem(28, i).data()), nullptr);
                }
            }
        };
        fill();
        std::set<uintptr_t> blocks;
        // The set stops the walk: inserting the first block a second time fails, which means the
        // ring has closed.
        for (DetSeqBlock* b = s->first; blocks.insert(addr(b)).second; b = b->next) {
        }
        const int32_t capacity = s->capacity;
        seqClear(s);
        EXPECT_EQ(s->total, 0);
        EXPECT_EQ(s->first, nullptr);
        EXPECT_EQ(s->capacity, 0);
        EXPECT_EQ(seqGetElem(s, 0), nullptr);
        std::set<uintptr_t> freed;
        // Unlike the ring, the free list ends in null. It must hold exactly the blocks the
        // sequence had, in whatever order.
        for (DetSeqBlock* b = s->freeBlocks; b; b = b->next)
            freed.insert(addr(b));
        EXPECT_EQ(freed, blocks);

        // Current block, remaining space and block count together describe the storage's position.
        // If all three are unchanged after the refill, nothing was taken from it.
        const DetStorageBlock* top = st->top;
        const int32_t freeSpace = st->freeSpace;
        const int storageCount = storageBlocks(st);
        // Negated values make the refilled elements differ from the old ones except at index 0, so
        // bytes left over from the first round cannot pass.
        for (int32_t i = 0; i < n; ++i)
            ASSERT_NE(seqPush(s, elem(28, -i).data()), nullptr);
        EXPECT_EQ(st->top, top);
        EXPECT_EQ(st->freeSpace, freeSpace);
        EXPECT_EQ(storageBlocks(st), storageCount);
        EXPECT_EQ(s->capacity, capacity);
        EXPECT_EQ(s->freeBlocks, nullptr);
        expectSoundRing(s);
        bool all = true;
        for (int32_t i = 0; i < n; ++i)
            all = all && holds(s, i, -i);
        EXPECT_TRUE(all);
        // The neighbour sequence must not be overwritten by the reuse.
        EXPECT_TRUE(holds(other, 0, 0));
        memStorageRelease(&st, nullptr);
    }
}

// Removal from anywhere against a plain array; popping the last element of a
// block hands that block to the free list and a later push takes it back.
TEST(DetSequence, RemoveMatchesAnArray)
{
    // The fixed seed makes each run perform the same operations.
    std::mt19937 rng(1234);
    DetMemStorage* st = memStorageCreate(256, nullptr);
    DetSequence* s = seqCreate(0, 96, 12, st, nullptr);
    std::vector<int32_t> ref;
    int32_t next = 0;
    for (int round = 0; round < 2000; ++round) {
        // Six values in ten push, three remove at a random place and 9 removes the last element,
        // which covers the case where a block runs empty at the end. An empty sequence gets a
        // push, so that rng() % ref.size() does not divide by zero. Pushes outweigh removals, so
        // the sequence grows by about one element in five rounds.
        const uint32_t op = rng() % 10;
        if (op < 6 || ref.empty()) {
            ASSERT_NE(seqPush(s, elem(12, next).data()), nullptr);
            ref.push_back(next++);
        } else {
            const int32_t at = op == 9 ? static_cast<int32_t>(ref.size()) - 1
                                       : static_cast<int32_t>(rng() % ref.size());
            // Removal has to keep the order of the remaining elements, as erase does on the
            // vector.
            seqRemove(s, at);
            ref.erase(ref.begin() + at);
        }
        if (round % 100 == 0)
            expectSoundRing(s);
    }
    EXPECT_EQ(contents(s), ref);
    bool all = true;
    for (size_t i = 0; i < ref.size(); ++i)
        all = all && holds(s, static_cast<int32_t>(i), ref[i]);
    EXPECT_TRUE(all);
    const int32_t total = s->total;
    // Removal ignores an index outside 0 to total - 1. Here -1 does not mean the last element, as
    // it does for seqGetElem.
    seqRemove(s, -1);
    seqRemove(s, total);
    EXPECT_EQ(s->total, total);
    // Removing from the front until nothing is left must end in the same empty state that
    // expectSoundRing demands, with the blocks kept on the free list.
    while (s->total > 0)
        seqRemove(s, 0);
    expectSoundRing(s);
    EXPECT_NE(s->freeBlocks, nullptr);
    memStorageRelease(&st, nullptr);
}

// A storage whose parent cannot give a block (the parent's blocks are larger
// than the heap helper takes): growth is refused and the sequence, its
// elements and its blocks stay as they were.
TEST(DetSequence, RefusedGrowthLeavesTheSequence)
{
    DetMemStorage* parent = memStorageCreate(256, nullptr);
    DetMemStorage* child = memStorageCreateChild(parent, nullptr);
    DetSequence* s = seqCreate(0, 96, 20, child, nullptr);
    ASSERT_NE(s, nullptr);
    int32_t n = 0;
    // Pushes until the child owns three storage blocks, so the sequence has something to lose when
    // growth fails.
    while (storageBlocks(child) < 3)
        ASSERT_NE(seqPush(s, elem(20, n++).data()), nullptr);
    // Fills the last block up to blockMax. Only then does the next push need new memory; with room
    // left it would succeed and the refusal would not be tested.
    while (s->ptr < s->blockMax)
        ASSERT_NE(seqPush(s, elem(20, n++).data()), nullptr);
    // The child borrows its blocks from the parent, so raising the parent's block size makes the
    // next request fail without exhausting real memory.
    parent->blockSize = 0x50000000;

    // A byte copy of the header catches a change in any field, including pointers and counts that
    // the element comparison would not show.
    uint8_t before[sizeof(DetSequence)];
    std::memcpy(before, s, sizeof(before));
    const std::vector<int32_t> items = contents(s);
    EXPECT_EQ(seqPush(s, elem(20, n).data()), nullptr);
    EXPECT_EQ(seqPush(s, nullptr), nullptr);
    DetSeqWriter w;
    // The writer must cope with a refused push too: ending the write afterwards may not trim or
    // move the sequence.
    seqStartWrite(s, &w);
    EXPECT_EQ(seqWriterPush(&w, elem(20, n).data()), nullptr);
    seqEndWrite(&w);
    std::vector<int32_t> labels(static_cast<size_t>(n), 77);
    // The partition needs working memory from the sequence's storage. Without it the call returns
    // -1, which differs from 0 classes, and leaves the caller's labels untouched.
    EXPECT_EQ(seqPartition(s, labels.data(), [](const void*, const void*, void*) { return 1; }, nullptr), -1);
    EXPECT_EQ(labels, std::vector<int32_t>(static_cast<size_t>(n), 77));
    EXPECT_EQ(std::memcmp(before, s, sizeof(before)), 0);
    EXPECT_EQ(contents(s), items);
    EXPECT_EQ(seqCreate(0, 96, 20, child, nullptr), nullptr);  // no room for a header either

    // Once the parent can give blocks again, the sequence grows on.
    parent->blockSize = 256;
    ASSERT_NE(seqPush(s, elem(20, n).data()), nullptr);
    EXPECT_TRUE(holds(s, n, n));
    expectSoundRing(s);

    // An element larger than a block can hold is refused outright.
    DetMemStorage* small = memStorageCreate(160, nullptr);
    // A 160-byte block has 144 usable bytes. They take the 96-byte sequence header, but not a
    // 120-byte element together with its block record, so creation works and the first push fails.
    DetSequence* big = seqCreate(0, 96, 120, small, nullptr);
    ASSERT_NE(big, nullptr);
    const int blocks = storageBlocks(small);
    EXPECT_EQ(seqPush(big, nullptr), nullptr);
    EXPECT_EQ(big->total, 0);
    EXPECT_EQ(big->first, nullptr);
    // The refusal must come before a storage block is taken, or each failed push would add one.
    EXPECT_EQ(storageBlocks(small), blocks);
    memStorageRelease(&small, nullptr);
    // The child goes first because its blocks return to the parent, which must still exist.
    memStorageRelease(&child, nullptr);
    memStorageRelease(&parent, nullptr);
}

// The union-find the grouping used when sequences were plain arrays, kept
// here as the reference the block form must match.
int32_t referencePartition(const std::vector<DetCandidate>& c, const std::vector<bool>& present,
                           std::vector<int32_t>* labels)
{
    // Each candidate starts as its own root. Candidates found the same are joined under one root,
    // and in the end the roots are numbered. Entries not present join nothing and keep the label
    // -1.
    const int32_t n = static_cast<int32_t>(c.size());
    std::vector<int32_t> parent(static_cast<size_t>(n)), rank(static_cast<size_t>(n), 0);
    for (int32_t i = 0; i < n; ++i)
        parent[static_cast<size_t>(i)] = i;
    // Only follows the parents; the shortening of paths is done by the two loops after each join.
    auto find = [&](int32_t i) {
        while (parent[static_cast<size_t>(i)] != i)
            i = parent[static_cast<size_t>(i)];
        return i;
    };
    for (int32_t i = 0; i < n; ++i) {
        if (!present[static_cast<size_t>(i)])
            continue;
        int32_t root = find(i);
        // j runs over all other candidates, not just the later ones, so each pair is tested both
        // ways round.
        for (int32_t j = 0; j < n; ++j) {
            if (j == i || !present[static_cast<size_t>(j)] ||
                !candidatesSame(&c[static_cast<size_t>(i)], &c[static_cast<size_t>(j)]))
                continue;
            const int32_t rootJ = find(j);
            if (rootJ != root) {
                // The root of lower rank goes under the other. On a tie rootJ wins and its rank
                // rises by one. root must follow the change, because the loops below and the next
                // j rely on it.
                if (rank[static_cast<size_t>(root)] <= rank[static_cast<size_t>(rootJ)]) {
                    parent[static_cast<size_t>(root)] = rootJ;
                    if (rank[static_cast<size_t>(root)] == rank[static_cast<size_t>(rootJ)])
                        ++rank[static_cast<size_t>(rootJ)];
                    root = rootJ;
                } else {
                    parent[static_cast<size_t>(rootJ)] = root;
                }
            }
            // Points every node on the way from j straight at the root. The loop ends at a node
            // whose parent is already the root, which is true of the root itself, so it cannot run
            // past it.
            for (int32_t k = j; parent[static_cast<size_t>(k)] != root;) {
                const int32_t up = parent[static_cast<size_t>(k)];
                parent[static_cast<size_t>(k)] = root;
                k = up;
            }
            // The same for i, whose root may just have changed.
            for (int32_t k = i; parent[static_cast<size_t>(k)] != root;) {
                const int32_t up = parent[static_cast<size_t>(k)];
                parent[static_cast<size_t>(k)] = root;
                k = up;
            }
        }
    }
    // Classes are numbered in the order in which their first member appears. The labels therefore
    // do not depend on which node became the root, and can be compared directly with those of
    // seqPartition.
    std::vector<int32_t> classOf(static_cast<size_t>(n), -1);
    int32_t classes = 0;
    labels->assign(static_cast<size_t>(n), -1);
    for (int32_t i = 0; i < n; ++i) {
        if (!present[static_cast<size_t>(i)])
            continue;
        const int32_t r = find(i);
        if (classOf[static_cast<size_t>(r)] < 0)
            classOf[static_cast<size_t>(r)] = classes++;
        (*labels)[static_cast<size_t>(i)] = classOf[static_cast<size_t>(r)];
    }
    return classes;
}

int32_t sameCandidate(const void* a, const void* b, void*)
{
    // Adapts candidatesSame to the callback form the partition takes; the third argument is not
    // needed.
    return candidatesSame(static_cast<const DetCandidate*>(a), static_cast<const DetCandidate*>(b));
}

// Seeded random candidates around a few centres, as a level's sweeps leave
// them; in the set form some carry a negative score (free slots).
TEST(DetSequence, PartitionMatchesTheArrayForm)
{
    std::mt19937 rng(20261214);
    DetMemStorage* st = memStorageCreate(4096, nullptr);
    DetMemStorage* given = memStorageCreate(4096, nullptr);
    for (int trial = 0; trial < 60; ++trial) {
        // The first three trials have exactly 0, 1 and 2 elements, so the smallest inputs are
        // covered whatever the generator gives. Odd trials use the set form.
        const int32_t n = trial < 3 ? trial : static_cast<int32_t>(rng() % 400);
        const int32_t isSet = trial % 2;
        const int32_t centres = 1 + static_cast<int32_t>(rng() % 8);
        std::vector<int32_t> cx(static_cast<size_t>(centres)), cy(cx), size(cx);
        for (int32_t k = 0; k < centres; ++k) {
            cx[static_cast<size_t>(k)] = static_cast<int32_t>(rng() % 600);
            cy[static_cast<size_t>(k)] = static_cast<int32_t>(rng() % 400);
            size[static_cast<size_t>(k)] = 20 + static_cast<int32_t>(rng() % 100);
        }
        std::vector<DetCandidate> cands;
        std::vector<bool> present;
        DetSequence* seq = seqCreate(0, 96, sizeof(DetCandidate), st, nullptr);
        for (int32_t i = 0; i < n; ++i) {
            const size_t k = rng() % static_cast<size_t>(centres);
            const int32_t w = size[k] + static_cast<int32_t>(rng() % 21) - 10;
            // About one candidate in five gets a score from -1 to -9, but only in set trials;
            // otherwise scores are 0 to 199.
            const int32_t score = isSet && rng() % 5 == 0 ? -1 - static_cast<int32_t>(rng() % 9)
                                                          : static_cast<int32_t>(rng() % 200);
            // Initialisers in braces are evaluated from left to right, so the random calls happen
            // in a fixed order and a trial can be repeated.
            const DetCandidate c{score, 32 + static_cast<int32_t>(rng() % 26),
                                 cx[k] + static_cast<int32_t>(rng() % 31) - 15,
                                 cy[k] + static_cast<int32_t>(rng() % 31) - 15, w, w, 1};
            cands.push_back(c);
            // The reference is told which slots are in use by the same rule the partition has to
            // find for itself: in a set, a negative score means free.
            present.push_back(!isSet || score >= 0);
            ASSERT_NE(seqPush(seq, &c), nullptr);
        }
        std::vector<int32_t> want;
        const int32_t classes = referencePartition(cands, present, &want);

        // The extra entry is a guard: it must still be 99 after the call, and is cut off before
        // the comparison.
        std::vector<int32_t> got(static_cast<size_t>(n) + 1, 99);
        EXPECT_EQ(seqPartition(seq, got.data(), sameCandidate, nullptr, isSet), classes) << trial;
        EXPECT_EQ(got[static_cast<size_t>(n)], 99);  // nothing written past the labels
        got.resize(static_cast<size_t>(n));
        EXPECT_EQ(got, want) << trial;

        DetSequence* labels = nullptr;
        // This form returns the labels as a new sequence of 4-byte elements in the storage named
        // by the caller, here one other than the sequence's own.
        EXPECT_EQ(seqPartition(nullptr, seq, given, &labels, sameCandidate, nullptr, isSet), classes);
        ASSERT_NE(labels, nullptr);
        EXPECT_EQ(labels->storage, given);
        EXPECT_EQ(labels->elemSize, 4);
        EXPECT_EQ(contents(labels), want) << trial;
        if (trial == 0) {
            EXPECT_EQ(classes, 0);
        }
    }
    // The work storage's blocks came back to the sequence's storage and were
    // reused from one call to the next: a further call takes no new block.
    DetSequence* seq = seqCreate(0, 96, sizeof(DetCandidate), st, nullptr);
    for (int32_t i = 0; i < 300; ++i) {
        // Neighbours are 3 apart with size 20, and the whole row is expected to link up into one
        // class although its ends are far from each other.
        const DetCandidate c{1, 32, i * 3, 0, 20, 20, 1};
        seqPush(seq, &c);
    }
    std::vector<int32_t> labels(300);
    // The first call may still take blocks for its working memory. The count is read after it, so
    // that the second call has to manage with what was given back.
    ASSERT_GE(seqPartition(seq, labels.data(), sameCandidate, nullptr), 1);
    const int blocks = storageBlocks(st);
    EXPECT_EQ(seqPartition(seq, labels.data(), sameCandidate, nullptr), 1);
    EXPECT_EQ(storageBlocks(st), blocks);
    // Without a sequence the call fails with -1 and does not write through the null labels
    // pointer.
    EXPECT_EQ(seqPartition(nullptr, nullptr, st, nullptr, sameCandidate, nullptr, 0), -1);
    memStorageRelease(&given, nullptr);
    memStorageRelease(&st, nullptr);
}

}  // namespace
