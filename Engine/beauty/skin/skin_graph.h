// The skin masker's s-t flow graph and its maximum-flow solver (two search
// trees grown from the terminals, augmentation where they meet, adoption of
// orphans). Nodes and arcs live in fixed arrays addressed by index; the order
// of growth, augmentation and adoption is fixed so that cuts with equal-cost
// alternatives always come out the same.
#pragma once

#include "engine_core.h"

constexpr int32_t FLOW_NONE = -1;       // free node
constexpr int32_t FLOW_TERMINAL = -2;   // child of a terminal
constexpr int32_t FLOW_ORPHAN = -3;     // lost its parent during adoption
constexpr int32_t FLOW_MAX_NODES = 81920;

struct FlowNode {
    int32_t first;    // first arc leaving the node, -1 none
    int32_t parent;   // FLOW_NONE / FLOW_TERMINAL / FLOW_ORPHAN or arc index to the parent
    int32_t next;     // next active node, -1 when not active, itself at the end of a list
    uint32_t dist;    // distance to the terminal
    int32_t trCap;    // residual terminal capacity: > 0 toward source, < 0 toward sink
    uint32_t ts;      // time stamp of dist
    int32_t flags;    // bit 0: 1 = sink tree
};

struct FlowArc {
    int32_t head;
    int32_t next;
    int32_t sister;
    int32_t rCap;
};

struct FlowOrphan {
    int32_t node;
    FlowOrphan* next;
};

struct FlowGraph {
    int32_t nodeCount;
    int32_t arcCount;
    FlowNode* nodes;
    FlowArc* arcs;
    int32_t nodeCapacity;
    int32_t arcCapacity;
    int32_t incomingFirst, incomingLast;
    int32_t currentFirst, currentLast;
    int32_t time;
    int64_t flow;     // total flow; 64 bits so that large 16.16 sums cannot wrap
    FlowOrphan* orphanFirst;
    FlowOrphan* orphanLast;
    FlowOrphan* freeItems;
    FlowOrphan* blocks;
};

[[nodiscard]] EngineStatus graphCreate(memCtx ctx, FlowGraph* g, int32_t nodeCapacity, int32_t arcCapacity);
[[nodiscard]] EngineStatus graphFree(memCtx ctx, FlowGraph* g);
// Index of the new node, -1 when the graph is full or null.
int32_t graphAddNode(FlowGraph* g);
// Arc i -> j with cap and j -> i with revCap. SKIN_ERR_ARG (nothing added)
// when fewer than two arcs are free or a node index is out of range.
[[nodiscard]] EngineStatus graphAddEdge(FlowGraph* g, int32_t i, int32_t j, int32_t cap, int32_t revCap);
// Terminal capacities of node i; the part common to both goes to the flow at once.
[[nodiscard]] EngineStatus graphAddTerminal(FlowGraph* g, int32_t i, int32_t capSource, int32_t capSink);
// After it, a node with (flags & 1) lies on the sink side of a minimum cut:
// exactly the nodes from which the sink can still be reached in the residual
// graph (free nodes are on the source side).
[[nodiscard]] EngineStatus maxFlow(memCtx ctx, FlowGraph* g);

// Inline forms the graph cuts use after reserving capacities up front.
inline bool graphInSinkTree(const FlowGraph* g, int32_t i)
{
    return (g->nodes[i].flags & 1) != 0;
}
