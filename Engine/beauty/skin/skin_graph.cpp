// Maximum flow on the skin masker's grid graphs (see skin_graph.h).
#include "skin_graph.h"

#include "engine_size.h"

#include <climits>
#include <cstring>

// Builds a flow graph in index-addressed arrays and finds its maximum flow and a minimum cut.
// Nodes have to be added before the edges and terminal capacities that name them; maxFlow then
// runs, and the cut is read from bit 0 of the node flags. Inside maxFlow, nextActive picks a node,
// grow extends its tree until the source and sink trees touch, augment pushes flow through the
// meeting arc, and adopt repairs the branches this cut off. These steps share the residual
// capacities, so a run uses up the capacities it was given. graphCreate overwrites the graph
// without releasing it.
EngineStatus graphCreate(memCtx ctx, FlowGraph* g, int32_t nodeCapacity, int32_t arcCapacity)
{
    if (!g)
        return SKIN_ERR_NULL;
    std::memset(g, 0, sizeof(*g));
    // Index 0 is a real node, so the zeroed list ends have to be set to -1 to mean empty.
    g->incomingFirst = g->incomingLast = -1;
    g->currentFirst = g->currentLast = -1;
    FlowNode* nodes = nullptr;
    FlowArc* arcs = nullptr;
    if (nodeCapacity >= 1) {
        int64_t bytes = 0;
        if (!engineSizeMul(&bytes, nodeCapacity, static_cast<int64_t>(sizeof(FlowNode))))
            return ENGINE_ERR_NO_MEMORY;
        nodes = static_cast<FlowNode*>(memAlloc(ctx, static_cast<int32_t>(bytes)));
        if (!nodes)
            return ENGINE_ERR_NO_MEMORY;
        std::memset(nodes, 0, static_cast<size_t>(bytes));
    }
    if (arcCapacity >= 1) {
        int64_t bytes = 0;
        if (!engineSizeMul(&bytes, arcCapacity, static_cast<int64_t>(sizeof(FlowArc)))) {
            memFree(ctx, nodes);
            return ENGINE_ERR_NO_MEMORY;
        }
        arcs = static_cast<FlowArc*>(memAlloc(ctx, static_cast<int32_t>(bytes)));
        if (!arcs) {
            memFree(ctx, nodes);
            return ENGINE_ERR_NO_MEMORY;
        }
        std::memset(arcs, 0, static_cast<size_t>(bytes));
    }
    // The arrays are stored only once both exist; a failed creation leaves an empty graph that
    // owns nothing.
    g->nodes = nodes;
    g->arcs = arcs;
    g->nodeCapacity = nodes ? nodeCapacity : 0;
    g->arcCapacity = arcs ? arcCapacity : 0;
    return ENGINE_OK;
}

EngineStatus graphFree(memCtx ctx, FlowGraph* g)
{
    if (!g)
        return ENGINE_OK;
    memFree(ctx, g->nodes);
    memFree(ctx, g->arcs);
    // Orphan items live inside blocks and are not released one by one; freeing the chained blocks
    // covers the free list too.
    FlowOrphan* b = g->blocks;
    while (b) {
        FlowOrphan* next = b->next;
        memFree(ctx, b);
        b = next;
    }
    std::memset(g, 0, sizeof(*g));
    g->incomingFirst = g->incomingLast = -1;
    g->currentFirst = g->currentLast = -1;
    return ENGINE_OK;
}

int32_t graphAddNode(FlowGraph* g)
{
    if (!g || g->nodeCount >= g->nodeCapacity)
        return -1;
    int32_t i = g->nodeCount++;
    FlowNode& n = g->nodes[i];
    n.first = -1;
    n.parent = FLOW_NONE;
    n.next = -1;
    return i;
}

EngineStatus graphAddEdge(FlowGraph* g, int32_t i, int32_t j, int32_t cap, int32_t revCap)
{
    if (!g)
        return SKIN_ERR_NULL;
    if (g->arcCapacity - g->arcCount < 2 || i < 0 || j < 0 || i >= g->nodeCount || j >= g->nodeCount)
        return SKIN_ERR_ARG;
    // An edge takes two neighbouring arcs, each naming the other as sister. Pushing flow over one
    // lowers its rCap and raises the sister's by the same amount.
    int32_t a = g->arcCount;
    g->arcCount += 2;
    FlowArc& fwd = g->arcs[a];
    FlowArc& rev = g->arcs[a + 1];
    fwd.head = j;
    fwd.sister = a + 1;
    fwd.rCap = cap;
    // Arcs are put at the front of the node's list, so a node visits its newest arc first.
    fwd.next = g->nodes[i].first;
    g->nodes[i].first = a;
    rev.head = i;
    rev.sister = a;
    rev.rCap = revCap;
    rev.next = g->nodes[j].first;
    g->nodes[j].first = a + 1;
    return ENGINE_OK;
}

static int32_t clampI32(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

EngineStatus graphAddTerminal(FlowGraph* g, int32_t i, int32_t capSource, int32_t capSink)
{
    if (!g)
        return SKIN_ERR_NULL;
    if (i < 0 || i >= g->nodeCount)
        return SKIN_ERR_ARG;
    FlowNode& n = g->nodes[i];
    int64_t src = capSource;
    int64_t snk = capSink;
    int64_t d = n.trCap;
    // The remainder of earlier calls is folded back in, so calls add up. Capacities 5 and 3 send 3
    // to the flow and leave trCap 2; a further 1 and 4 become 3 and 4, send 3 more and leave -1.
    if (d > 0)
        src += d;
    else
        snk -= d;
    g->flow += src < snk ? src : snk;
    // The difference of the 64-bit sums can exceed 32 bits, so it saturates instead of wrapping.
    n.trCap = clampI32(src - snk);
    return ENGINE_OK;
}

namespace {

// Work state of one maxFlow run.
struct Solver {
    memCtx ctx;
    FlowGraph* g;
    // Includes the item that chains the blocks, so it has to be at least 2.
    int32_t blockItems;
    // Set by takeItem, because augment and processOrphan return no status; maxFlow tests it after
    // each adoption.
    bool outOfMemory = false;

    FlowNode& node(int32_t i) { return g->nodes[i]; }
    FlowArc& arc(int32_t a) { return g->arcs[a]; }

    bool addBlock()
    {
        int64_t bytes = 0;
        if (!engineSizeMul(&bytes, blockItems, static_cast<int64_t>(sizeof(FlowOrphan))))
            return false;
        FlowOrphan* block = static_cast<FlowOrphan*>(memAlloc(ctx, static_cast<int32_t>(bytes)));
        if (!block)
            return false;
        // Item 0 chains the blocks; the others go to the free list.
        block[0].node = -1;
        block[0].next = g->blocks;
        g->blocks = block;
        // Links the usable items in order and hangs the old free list behind the last one. With 4
        // items the list runs 1, 2, 3, then the earlier items.
        for (int32_t k = 1; k < blockItems; ++k) {
            block[k].node = -1;
            block[k].next = k + 1 < blockItems ? &block[k + 1] : g->freeItems;
        }
        g->freeItems = &block[1];
        return true;
    }

    FlowOrphan* takeItem()
    {
        if (!g->freeItems && !addBlock()) {
            outOfMemory = true;
            return nullptr;
        }
        FlowOrphan* it = g->freeItems;
        g->freeItems = it->next;
        return it;
    }

    void giveItem(FlowOrphan* it)
    {
        it->next = g->freeItems;
        g->freeItems = it;
    }

    // Appends a node to the incoming list unless it is already active. The last node links to
    // itself, so next differs from -1 for every listed node and also serves as the membership
    // mark.
    void setActive(int32_t i)
    {
        FlowNode& n = node(i);
        if (n.next != -1)
            return;
        if (g->incomingLast >= 0)
            node(g->incomingLast).next = i;
        else
            g->incomingFirst = i;
        g->incomingLast = i;
        n.next = i;
    }

    // Takes nodes from the current list and, once that is empty, moves the whole incoming list
    // over. Nodes activated meanwhile therefore wait for the next pass.
    int32_t nextActive()
    {
        for (;;) {
            int32_t i = g->currentFirst;
            if (i < 0) {
                g->currentFirst = i = g->incomingFirst;
                g->currentLast = g->incomingLast;
                g->incomingFirst = g->incomingLast = -1;
                if (i < 0)
                    return -1;
            }
            FlowNode& n = node(i);
            if (n.next == i)
                g->currentFirst = g->currentLast = -1;
            else
                g->currentFirst = n.next;
            n.next = -1;
            // Nodes that became free while queued are not unlinked at that time; they are dropped
            // here.
            if (n.parent != FLOW_NONE)
                return i;
        }
    }

    void orphanFront(int32_t i)
    {
        node(i).parent = FLOW_ORPHAN;
        FlowOrphan* it = takeItem();
        if (!it)
            return;
        it->node = i;
        it->next = g->orphanFirst;
        // orphanLast is left alone: adopt cuts each of these items off the list before orphanBack
        // can append behind it.
        g->orphanFirst = it;
    }

    void orphanBack(int32_t i)
    {
        node(i).parent = FLOW_ORPHAN;
        FlowOrphan* it = takeItem();
        if (!it)
            return;
        it->node = i;
        it->next = nullptr;
        if (g->orphanLast)
            g->orphanLast->next = it;
        else
            g->orphanFirst = it;
        g->orphanLast = it;
    }

    // Pushes the largest possible flow along source, tree path, arc m, tree path, sink. The first
    // half finds the bottleneck, the second applies it. With 5 on m, 3 and 4 on the source side, 7
    // on the sink side and a sink root at -2, b is 2 and that root becomes an orphan.
    void augment(int32_t m)
    {
        int32_t b = arc(m).rCap;
        int32_t i = arc(arc(m).sister).head;
        for (;;) {
            int32_t a = node(i).parent;
            if (a == FLOW_TERMINAL)
                break;
            // Parent arcs point from child to parent, but source-tree flow runs from parent to
            // child, so the sister's capacity counts. In the sink tree the parent arc itself
            // carries the flow.
            if (b > arc(arc(a).sister).rCap)
                b = arc(arc(a).sister).rCap;
            i = arc(a).head;
        }
        if (b > node(i).trCap)
            b = node(i).trCap;
        i = arc(m).head;
        for (;;) {
            int32_t a = node(i).parent;
            if (a == FLOW_TERMINAL)
                break;
            if (b > arc(a).rCap)
                b = arc(a).rCap;
            i = arc(a).head;
        }
        if (b > -node(i).trCap)
            b = -node(i).trCap;

        arc(arc(m).sister).rCap += b;
        arc(m).rCap -= b;
        i = arc(arc(m).sister).head;
        for (;;) {
            int32_t a = node(i).parent;
            if (a == FLOW_TERMINAL)
                break;
            arc(a).rCap += b;
            arc(arc(a).sister).rCap -= b;
            // A used-up parent arc cuts the node off its tree. orphanFront overwrites the node's
            // parent, so the walk goes on from the copy in a.
            if (arc(arc(a).sister).rCap == 0)
                orphanFront(i);
            i = arc(a).head;
        }
        node(i).trCap -= b;
        if (node(i).trCap == 0)
            orphanFront(i);
        i = arc(m).head;
        for (;;) {
            int32_t a = node(i).parent;
            if (a == FLOW_TERMINAL)
                break;
            arc(arc(a).sister).rCap += b;
            arc(a).rCap -= b;
            if (arc(a).rCap == 0)
                orphanFront(i);
            i = arc(a).head;
        }
        node(i).trCap += b;
        if (node(i).trCap == 0)
            orphanFront(i);
        g->flow += b;
    }

    // Looks for a new parent in the same tree with residual capacity on the connecting arc and an
    // intact path to the terminal, and takes the nearest. If there is none, the node becomes free
    // and its children become orphans.
    void processOrphan(int32_t i, bool sinkTree)
    {
        const uint32_t now = static_cast<uint32_t>(g->time);
        int32_t best = -1;
        int32_t bestD = INT32_MAX;
        for (int32_t a0 = node(i).first; a0 >= 0; a0 = arc(a0).next) {
            int32_t cap = sinkTree ? arc(a0).rCap : arc(arc(a0).sister).rCap;
            if (cap == 0)
                continue;
            int32_t j = arc(a0).head;
            // A free node keeps its old tree bit, so the parent has to be checked as well.
            if (((node(j).flags & 1) != 0) != sinkTree || node(j).parent == FLOW_NONE)
                continue;
            int64_t d = 0;
            int32_t k = j;
            for (;;) {
                FlowNode& nk = node(k);
                // A node stamped in this round has a known distance, so the walk can stop and add
                // it.
                if (nk.ts == now) {
                    d += nk.dist;
                    break;
                }
                d += 1;
                if (nk.parent == FLOW_TERMINAL) {
                    nk.ts = now;
                    nk.dist = 1;
                    break;
                }
                // A path that ends in an orphan has lost its terminal. This also rejects
                // descendants of node i, which would otherwise close a loop.
                if (nk.parent == FLOW_ORPHAN) {
                    d = INT32_MAX;
                    break;
                }
                k = arc(nk.parent).head;
            }
            if (d >= INT32_MAX)
                continue;
            if (d < bestD) {
                best = a0;
                bestD = static_cast<int32_t>(d);
            }
            // Stamps the path just checked so that later walks stop early. If j is three nodes
            // deep, d is 3: j gets 3, its parent 2, and the root already holds 1.
            for (k = j; node(k).ts != now; k = arc(node(k).parent).head) {
                node(k).ts = now;
                node(k).dist = static_cast<uint32_t>(d);
                d -= 1;
            }
        }
        if (best >= 0) {
            node(i).parent = best;
            node(i).ts = now;
            node(i).dist = static_cast<uint32_t>(bestD) + 1u;
            return;
        }
        node(i).parent = FLOW_NONE;
        for (int32_t a0 = node(i).first; a0 >= 0; a0 = arc(a0).next) {
            int32_t j = arc(a0).head;
            int32_t pj = node(j).parent;
            if (((node(j).flags & 1) != 0) != sinkTree || pj == FLOW_NONE)
                continue;
            int32_t cap = sinkTree ? arc(a0).rCap : arc(arc(a0).sister).rCap;
            // These neighbours could take node i back into the tree, so they have to be scanned
            // again.
            if (cap != 0)
                setActive(j);
            // Only the children of node i are meant, that is nodes whose parent arc leads to it.
            if (pj != FLOW_TERMINAL && pj != FLOW_ORPHAN && arc(pj).head == i)
                orphanBack(j);
        }
    }

    void adopt()
    {
        while (g->orphanFirst) {
            // Each orphan from augment is handled alone, together with the orphans it produces,
            // before the next one. Detaching the rest lets orphanBack start its own queue with
            // orphanLast at null.
            FlowOrphan* rest = g->orphanFirst->next;
            g->orphanFirst->next = nullptr;
            while (FlowOrphan* it = g->orphanFirst) {
                g->orphanFirst = it->next;
                if (!g->orphanFirst)
                    g->orphanLast = nullptr;
                int32_t i = it->node;
                // The item goes back first, as its index is already copied and processOrphan may
                // need an item at once.
                giveItem(it);
                processOrphan(i, (node(i).flags & 1) != 0);
            }
            g->orphanFirst = rest;
        }
    }

    // Grows the tree of c; returns the middle arc (source side to sink side) or -1.
    int32_t grow(int32_t c)
    {
        FlowNode& nc = node(c);
        bool sink = (nc.flags & 1) != 0;
        for (int32_t a = nc.first; a >= 0; a = arc(a).next) {
            // The source tree grows along arcs leaving c, the sink tree against arcs entering it,
            // so the capacity is read from a or its sister.
            int32_t cap = sink ? arc(arc(a).sister).rCap : arc(a).rCap;
            if (cap == 0)
                continue;
            int32_t j = arc(a).head;
            FlowNode& nj = node(j);
            bool jSink = (nj.flags & 1) != 0;
            if (nj.parent == FLOW_NONE) {
                nj.flags = sink ? (nj.flags | 1) : (nj.flags & ~1);
                nj.parent = arc(a).sister;
                nj.ts = nc.ts;
                nj.dist = nc.dist + 1u;
                setActive(j);
            } else if (jSink != sink) {
                // The trees touch. The arc is turned to run from the source side to the sink side,
                // which augment relies on.
                return sink ? arc(a).sister : a;
            } else if (nj.ts <= nc.ts && nj.dist > nc.dist) {
                // A neighbour in the same tree moves under c when that looks shorter and its
                // distance is no more recent than c's.
                nj.parent = arc(a).sister;
                nj.ts = nc.ts;
                nj.dist = nc.dist + 1u;
            }
        }
        return -1;
    }
};

} // namespace

// Labels the cut from the final residual graph rather than from the search
// trees' bookkeeping: a node is on the sink side exactly when the sink can be
// reached from it over arcs with residual capacity. That set's complement is
// a minimum cut whatever order the trees grew and lost nodes in; free nodes
// (reached by neither tree) stay on the source side.
[[nodiscard]] static EngineStatus labelSinkSide(memCtx ctx, FlowGraph* g)
{
    int64_t bytes = 0;
    if (!engineSizeMul(&bytes, g->nodeCount, static_cast<int64_t>(sizeof(int32_t))))
        return ENGINE_ERR_NO_MEMORY;
    // One slot per node is enough, since a node is flagged as it is queued and is not queued
    // again.
    int32_t* queue = static_cast<int32_t*>(memAlloc(ctx, static_cast<int32_t>(bytes)));
    if (!queue)
        return ENGINE_ERR_NO_MEMORY;
    int32_t tail = 0;
    for (int32_t i = 0; i < g->nodeCount; ++i) {
        FlowNode& n = g->nodes[i];
        // Residual sink capacity means the node reaches the sink directly, so these nodes start
        // the search. The others lose the bit left by the search trees, because it now marks
        // visited nodes.
        if (n.trCap < 0) {
            n.flags |= 1;
            queue[tail++] = i;
        } else {
            n.flags &= ~1;
        }
    }
    for (int32_t head = 0; head < tail; ++head) {
        const int32_t j = queue[head];
        // Every arc k -> j with residual capacity puts k on the sink side; it
        // is the sister of an arc j -> k.
        for (int32_t a = g->nodes[j].first; a >= 0; a = g->arcs[a].next) {
            const int32_t k = g->arcs[a].head;
            if ((g->nodes[k].flags & 1) == 0 && g->arcs[g->arcs[a].sister].rCap > 0) {
                g->nodes[k].flags |= 1;
                queue[tail++] = k;
            }
        }
    }
    memFree(ctx, queue);
    return ENGINE_OK;
}

EngineStatus maxFlow(memCtx ctx, FlowGraph* g)
{
    if (!g)
        return SKIN_ERR_NULL;
    // The limit applies to the reserved capacity, not to the nodes in use.
    if (g->nodeCapacity > FLOW_MAX_NODES)
        return SKIN_ERR_GRAPH_TOO_LARGE;
    if (g->nodeCapacity < 1 || g->nodeCount < 1)
        return ENGINE_OK;
    Solver s{ctx, g, g->nodeCapacity < 2 ? 2 : g->nodeCapacity};
    // Blocks stay with the graph until graphFree, and each run adds at least one.
    if (!s.addBlock())
        return ENGINE_ERR_NO_MEMORY;
    g->incomingFirst = g->incomingLast = -1;
    g->currentFirst = g->currentLast = -1;
    g->orphanFirst = g->orphanLast = nullptr;
    // The flow is not reset here, since graphAddTerminal has already counted the share that passes
    // straight through a node.
    g->time = 0;
    for (int32_t i = 0; i < g->nodeCount; ++i) {
        FlowNode& n = g->nodes[i];
        n.next = -1;
        n.ts = 0;
        n.flags &= ~1;
        if (n.trCap > 0) {
            n.parent = FLOW_TERMINAL;
            n.dist = 1;
            s.setActive(i);
        } else if (n.trCap < 0) {
            n.parent = FLOW_TERMINAL;
            n.flags |= 1;
            n.dist = 1;
            s.setActive(i);
        } else {
            // Neither tree holds this node yet; grow fills in its distance and stamp when it takes
            // it.
            n.parent = FLOW_NONE;
        }
    }
    int32_t c = -1;
    for (;;) {
        // After an augmentation the same node is scanned again from its first arc, unless adoption
        // has set it free.
        if (c >= 0) {
            g->nodes[c].next = -1;
            if (g->nodes[c].parent == FLOW_NONE)
                c = -1;
        }
        if (c < 0) {
            c = s.nextActive();
            if (c < 0)
                break;
        }
        int32_t m = s.grow(c);
        // Advanced before adoption so that stamps from earlier rounds, including the initial 0, do
        // not pass as checked distances.
        g->time += 1;
        if (m >= 0) {
            // The self link marks c as active without listing it, so setActive skips it during
            // adoption.
            g->nodes[c].next = c;
            s.augment(m);
            s.adopt();
            if (s.outOfMemory)
                return ENGINE_ERR_NO_MEMORY;
        } else {
            // No meeting arc was found, so c is finished until something activates it again.
            c = -1;
        }
    }
    return labelSinkSide(ctx, g);
}
