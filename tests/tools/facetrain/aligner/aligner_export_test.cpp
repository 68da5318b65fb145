// The aligner table exporter: quantisation, sizes, and files the engine loads.
#include <gtest/gtest.h>

#include <cstring>

#include "aligner_export.h"
#include "face_align.h"

// Exports a few chosen weights and reads them back through the engine's own loader, so scaling,
// rounding into integers and table positions are checked together. The fresh table's scale is
// 4194304 units per 1.0, the score table's 67108864.
TEST(AlignerExport, WeightsQuantiseToTheTableUnits) {
    facetrain::AlignerWeights w;
    w.fresh39[0].assign(78u * 2809u, 0.0f);
    w.fresh39[0][0] = 1.0f / 1024.0f;         // 4096 table units
    w.fresh39[0][1] = -3.0f / 4194304.0f;     // -3
    w.fresh39[0][2] = 1.0f;                   // beyond int16: clipped
    // Weights 0 to 2 of the first stage and score 5 are the only nonzero inputs; the tables left
    // empty are accepted too and, as fresh39[1] shows, load as zeros.
    w.score39.assign(2304, 0.0f);
    w.score39[5] = 0.5f / 67108864.0f * 1000; // 500
    facetrain::ExportReport report;
    std::vector<uint8_t> bytes = facetrain::exportAlignerTables(w, &report);
    ASSERT_EQ(bytes.size(), lmTableFileSize());
    EXPECT_TRUE(report.error.empty());
    EXPECT_EQ(report.clipped, 1);
    EXPECT_EQ(facetrain::validateAlignerTables(bytes), "");
    LandmarkTableSet set;
    ASSERT_EQ(lmLoadTables(bytes.data(), bytes.size(), &set), LM_OK);
    EXPECT_EQ(set.fresh39[0][0], 4096);
    EXPECT_EQ(set.fresh39[0][1], -3);
    EXPECT_EQ(set.fresh39[0][2], 32767);
    EXPECT_EQ(set.fresh39[1][0], 0);
    EXPECT_EQ(set.score39[5], 500);
}

TEST(AlignerExport, WrongSizesAreRefusedAndPlaceholdersLoad) {
    facetrain::AlignerWeights w;
    // Ten values are not a full stage table, so the export must return no bytes and name the
    // offending table in the error.
    w.stages10[2].assign(10, 1.0f);
    facetrain::ExportReport report;
    EXPECT_TRUE(facetrain::exportAlignerTables(w, &report).empty());
    EXPECT_NE(report.error.find("stages10"), std::string::npos);

    std::vector<uint8_t> p = facetrain::placeholderAlignerTables(600);
    EXPECT_EQ(facetrain::validateAlignerTables(p), "");
    LandmarkTableSet set;
    ASSERT_EQ(lmLoadTables(p.data(), p.size(), &set), LM_OK);
    EXPECT_EQ(set.score39[0], 600);
    EXPECT_EQ(set.score10[719], 600);
    EXPECT_EQ(set.track39[3][100], 0);
    // Flipping a single bit of a file that just passed must be enough for validation to report an
    // error.
    p[100] ^= 0x40;
    EXPECT_NE(facetrain::validateAlignerTables(p), "");
}
