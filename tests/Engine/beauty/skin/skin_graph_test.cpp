/*
 * Compares the max-flow solver with a simple reference on random grid graphs and pins its
 * bookkeeping on tiny ones. Each grid is built twice with the same capacities, once as a FlowGraph
 * and once as a dense matrix, so the flow values can be compared. The matrix also prices the cuts
 * read from the solver's final search trees, which must cost exactly the flow. The remaining tests
 * cover terminal folding, nodes that no tree reaches, full arrays, null arguments and the node
 * limit. A graph is created, filled with nodes before edges, solved, then read before it is freed.
 */
#include "skin_graph.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <queue>
#include <vector>

namespace {

// Independent reference: Edmonds-Karp on a dense capacity matrix with the
// source at index n and the sink at n + 1.
int64_t edmondsKarp(std::vector<std::vector<int64_t>> cap, int s, int t)
{
    // cap is a by-value copy that turns into the residual network here, so the caller's matrix
    // keeps the original capacities.
    const int n = static_cast<int>(cap.size());
    int64_t total = 0;
    for (;;) {
        std::vector<int> prev(n, -1);
        // Marks the source as visited, since -1 means unreached; otherwise the search could walk
        // back into it.
        prev[s] = s;
        std::queue<int> q;
        q.push(s);
        // Breadth first, stopping once the sink has a predecessor, so each round augments along a
        // shortest path.
        while (!q.empty() && prev[t] < 0) {
            int u = q.front();
            q.pop();
            for (int v = 0; v < n; ++v)
                if (prev[v] < 0 && cap[u][v] > 0) {
                    prev[v] = u;
                    q.push(v);
                }
        }
        // With no path left in the residual network the flow is maximal.
        if (prev[t] < 0)
            return total;
        int64_t b = INT64_MAX;
        for (int v = t; v != s; v = prev[v])
            b = std::min(b, cap[prev[v]][v]);
        for (int v = t; v != s; v = prev[v]) {
            cap[prev[v]][v] -= b;
            // Giving the amount back to the opposite arc lets a later path undo part of this one;
            // without it the greedy total could stay below the maximum.
            cap[v][prev[v]] += b;
        }
        total += b;
    }
}

struct GridCase {
    int w, h;
    int maxTerminal, maxPair;
    uint32_t seed;
};

class GraphGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(GraphGrid, FlowMatchesEdmondsKarpAndCutIsMinimal)
{
    const GridCase c = GetParam();
    testimg::Rng rng(c.seed);
    const int n = c.w * c.h;
    std::vector<std::vector<int64_t>> cap(n + 2, std::vector<int64_t>(n + 2, 0));
    FlowGraph g;
    // Each node starts at most two edges, down and right, and an edge takes two arcs, so 4 * n
    // arcs are enough.
    ASSERT_EQ(graphCreate(nullptr, &g, n + 3, 4 * n), ENGINE_OK);
    // Node ids must equal the grid index y * w + x, because the matrix and the cut sums use the
    // same numbers.
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(graphAddNode(&g), i);
    // c is the capacity from i to j and r the one from j to i; they are drawn separately, so the
    // graph is not symmetric.
    struct Edge {
        int i, j;
        int64_t c, r;
    };
    std::vector<Edge> edges;
    for (int i = 0; i < n; ++i) {
        int s = rng.uniform(0, c.maxTerminal);
        int t = rng.uniform(0, c.maxTerminal);
        // Dropping some terminal links gives nodes tied to one terminal or to none, which must get
        // their side through neighbours.
        if (rng.uniform(0, 3) == 0)
            s = 0;
        if (rng.uniform(0, 3) == 0)
            t = 0;
        ASSERT_EQ(graphAddTerminal(&g, i, s, t), ENGINE_OK);
        cap[n][i] += s;
        cap[i][n + 1] += t;
    }
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            int i = y * c.w + x;
            if (y + 1 < c.h) {
                int a = rng.uniform(0, c.maxPair), b = rng.uniform(0, c.maxPair);
                ASSERT_EQ(graphAddEdge(&g, i, i + c.w, a, b), ENGINE_OK);
                cap[i][i + c.w] += a;
                cap[i + c.w][i] += b;
                edges.push_back({i, i + c.w, a, b});
            }
            if (x + 1 < c.w) {
                int a = rng.uniform(0, c.maxPair), b = rng.uniform(0, c.maxPair);
                ASSERT_EQ(graphAddEdge(&g, i, i + 1, a, b), ENGINE_OK);
                cap[i][i + 1] += a;
                cap[i + 1][i] += b;
                edges.push_back({i, i + 1, a, b});
            }
        }
    const int64_t expected = edmondsKarp(cap, n, n + 1);
    ASSERT_EQ(maxFlow(nullptr, &g), ENGINE_OK);
    EXPECT_EQ(g.flow, expected);
    // The final trees are maximal: the nodes of the source tree, and the
    // complement of the sink tree, each give a cut of exactly the flow.
    auto cutOf = [&](auto onSourceSide) {
        // A node on the source side cuts its link to the sink, one on the sink side its link from
        // the source. An edge between the sides costs just the direction that leads from source
        // side to sink side.
        int64_t cut = 0;
        for (int i = 0; i < n; ++i)
            cut += onSourceSide(i) ? cap[i][n + 1] : cap[n][i];
        for (const Edge& e : edges) {
            bool si = onSourceSide(e.i), sj = onSourceSide(e.j);
            if (si && !sj)
                cut += e.c;
            if (!si && sj)
                cut += e.r;
        }
        return cut;
    };
    auto inTree = [&](int i) { return g.nodes[i].parent != FLOW_NONE; };
    // Nodes in neither tree count as sink side here and as source side in the next check. Both
    // must cost the same, which shows the trees stopped growing at minimum cuts.
    EXPECT_EQ(cutOf([&](int i) { return inTree(i) && !graphInSinkTree(&g, i); }), expected);
    EXPECT_EQ(cutOf([&](int i) { return !(inTree(i) && graphInSinkTree(&g, i)); }), expected);
    // The cut the labels give (what the graph cuts read) is a minimum cut too:
    // a node that left the sink tree is not labelled as the sink's.
    EXPECT_EQ(cutOf([&](int i) { return !graphInSinkTree(&g, i); }), expected);
    // A free node must not keep a stale sink label, or callers reading the label alone would put
    // it on the wrong side.
    for (int i = 0; i < n; ++i) {
        if (!inTree(i)) {
            EXPECT_FALSE(graphInSinkTree(&g, i)) << i;
        }
    }
    EXPECT_EQ(graphFree(nullptr, &g), ENGINE_OK);
}

std::vector<GridCase> gridCases()
{
    std::vector<GridCase> v;
    const int sizes[][2] = {{1, 1}, {2, 1}, {3, 3}, {5, 4}, {7, 6}, {9, 9}, {12, 5}};
    uint32_t seed = 11;
    for (auto& s : sizes)
        for (int k = 0; k < 6; ++k)
            v.push_back({s[0], s[1], k % 2 ? 20 : 3, k % 3 == 0 ? 2 : 30, seed++});
    // 16.16 capacities as the graph cuts use them.
    v.push_back({10, 10, 100 << 16, 450 << 16, 99});
    v.push_back({8, 11, 20 << 16, 2250 << 12, 100});
    return v;
}

INSTANTIATE_TEST_SUITE_P(Random, GraphGrid, ::testing::ValuesIn(gridCases()));

TEST(Graph, TerminalCapacitiesFoldIntoFlowAndResidual)
{
    FlowGraph g;
    ASSERT_EQ(graphCreate(nullptr, &g, 2, 2), ENGINE_OK);
    graphAddNode(&g);
    ASSERT_EQ(graphAddTerminal(&g, 0, 7, 3), ENGINE_OK);
    // The smaller capacity, 3, passes straight through the node and counts as flow at once; trCap
    // keeps 7 - 3 = 4, positive for the source side.
    EXPECT_EQ(g.flow, 3);
    EXPECT_EQ(g.nodes[0].trCap, 4);
    // A second call folds the residual 4 into the source side: 4 + 1 vs 6.
    ASSERT_EQ(graphAddTerminal(&g, 0, 1, 6), ENGINE_OK);
    // The smaller of 5 and 6 is added, 3 + 5 = 8, and the residual 5 - 6 = -1 now points to the
    // sink.
    EXPECT_EQ(g.flow, 8);
    EXPECT_EQ(g.nodes[0].trCap, -1);
    EXPECT_EQ(graphFree(nullptr, &g), ENGINE_OK);
}

TEST(Graph, AllZeroTerminalsLeaveEveryNodeFreeOnSourceSide)
{
    FlowGraph g;
    ASSERT_EQ(graphCreate(nullptr, &g, 4, 8), ENGINE_OK);
    for (int i = 0; i < 4; ++i)
        graphAddNode(&g);
    EXPECT_EQ(graphAddEdge(&g, 0, 1, 5, 5), ENGINE_OK);
    EXPECT_EQ(graphAddEdge(&g, 2, 3, 5, 5), ENGINE_OK);
    // Without terminal capacity neither tree has a root, so the edges carry nothing and the nodes
    // keep no parent.
    ASSERT_EQ(maxFlow(nullptr, &g), ENGINE_OK);
    EXPECT_EQ(g.flow, 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g.nodes[i].parent, FLOW_NONE);
        EXPECT_FALSE(graphInSinkTree(&g, i));
    }
    EXPECT_EQ(graphFree(nullptr, &g), ENGINE_OK);
}

TEST(Graph, FailuresAndLimits)
{
    EXPECT_EQ(graphCreate(nullptr, nullptr, 1, 1), SKIN_ERR_NULL);
    EXPECT_EQ(graphAddNode(nullptr), -1);
    EXPECT_EQ(graphAddEdge(nullptr, 0, 0, 1, 1), SKIN_ERR_NULL);
    EXPECT_EQ(graphAddTerminal(nullptr, 0, 1, 1), SKIN_ERR_NULL);
    EXPECT_EQ(maxFlow(nullptr, nullptr), SKIN_ERR_NULL);
    EXPECT_EQ(graphFree(nullptr, nullptr), ENGINE_OK);

    // One free arc: the pair does not fit, nothing is added and the caller hears of it.
    FlowGraph g;
    // Room for two nodes and three arcs: the third node is refused, and the second edge would need
    // arcs 2 and 3.
    ASSERT_EQ(graphCreate(nullptr, &g, 2, 3), ENGINE_OK);
    graphAddNode(&g);
    graphAddNode(&g);
    EXPECT_EQ(graphAddNode(&g), -1);
    EXPECT_EQ(graphAddEdge(&g, 0, 1, 1, 1), ENGINE_OK);
    EXPECT_EQ(graphAddEdge(&g, 0, 1, 1, 1), SKIN_ERR_ARG);
    EXPECT_EQ(g.arcCount, 2);
    // The refused edge must not have been linked into the node's arc list, which still starts at
    // arc 0.
    EXPECT_EQ(g.nodes[0].first, 0);
    EXPECT_EQ(graphFree(nullptr, &g), ENGINE_OK);

    // The largest graph runs; one node more is refused untouched.
    for (int cap : {FLOW_MAX_NODES, FLOW_MAX_NODES + 1}) {
        // Two nodes are added in both rounds, so the refusal follows from the capacity given to
        // graphCreate and not from the nodes in use.
        ASSERT_EQ(graphCreate(nullptr, &g, cap, 4), ENGINE_OK);
        int a = graphAddNode(&g), b = graphAddNode(&g);
        EXPECT_EQ(graphAddTerminal(&g, a, 5, 0), ENGINE_OK);
        EXPECT_EQ(graphAddTerminal(&g, b, 0, 5), ENGINE_OK);
        EXPECT_EQ(graphAddEdge(&g, a, b, 3, 0), ENGINE_OK);
        EngineStatus st = maxFlow(nullptr, &g);
        if (cap == FLOW_MAX_NODES) {
            EXPECT_EQ(st, ENGINE_OK);
            EXPECT_EQ(g.flow, 3);
        } else {
            EXPECT_EQ(st, SKIN_ERR_GRAPH_TOO_LARGE);
            // Each node has one terminal, so nothing was folded into the flow beforehand and 0
            // shows that the solver did not start.
            EXPECT_EQ(g.flow, 0);
        }
        EXPECT_EQ(graphFree(nullptr, &g), ENGINE_OK);
    }
}

} // namespace
