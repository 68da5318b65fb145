// Block memory storage of the detector (blocks in a doubly linked list, a
// child storage borrowing its blocks from its parent and handing them back
// when cleared).
#include <cstdlib>
#include <cstring>

#include "det_internal.h"
#include "engine_size.h"

namespace {

constexpr int32_t kLinks = static_cast<int32_t>((sizeof(DetStorageBlock) + 7) & ~size_t{7});

uint8_t* blockBytes(DetStorageBlock* b) { return reinterpret_cast<uint8_t*>(b); }

// Takes a spare block (one after the current block) out of a storage, from
// its own parent when it has none, else a new heap block of its block size.
DetStorageBlock* takeBlock(DetMemStorage* st, memCtx ctx)
{
    DetStorageBlock* spare = st->top ? st->top->next : st->bottom;
    if (spare) {
        if (spare->prev)
            spare->prev->next = spare->next;
        else
            st->bottom = spare->next;
        if (spare->next)
            spare->next->prev = spare->prev;
        spare->prev = spare->next = nullptr;
        return spare;
    }
    if (st->parent)
        return takeBlock(st->parent, ctx);
    DetStorageBlock* b = static_cast<DetStorageBlock*>(detAlignedAlloc(st->blockSize, ctx));
    if (b)
        b->prev = b->next = nullptr;
    return b;
}

// Links `b` into `st`'s list right after the current block (first when none).
void linkAfterTop(DetMemStorage* st, DetStorageBlock* b)
{
    DetStorageBlock* after = st->top;
    b->prev = after;
    b->next = after ? after->next : st->bottom;
    if (b->next)
        b->next->prev = b;
    if (after)
        after->next = b;
    else
        st->bottom = b;
}

}  // namespace

void memStorageInit(DetMemStorage* st, int32_t blockSize)
{
    if (!st)
        return;
    std::memset(st, 0, sizeof(*st));
    st->signature = DET_STORAGE_SIGNATURE;
    st->blockSize = blockSize > 0 ? ((blockSize + 7) & ~7) : DET_STORAGE_BLOCK;
}

DetMemStorage* memStorageCreate(int32_t blockSize, memCtx ctx)
{
    DetMemStorage* st = static_cast<DetMemStorage*>(detAlignedAlloc(sizeof(DetMemStorage), ctx));
    if (st)
        memStorageInit(st, blockSize);
    return st;
}

DetMemStorage* memStorageCreateChild(DetMemStorage* parent, memCtx ctx)
{
    if (!parent)
        return nullptr;
    DetMemStorage* st = memStorageCreate(parent->blockSize, ctx);
    if (st)
        st->parent = parent;
    return st;
}

int32_t memStorageNextBlock(DetMemStorage* st, memCtx ctx)
{
    if (!st)
        return 0;
    DetStorageBlock* next = st->top ? st->top->next : st->bottom;
    if (!next) {
        // Nothing further in the list: borrow from the parent or allocate.
        DetStorageBlock* b = st->parent ? takeBlock(st->parent, ctx)
                                        : static_cast<DetStorageBlock*>(detAlignedAlloc(st->blockSize, ctx));
        if (!b)
            return 0;
        linkAfterTop(st, b);
        next = b;
    }
    st->top = next;
    st->freeSpace = st->blockSize - kLinks;
    return 1;
}

void* memStorageAlloc(DetMemStorage* st, int64_t size, memCtx ctx)
{
    if (!st || size < 0 || size > static_cast<int64_t>(st->blockSize) - kLinks)
        return nullptr;
    const int64_t rounded = (size + 7) & ~int64_t{7};
    if (!st->top || st->freeSpace < rounded) {
        if (!memStorageNextBlock(st, ctx))
            return nullptr;
    }
    uint8_t* p = blockBytes(st->top) + st->blockSize - st->freeSpace;
    st->freeSpace -= static_cast<int32_t>(rounded);
    return p;
}

void memStorageClear(DetMemStorage* st, memCtx ctx)
{
    if (!st)
        return;
    DetStorageBlock* b = st->bottom;
    while (b) {
        DetStorageBlock* next = b->next;
        if (st->parent) {
            linkAfterTop(st->parent, b);
        } else {
            void* p = b;
            detAlignedFree(&p, ctx);
        }
        b = next;
    }
    st->bottom = st->top = nullptr;
    st->freeSpace = 0;
}

void memStorageRelease(DetMemStorage** st, memCtx ctx)
{
    if (!st || !*st)
        return;
    memStorageClear(*st, ctx);
    void* p = *st;
    detAlignedFree(&p, ctx);
    *st = nullptr;
}

void memStorageRestore(DetMemStorage* st, memCtx ctx)
{
    if (!st)
        return;
    if (st->parent) {
        memStorageClear(st, ctx);
        return;
    }
    st->top = st->bottom;
    st->freeSpace = st->bottom ? st->blockSize - kLinks : 0;
}

