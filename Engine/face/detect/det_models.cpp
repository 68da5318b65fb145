// The detector's built-in models, embedded from Engine/face/models at build time.
#include "det_internal.h"

namespace {

// Embeds the model bytes in the binary as constant arrays aligned to 32 bytes and hands them out
// as pointer-and-size views. Callers look up a pair or boost model by index through the two
// tables, or fetch the single orientation model. The views borrow static storage, so they stay
// valid for the whole run and must not be freed.
alignas(32) const uint8_t kPair00[] = {
#include "model_pair_00.inc"
};
alignas(32) const uint8_t kPair01[] = {
#include "model_pair_01.inc"
};
alignas(32) const uint8_t kPair02[] = {
#include "model_pair_02.inc"
};
alignas(32) const uint8_t kPair03[] = {
#include "model_pair_03.inc"
};
alignas(32) const uint8_t kPair04[] = {
#include "model_pair_04.inc"
};
alignas(32) const uint8_t kPair05[] = {
#include "model_pair_05.inc"
};
alignas(32) const uint8_t kPair06[] = {
#include "model_pair_06.inc"
};
alignas(32) const uint8_t kPair07[] = {
#include "model_pair_07.inc"
};
alignas(32) const uint8_t kPair08[] = {
#include "model_pair_08.inc"
};
alignas(32) const uint8_t kPair09[] = {
#include "model_pair_09.inc"
};
alignas(32) const uint8_t kPair10[] = {
#include "model_pair_10.inc"
};
alignas(32) const uint8_t kPair11[] = {
#include "model_pair_11.inc"
};
alignas(32) const uint8_t kPair12[] = {
#include "model_pair_12.inc"
};
alignas(32) const uint8_t kPair13[] = {
#include "model_pair_13.inc"
};
alignas(32) const uint8_t kPair14[] = {
#include "model_pair_14.inc"
};
alignas(32) const uint8_t kPair15[] = {
#include "model_pair_15.inc"
};
alignas(32) const uint8_t kBoost00[] = {
#include "model_boost_00.inc"
};
alignas(32) const uint8_t kBoost01[] = {
#include "model_boost_01.inc"
};
alignas(32) const uint8_t kBoost02[] = {
#include "model_boost_02.inc"
};
alignas(32) const uint8_t kBoost03[] = {
#include "model_boost_03.inc"
};
alignas(32) const uint8_t kBoost04[] = {
#include "model_boost_04.inc"
};
alignas(32) const uint8_t kBoost05[] = {
#include "model_boost_05.inc"
};
alignas(32) const uint8_t kBoost06[] = {
#include "model_boost_06.inc"
};
alignas(32) const uint8_t kBoost07[] = {
#include "model_boost_07.inc"
};
alignas(32) const uint8_t kBoost08[] = {
#include "model_boost_08.inc"
};
alignas(32) const uint8_t kBoost09[] = {
#include "model_boost_09.inc"
};
alignas(32) const uint8_t kBoost10[] = {
#include "model_boost_10.inc"
};
alignas(32) const uint8_t kOrientation[] = {
#include "model_orientation.inc"
};

// Takes the array itself: sizeof on a pointer would give the pointer's size instead of the
// model's. The cast keeps the brace initialiser free of a narrowing conversion from size_t.
#define MODEL(a) DetModelImage{a, static_cast<int64_t>(sizeof(a))}

// The position in the table is the kind that detBuiltinPairModel takes, so the order must hold.
// One entry too few would still compile and leave a value-initialised image at the end; one too
// many would not compile.
const DetModelImage kPairModels[facemodel::kPairKinds] = {
    MODEL(kPair00), MODEL(kPair01), MODEL(kPair02), MODEL(kPair03), MODEL(kPair04), MODEL(kPair05),
    MODEL(kPair06), MODEL(kPair07), MODEL(kPair08), MODEL(kPair09), MODEL(kPair10), MODEL(kPair11),
    MODEL(kPair12), MODEL(kPair13), MODEL(kPair14), MODEL(kPair15)};
const DetModelImage kBoostModels[facemodel::kBoostCascades] = {
    MODEL(kBoost00), MODEL(kBoost01), MODEL(kBoost02), MODEL(kBoost03), MODEL(kBoost04), MODEL(kBoost05),
    MODEL(kBoost06), MODEL(kBoost07), MODEL(kBoost08), MODEL(kBoost09), MODEL(kBoost10)};

}  // namespace

// A kind below 0, or kPairKinds and above, gives a null image of 0 bytes, which fdPairCascadeBuild
// turns down by returning null.
DetModelImage detBuiltinPairModel(int32_t kind)
{
    return kind >= 0 && kind < facemodel::kPairKinds ? kPairModels[kind] : DetModelImage{nullptr, 0};
}

DetModelImage detBuiltinBoostModel(int32_t slot)
{
    return slot >= 0 && slot < facemodel::kBoostCascades ? kBoostModels[slot] : DetModelImage{nullptr, 0};
}

DetModelImage detBuiltinOrientationModel() { return MODEL(kOrientation); }
