// Sequences of the detector: fixed-size elements in blocks taken from a block
// storage and linked in a ring, a free list of emptied blocks, the block
// reader and writer, and the equivalence partition.
#include <cstdint>
#include <cstring>

#include "det_internal.h"

static_assert(sizeof(DetSequence) <= static_cast<size_t>(DET_SEQ_MIN_HEADER), "sequence header too large");

namespace {

// Bytes in front of a block's elements (the data starts 8-byte aligned).
constexpr int32_t kBlockHeader = static_cast<int32_t>((sizeof(DetSeqBlock) + 7) & ~size_t{7});
// The links at the start of every storage block.
constexpr int32_t kStorageLinks = static_cast<int32_t>((sizeof(DetStorageBlock) + 7) & ~size_t{7});

uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Where the storage's next allocation would start (0 without a current block).
uintptr_t storageFreeStart(const DetMemStorage* st)
{
    if (!st->top)
        return 0;
    return addr(st->top) + static_cast<uint32_t>(st->blockSize) - static_cast<uint32_t>(st->freeSpace);
}

// Links `b` into the ring behind the last block, empty.
void linkLast(DetSequence* seq, DetSeqBlock* b)
{
    if (!seq->first) {
        b->prev = b->next = b;
        b->startIndex = 0;
        seq->first = b;
    } else {
        DetSeqBlock* last = seq->first->prev;
        b->prev = last;
        b->next = seq->first;
        last->next = b;
        seq->first->prev = b;
        b->startIndex = last->startIndex + last->count;
    }
    b->count = 0;
}

// Unlinks the last block and puts it on the free list with its capacity; the
// block before it (full, as every block but the last) becomes the last.
void freeLastBlock(DetSequence* seq)
{
    DetSeqBlock* b = seq->first->prev;
    const int32_t cap = static_cast<int32_t>((seq->blockMax - b->data) / seq->elemSize);
    if (b == seq->first) {
        seq->first = nullptr;
        seq->ptr = seq->blockMax = nullptr;
    } else {
        DetSeqBlock* last = b->prev;
        last->next = seq->first;
        seq->first->prev = last;
        seq->ptr = seq->blockMax = last->data + static_cast<size_t>(last->count) * seq->elemSize;
    }
    seq->capacity -= cap;
    b->count = cap;
    b->prev = nullptr;
    b->next = seq->freeBlocks;
    seq->freeBlocks = b;
}

// Room for at least one more element behind the last one: a block from the
// free list, else the last block extended into the storage's free part right
// behind it, else a new block from the storage. 0 (sequence untouched) when
// none can be had.
int32_t seqGrow(DetSequence* seq, memCtx ctx)
{
    const int32_t es = seq->elemSize;
    while (seq->freeBlocks) {
        DetSeqBlock* b = seq->freeBlocks;
        seq->freeBlocks = b->next;
        const int32_t cap = b->count;
        if (cap < 1)
            continue;
        if (seq->first)
            seq->capacity -= static_cast<int32_t>((seq->blockMax - seq->ptr) / es);
        linkLast(seq, b);
        seq->ptr = b->data;
        seq->blockMax = b->data + static_cast<size_t>(cap) * es;
        seq->capacity += cap;
        return 1;
    }
    DetMemStorage* st = seq->storage;
    if (!st || static_cast<int64_t>(es) + kBlockHeader > static_cast<int64_t>(st->blockSize) - kStorageLinks)
        return 0;
    if (seq->first && st->freeSpace >= es && addr(seq->blockMax) == storageFreeStart(st)) {
        int32_t delta = st->freeSpace / es;
        if (delta > seq->growStep)
            delta = seq->growStep;
        const uintptr_t blockEnd = addr(st->top) + static_cast<uint32_t>(st->blockSize);
        seq->blockMax += static_cast<size_t>(delta) * es;
        st->freeSpace = static_cast<int32_t>((blockEnd - addr(seq->blockMax)) & ~uintptr_t{7});
        seq->capacity += delta;
        return 1;
    }
    int64_t want = static_cast<int64_t>(seq->growStep) * es + kBlockHeader;
    if (!st->top || st->freeSpace < want) {
        const int32_t third = seq->growStep / 3 > 1 ? seq->growStep / 3 : 1;
        if (st->top && st->freeSpace > static_cast<int64_t>(third) * es + kBlockHeader + 7)
            want = (st->freeSpace - kBlockHeader) / es * static_cast<int64_t>(es) + kBlockHeader;
        else if (!memStorageNextBlock(st, ctx))
            return 0;
    }
    uint8_t* raw = static_cast<uint8_t*>(memStorageAlloc(st, want, ctx));
    if (!raw)
        return 0;
    // Every block but the last is full: slots left in the old last block are
    // given up.
    if (seq->first)
        seq->capacity -= static_cast<int32_t>((seq->blockMax - seq->ptr) / es);
    DetSeqBlock* b = reinterpret_cast<DetSeqBlock*>(raw);
    const int32_t n = static_cast<int32_t>((want - kBlockHeader) / es);
    b->data = raw + kBlockHeader;
    linkLast(seq, b);
    seq->ptr = b->data;
    seq->blockMax = b->data + static_cast<size_t>(n) * es;
    seq->capacity += n;
    return 1;
}

// Removes the last element.
void popLast(DetSequence* seq)
{
    while (seq->first->prev->count == 0)
        freeLastBlock(seq);
    DetSeqBlock* last = seq->first->prev;
    seq->ptr -= seq->elemSize;
    --last->count;
    --seq->total;
    if (last->count == 0)
        freeLastBlock(seq);
}

int32_t firstWord(const uint8_t* elem, int32_t elemSize)
{
    int32_t first = 0;
    std::memcpy(&first, elem, elemSize < 4 ? static_cast<size_t>(elemSize) : 4);
    return first;
}

struct PartitionNode {
    PartitionNode* parent;  // null at a root
    const uint8_t* elem;    // null for a free slot of a set
    int32_t rank;           // at a root, ~class once labelled
};

PartitionNode* rootOf(PartitionNode* n)
{
    while (n->parent)
        n = n->parent;
    return n;
}

// Points every node on the path from n to root directly at root.
void compressPath(PartitionNode* n, PartitionNode* root)
{
    while (n != root && n->parent != root) {
        PartitionNode* next = n->parent;
        n->parent = root;
        n = next;
    }
}

}  // namespace

DetSequence* seqCreate(uint32_t flags, int32_t headerSize, int32_t elemSize, DetMemStorage* storage, memCtx ctx)
{
    if (!storage || headerSize < DET_SEQ_MIN_HEADER || elemSize < 1)
        return nullptr;
    DetSequence* s = static_cast<DetSequence*>(memStorageAlloc(storage, headerSize, ctx));
    if (!s)
        return nullptr;
    std::memset(static_cast<void*>(s), 0, static_cast<size_t>(headerSize));
    s->flags = DET_SEQ_MAGIC | (flags & 0xffffu);
    s->headerSize = headerSize;
    s->elemSize = elemSize;
    s->storage = storage;
    // 8192 bytes per growth, but never more than one storage block holds.
    int32_t step = 8192 / elemSize > 0 ? 8192 / elemSize : 1;
    const int32_t room = storage->blockSize - 48;
    if (static_cast<int64_t>(step) * elemSize > room)
        step = room / elemSize > 0 ? room / elemSize : 1;
    s->growStep = step;
    return s;
}

DetSequence* seqCreate(int32_t elemSize, memCtx ctx)
{
    if (elemSize < 1)
        return nullptr;
    DetMemStorage* st = memStorageCreate(0, ctx);
    if (!st)
        return nullptr;
    DetSequence* s = seqCreate(0, DET_SEQ_MIN_HEADER, elemSize, st, ctx);
    if (!s) {
        memStorageRelease(&st, ctx);
        return nullptr;
    }
    s->ownStorage = st;
    return s;
}

void seqFree(DetSequence** seq)
{
    if (!seq || !*seq)
        return;
    DetMemStorage* own = (*seq)->ownStorage;
    if (own)
        memStorageRelease(&own, nullptr);  // the header lives in it
    else
        seqClear(*seq);
    *seq = nullptr;
}

void* seqPush(DetSequence* seq, const void* elem, memCtx ctx)
{
    if (!seq || seq->total == INT32_MAX)
        return nullptr;
    if (addr(seq->ptr) >= addr(seq->blockMax) && !seqGrow(seq, ctx))
        return nullptr;
    uint8_t* p = seq->ptr;
    if (elem)
        std::memcpy(p, elem, static_cast<size_t>(seq->elemSize));
    else
        std::memset(p, 0, static_cast<size_t>(seq->elemSize));
    seq->ptr += seq->elemSize;
    ++seq->first->prev->count;
    ++seq->total;
    return p;
}

void* seqGetElem(DetSequence* seq, int32_t index, DetSeqBlock** block)
{
    if (!seq)
        return nullptr;
    if (index < 0)
        index += seq->total;
    if (index < 0 || index >= seq->total)
        return nullptr;
    DetSeqBlock* b = seq->first;
    if (index >= b->count) {
        if (index < seq->total / 2) {
            do
                b = b->next;
            while (index >= b->startIndex + b->count);
        } else {
            do
                b = b->prev;
            while (index < b->startIndex);
        }
    }
    if (block)
        *block = b;
    return b->data + static_cast<size_t>(index - b->startIndex) * seq->elemSize;
}

void seqClear(DetSequence* seq)
{
    if (!seq)
        return;
    while (seq->first)
        freeLastBlock(seq);
    seq->total = 0;
}

void seqRemove(DetSequence* seq, int32_t index)
{
    if (!seq || index < 0 || index >= seq->total)
        return;
    const int32_t es = seq->elemSize;
    DetSeqBlock* b = nullptr;
    uint8_t* dst = static_cast<uint8_t*>(seqGetElem(seq, index, &b));
    for (int32_t i = index + 1; i < seq->total; ++i) {
        uint8_t* src = dst + es;
        if (addr(src) >= addr(b->data + static_cast<size_t>(b->count) * es)) {
            b = b->next;
            src = b->data;
        }
        std::memcpy(dst, src, static_cast<size_t>(es));
        dst = src;
    }
    popLast(seq);
}

// ---------------------------------------------------------------------------
// Reader and writer
// ---------------------------------------------------------------------------

static void readerOnBlock(DetSeqReader* r, DetSeqBlock* b)
{
    r->block = b;
    r->blockMin = b->data;
    r->blockMax = b->data + static_cast<size_t>(b->count) * r->seq->elemSize;
    r->ptr = r->blockMin;
}

void seqStartRead(DetSequence* seq, DetSeqReader* r)
{
    if (!r)
        return;
    std::memset(r, 0, sizeof(*r));
    r->seq = seq;
    if (!seq || seq->total < 1)
        return;
    DetSeqBlock* b = seq->first;
    while (b->count == 0)
        b = b->next;
    readerOnBlock(r, b);
}

void* seqReadNext(DetSeqReader* r)
{
    if (!r || !r->ptr)
        return nullptr;
    uint8_t* p = r->ptr;
    r->ptr += r->seq->elemSize;
    if (addr(r->ptr) >= addr(r->blockMax)) {
        DetSeqBlock* b = r->block->next;  // the ring: after the last comes the first
        while (b->count == 0)
            b = b->next;
        readerOnBlock(r, b);
    }
    return p;
}

void seqStartWrite(DetSequence* seq, DetSeqWriter* w)
{
    if (!w)
        return;
    std::memset(w, 0, sizeof(*w));
    w->seq = seq;
    if (!seq || !seq->first)
        return;
    w->block = seq->first->prev;
    w->blockMin = w->block->data;
    w->ptr = seq->ptr;
    w->blockMax = seq->blockMax;
}

void seqFlushWriter(DetSeqWriter* w)
{
    if (!w || !w->seq || !w->block)
        return;
    DetSequence* s = w->seq;
    s->ptr = w->ptr;
    w->block->count = static_cast<int32_t>((w->ptr - w->block->data) / s->elemSize);
    s->total = w->block->startIndex + w->block->count;
}

int32_t seqWriterNextBlock(DetSeqWriter* w)
{
    if (!w || !w->seq)
        return 0;
    DetSequence* s = w->seq;
    seqFlushWriter(w);
    if (!seqGrow(s, nullptr))
        return 0;
    w->block = s->first->prev;
    w->blockMin = w->block->data;
    w->ptr = s->ptr;
    w->blockMax = s->blockMax;
    return 1;
}

void* seqWriterPush(DetSeqWriter* w, const void* elem)
{
    if (!w || !w->seq)
        return nullptr;
    if (addr(w->ptr) >= addr(w->blockMax) && !seqWriterNextBlock(w))
        return nullptr;
    uint8_t* p = w->ptr;
    if (elem)
        std::memcpy(p, elem, static_cast<size_t>(w->seq->elemSize));
    else
        std::memset(p, 0, static_cast<size_t>(w->seq->elemSize));
    w->ptr += w->seq->elemSize;
    return p;
}

void seqEndWrite(DetSeqWriter* w)
{
    if (!w || !w->seq)
        return;
    seqFlushWriter(w);
    DetSequence* s = w->seq;
    // A block the writer took but never filled goes to the free list.
    if (s->first && s->first->prev->count == 0)
        freeLastBlock(s);
    DetMemStorage* st = s->storage;
    // The unused rest of the last block goes back to the storage when the
    // storage's free part starts right behind it.
    if (s->first && st && st->top) {
        const uintptr_t freeStart = storageFreeStart(st);
        const uintptr_t end = addr(s->blockMax);
        if (freeStart >= end && freeStart - end < 8) {
            const uintptr_t blockEnd = addr(st->top) + static_cast<uint32_t>(st->blockSize);
            s->capacity -= static_cast<int32_t>((s->blockMax - s->ptr) / s->elemSize);
            st->freeSpace = static_cast<int32_t>((blockEnd - addr(s->ptr)) & ~uintptr_t{7});
            s->blockMax = s->ptr;
        }
    }
    std::memset(w, 0, sizeof(*w));
}

// ---------------------------------------------------------------------------
// Partition
// ---------------------------------------------------------------------------

int32_t seqPartition(memCtx ctx, DetSequence* seq, DetMemStorage* storage, DetSequence** labels, DetCompareFn cmp,
                     void* user, int32_t isSet)
{
    if (!seq || !labels || !cmp)
        return -1;
    DetMemStorage* home = storage ? storage : seq->storage;
    DetMemStorage* temp = home ? memStorageCreateChild(home, ctx) : nullptr;
    if (!temp)
        return -1;
    const int32_t n = seq->total;
    DetSequence* nodes = seqCreate(0, DET_SEQ_MIN_HEADER, sizeof(PartitionNode), temp, ctx);
    bool ok = nodes != nullptr;

    // One node per element; a free slot of a set gets none.
    DetSeqReader r;
    seqStartRead(seq, &r);
    for (int32_t i = 0; ok && i < n; ++i) {
        const uint8_t* e = static_cast<const uint8_t*>(seqReadNext(&r));
        PartitionNode node{nullptr, e, 0};
        if (isSet && firstWord(e, seq->elemSize) < 0)
            node.elem = nullptr;
        ok = seqPush(nodes, &node, ctx) != nullptr;
    }

    // Union by rank with path compression, every pair of elements compared.
    DetSeqReader ri;
    seqStartRead(ok ? nodes : nullptr, &ri);
    for (int32_t i = 0; ok && i < n; ++i) {
        PartitionNode* a = static_cast<PartitionNode*>(seqReadNext(&ri));
        if (!a->elem)
            continue;
        PartitionNode* root = rootOf(a);
        DetSeqReader rj;
        seqStartRead(nodes, &rj);
        for (int32_t j = 0; j < n; ++j) {
            PartitionNode* b = static_cast<PartitionNode*>(seqReadNext(&rj));
            if (b == a || !b->elem || !cmp(a->elem, b->elem, user))
                continue;
            PartitionNode* rootB = rootOf(b);
            if (rootB != root) {
                if (root->rank <= rootB->rank) {
                    root->parent = rootB;
                    if (root->rank == rootB->rank)
                        ++rootB->rank;
                    root = rootB;
                } else {
                    rootB->parent = root;
                }
            }
            compressPath(b, root);
            compressPath(a, root);
        }
    }

    // Labels in element order; a root seen first takes the next class number.
    DetSequence* out = ok ? seqCreate(0, DET_SEQ_MIN_HEADER, sizeof(int32_t), home, ctx) : nullptr;
    ok = out != nullptr;
    int32_t classes = 0;
    seqStartRead(ok ? nodes : nullptr, &ri);
    for (int32_t i = 0; ok && i < n; ++i) {
        PartitionNode* node = static_cast<PartitionNode*>(seqReadNext(&ri));
        int32_t label = -1;
        if (node->elem) {
            PartitionNode* root = rootOf(node);
            if (root->rank >= 0)
                root->rank = ~classes++;
            label = ~root->rank;
        }
        ok = seqPush(out, &label, ctx) != nullptr;
    }
    memStorageRelease(&temp, ctx);
    if (!ok)
        return -1;
    *labels = out;
    return classes;
}

int32_t seqPartition(DetSequence* seq, int32_t* labels, DetCompareFn cmp, void* user, int32_t isSet)
{
    if (!seq || !labels || !cmp)
        return -1;
    // The labels sequence lives in a child storage only as long as this call.
    DetMemStorage* temp = seq->storage ? memStorageCreateChild(seq->storage, nullptr) : nullptr;
    if (!temp)
        return -1;
    DetSequence* out = nullptr;
    const int32_t classes = seqPartition(nullptr, seq, temp, &out, cmp, user, isSet);
    if (classes >= 0) {
        DetSeqReader r;
        seqStartRead(out, &r);
        for (int32_t i = 0; i < out->total; ++i)
            std::memcpy(&labels[i], seqReadNext(&r), sizeof(int32_t));
    }
    memStorageRelease(&temp, nullptr);
    return classes;
}
