// The portrait wrapper over the beautify engine: settings blocks from the
// Portrait tab's records, analysis and retouch of several faces.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstring>
#include <random>

#include "IQEngineController.h"
#include "IQFaceEngine.h"
#include "given_faces.h"
#include "given_faces_controller.h"
#include "IQImageConvert.h"
#include "beauty.h"
#include "engine_core.h"

namespace {

// A packed 4:2:2 record of a QImage, as the controller holds the photo.
struct Record {
    OffscreenImage rec{};
    bool ok = false;
    explicit Record(QImage img)
    {
        img = img.convertToFormat(QImage::Format_ARGB32);
        rec.format = FORMAT_YUY2;
        rec.width = engineWidthFor(img.width());
        rec.height = img.height();
        ok = allocOffscreenImage(&rec) && imageToOffscreen(img, &rec);
    }
    Record(const Record&) = delete;
    ~Record() { releaseOffscreenImage(&rec); }
};

// A grey photo with a few skin-coloured faces: noisy skin, dark eyes and brows,
// a red mouth, so smoothing has detail to take away.
QImage facesPhoto(int width, int height, const std::vector<QRect>& boxes, uint32_t seed)
{
    QImage img(width, height, QImage::Format_ARGB32);
    img.fill(QColor(96, 110, 120));
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    for (const QRect& r : boxes) {
        p.setBrush(QColor(215, 160, 130));
        p.drawEllipse(r.adjusted(r.width() / 10, 0, -r.width() / 10, 0));
        p.setBrush(QColor(60, 40, 30));
        const int ew = r.width() / 6, eh = r.height() / 14;
        p.drawEllipse(QRect(r.left() + r.width() * 3 / 10 - ew / 2, r.top() + r.height() * 4 / 10, ew, eh));
        p.drawEllipse(QRect(r.left() + r.width() * 7 / 10 - ew / 2, r.top() + r.height() * 4 / 10, ew, eh));
        p.drawRect(QRect(r.left() + r.width() * 3 / 10 - ew / 2, r.top() + r.height() * 3 / 10, ew, eh / 2));
        p.drawRect(QRect(r.left() + r.width() * 7 / 10 - ew / 2, r.top() + r.height() * 3 / 10, ew, eh / 2));
        p.setBrush(QColor(170, 60, 70));
        p.drawEllipse(QRect(r.left() + r.width() * 35 / 100, r.top() + r.height() * 72 / 100, r.width() * 3 / 10,
                            r.height() / 10));
    }
    p.end();
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int d = static_cast<int>(rng() % 25) - 12;
            auto c = [d](int v) { return std::max(0, std::min(255, v + d)); };
            line[x] = qRgb(c(qRed(line[x])), c(qGreen(line[x])), c(qBlue(line[x])));
        }
    }
    return img;
}


// Pixels of two records that differ inside and outside a set of boxes.
struct Changes {
    int inside = 0, outside = 0;
};

Changes countChanges(const OffscreenImage& a, const OffscreenImage& b, const std::vector<QRect>& boxes)
{
    Changes c;
    for (int y = 0; y < a.height; ++y) {
        const uint8_t* pa = a.plane[0] + static_cast<size_t>(y) * a.pitch[0];
        const uint8_t* pb = b.plane[0] + static_cast<size_t>(y) * b.pitch[0];
        for (int x = 0; x < a.width; ++x) {
            // Luma of pixel x in packed Y0 U Y1 V.
            if (pa[2 * x] == pb[2 * x])
                continue;
            bool in = false;
            for (const QRect& r : boxes)
                in = in || r.contains(x, y);
            (in ? c.inside : c.outside)++;
        }
    }
    return c;
}


// Mean luma of a record inside a box.
double meanLuma(const OffscreenImage& a, const QRect& r)
{
    double sum = 0;
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x, ++n)
            sum += a.plane[0][static_cast<size_t>(y) * a.pitch[0] + 2 * x];
    return n ? sum / n : 0;
}

bool sameRecord(const OffscreenImage& a, const OffscreenImage& b)
{
    for (int y = 0; y < a.height; ++y)
        if (std::memcmp(a.plane[0] + static_cast<size_t>(y) * a.pitch[0],
                        b.plane[0] + static_cast<size_t>(y) * b.pitch[0], static_cast<size_t>(a.width) * 2) != 0)
            return false;
    return true;
}

bool on(const BeautySettings& b, int section, int face)
{
    return b.section[section].flag[face] == FEATURE_ON;
}

// Retouches the faces at the given boxes of src, each with the same settings,
// into dst; false when the analysis or the retouch fails.
bool retouchFaces(Record& src, const std::vector<QRect>& faces, const IQFaceSalonParameters& p, Record& dst)
{
    IQFaceEngine engine(facesAt(faces));
    for (int f = 0; f < engine.faceCount(); ++f)
        engine.setParameters(p, f);
    return engine.analyzeFaces(&src.rec) == 0 && engine.process(&src.rec, &dst.rec) == 0;
}

} // namespace

TEST(PortraitWrapper, SettingsBlocksFromTheTabRecord)
{
    // Defaults: sections with an amount are on (amount 0), the two booleans
    // and warps 2..4 off; only the face's own byte is written.
    BeautySettings b;
    std::memset(&b, 0, sizeof b);
    IQFaceEngine::fillSettings(IQFaceSalonParameters(), 3, &b);
    const uint8_t expect[BEAUTY_SECTION_COUNT] = {2, 1, 2, 1, 1, 1, 1, 1, 0, 0, 0, 1, 2, 1, 2, 2};
    for (int k = 0; k < BEAUTY_SECTION_COUNT; ++k) {
        EXPECT_EQ(b.section[k].flag[3], expect[k]) << "section " << k;
        for (int f = 0; f < BEAUTY_MAX_FACES; ++f)
            if (f != 3) {
                EXPECT_EQ(b.section[k].flag[f], 0) << "section " << k << " face " << f;
            }
    }
    EXPECT_EQ(b.section[BEAUTY_SECTION_REGION].value[0], 0);
    EXPECT_EQ(b.section[BEAUTY_SECTION_REGION].value[1], 45);
    EXPECT_EQ(b.section[BEAUTY_SECTION_TINT].value[0], 0xFFFFFF);

    // Each field reaches its section and value slot.
    struct Case {
        const char* field;
        void (*set)(IQFaceSalonParameters&);
        int section, slot, value;
    } cases[] = {
        {"spotRemoval", [](IQFaceSalonParameters& p) { p.spotRemoval = true; }, BEAUTY_SECTION_SPOTS, -1, 0},
        {"underEyeLighten", [](IQFaceSalonParameters& p) { p.underEyeLighten = true; }, BEAUTY_SECTION_EYE_BRIGHTEN,
         -1, 0},
        {"soften", [](IQFaceSalonParameters& p) { p.soften = 61; }, BEAUTY_SECTION_SMOOTH, 0, 61},
        {"whiten", [](IQFaceSalonParameters& p) { p.whiten = 62; }, BEAUTY_SECTION_WHITEN, 0, 62},
        {"retouchStrength", [](IQFaceSalonParameters& p) { p.retouchStrength = 63; }, BEAUTY_SECTION_REGION, 0, 63},
        {"retouchLevel", [](IQFaceSalonParameters& p) { p.retouchLevel = 44; }, BEAUTY_SECTION_REGION, 1, 44},
        {"tintAmount", [](IQFaceSalonParameters& p) { p.tintAmount = 64; }, BEAUTY_SECTION_TINT, 1, 64},
        {"tintColor", [](IQFaceSalonParameters& p) { p.tintColor = QColor(1, 2, 3); }, BEAUTY_SECTION_TINT, 0,
         1 + 256 * 2 + 65536 * 3},
        {"mouthWhiten", [](IQFaceSalonParameters& p) { p.mouthWhiten = 65; }, BEAUTY_SECTION_MOUTH_WHITEN, 0, 65},
        {"eyeSmooth", [](IQFaceSalonParameters& p) { p.eyeSmooth = 66; }, BEAUTY_SECTION_EYE_SMOOTH, 0, 66},
        {"warp1", [](IQFaceSalonParameters& p) { p.warp1 = 67; }, BEAUTY_SECTION_WARP5, 0, 67},
        {"warp2", [](IQFaceSalonParameters& p) { p.warp2 = 1; }, BEAUTY_SECTION_WARP2, 0, 1},
        {"warp3", [](IQFaceSalonParameters& p) { p.warp3 = 1; }, BEAUTY_SECTION_WARP4, 0, 1},
        {"warp4", [](IQFaceSalonParameters& p) { p.warp4 = 1; }, BEAUTY_SECTION_WARP1, 0, 1},
        {"warp5", [](IQFaceSalonParameters& p) { p.warp5 = 68; }, BEAUTY_SECTION_WARP3, 0, 68},
    };
    for (const Case& c : cases) {
        IQFaceSalonParameters p;
        c.set(p);
        std::memset(&b, 0, sizeof b);
        IQFaceEngine::fillSettings(p, 0, &b);
        EXPECT_TRUE(on(b, c.section, 0)) << c.field;
        if (c.slot >= 0) {
            EXPECT_EQ(b.section[c.section].value[c.slot], c.value) << c.field;
        }
    }

    // A face past the engine's 32 writes nothing.
    std::memset(&b, 0, sizeof b);
    IQFaceEngine::fillSettings(IQFaceSalonParameters(), BEAUTY_MAX_FACES, &b);
    const BeautySettings zero{};
    EXPECT_EQ(std::memcmp(&b, &zero, sizeof b), 0);
}

// Amounts outside 0..100 reach the engine as 0 or 100: a tint amount of 1000
// gave a red face, every amount at INT32_MAX a signed overflow.
TEST(PortraitWrapper, AmountsAreClampedToTheirRange)
{
    auto setAll = [](int32_t v) {
        IQFaceSalonParameters p;
        for (int32_t* f : {&p.soften, &p.whiten, &p.retouchStrength, &p.retouchLevel, &p.tintAmount, &p.mouthWhiten,
                           &p.eyeSmooth, &p.warp1, &p.warp2, &p.warp3, &p.warp4, &p.warp5})
            *f = v;
        p.spotRemoval = p.underEyeLighten = true;
        p.tintColor = QColor(200, 30, 40);
        return p;
    };
    const int sections[] = {BEAUTY_SECTION_SMOOTH, BEAUTY_SECTION_WHITEN, BEAUTY_SECTION_REGION,
                            BEAUTY_SECTION_MOUTH_WHITEN, BEAUTY_SECTION_EYE_SMOOTH, BEAUTY_SECTION_WARP1,
                            BEAUTY_SECTION_WARP2, BEAUTY_SECTION_WARP3, BEAUTY_SECTION_WARP4, BEAUTY_SECTION_WARP5};
    struct Case {
        int32_t given, kept;
    } cases[] = {{150, 100}, {1000, 100}, {INT32_MAX, 100}, {-5, 0}, {INT32_MIN, 0}, {100, 100}, {0, 0}, {37, 37}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        BeautySettings b;
        std::memset(&b, 0, sizeof b);
        IQFaceEngine::fillSettings(setAll(c.given), 0, &b);
        for (int k : sections)
            EXPECT_EQ(b.section[k].value[0], c.kept) << "section " << k;
        EXPECT_EQ(b.section[BEAUTY_SECTION_REGION].value[1], c.kept);
        EXPECT_EQ(b.section[BEAUTY_SECTION_TINT].value[1], c.kept);
        EXPECT_EQ(b.section[BEAUTY_SECTION_TINT].value[0], 200 + 256 * 30 + 65536 * 40);
    }

    // The wrapper keeps the clamped record, and a run with every amount at
    // INT32_MAX is the run at 100.
    const std::vector<QRect> boxes = {QRect(40, 30, 100, 120)};
    const QImage photo = facesPhoto(192, 192, boxes, 3);
    Record src(photo);
    ASSERT_TRUE(src.ok);
    IQFaceEngine engine(facesAt(boxes));
    ASSERT_TRUE(engine.hasHandle());
    engine.setParameters(setAll(INT32_MAX), 0);
    EXPECT_EQ(engine.parameters(0).tintAmount, 100);
    EXPECT_EQ(engine.parameters(0).retouchLevel, 100);
    Record huge(facesPhoto(192, 192, {}, 1));
    ASSERT_TRUE(huge.ok);
    ASSERT_EQ(engine.analyzeFaces(&src.rec), 0);
    ASSERT_EQ(engine.process(&src.rec, &huge.rec), 0);
    engine.setParameters(setAll(100), 0);
    Record full(facesPhoto(192, 192, {}, 1));
    ASSERT_TRUE(full.ok);
    ASSERT_EQ(engine.analyzeFaces(&src.rec), 0);
    ASSERT_EQ(engine.process(&src.rec, &full.rec), 0);
    EXPECT_TRUE(sameRecord(huge.rec, full.rec));
}

TEST(PortraitWrapper, EachFaceRetouchedByItsOwnSettings)
{
    const std::vector<QRect> boxes = {QRect(20, 30, 90, 110), QRect(150, 40, 90, 110)};
    const QImage photo = facesPhoto(256, 192, boxes, 7);
    Record src(photo);
    ASSERT_TRUE(src.ok);
    // Faces whose settings leave them alone are untouched; a retouched face
    // changes only within a quarter of its size around its box.
    struct Case {
        int soften0, whiten0, soften1, whiten1;
    } cases[] = {{80, 60, 0, 0}, {0, 0, 70, 0}, {0, 50, 0, 0}, {60, 0, 60, 40}, {0, 0, 0, 0}};
    IQFaceEngine engine(facesAt(boxes));
    ASSERT_TRUE(engine.hasHandle());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.soften0 << " " << c.whiten0 << " / " << c.soften1 << " " << c.whiten1);
        IQFaceSalonParameters p0, p1;
        p0.soften = c.soften0;
        p0.whiten = c.whiten0;
        p1.soften = c.soften1;
        p1.whiten = c.whiten1;
        engine.setParameters(p0, 0);
        engine.setParameters(p1, 1);
        Record dst(facesPhoto(256, 192, {}, 1));
        ASSERT_TRUE(dst.ok);
        // Every run analyses afresh, as the controller does.
        ASSERT_EQ(engine.analyzeFaces(&src.rec), 0);
        ASSERT_EQ(engine.process(&src.rec, &dst.rec), 0);
        const bool touched[2] = {c.soften0 || c.whiten0, c.soften1 || c.whiten1};
        std::vector<QRect> grown;
        for (int f = 0; f < 2; ++f) {
            const QRect& r = boxes[static_cast<size_t>(f)];
            grown.push_back(r.adjusted(-r.width() / 4, -r.height() / 4, r.width() / 4, r.height() / 4));
            const Changes inFace = countChanges(src.rec, dst.rec, {r});
            if (touched[f]) {
                EXPECT_GT(inFace.inside, r.width() * r.height() / 4) << "face " << f;
            } else {
                EXPECT_EQ(inFace.inside, 0) << "face " << f;
            }
        }
        EXPECT_EQ(countChanges(src.rec, dst.rec, grown).outside, 0);
        if (c.whiten0) {
            EXPECT_GT(meanLuma(dst.rec, boxes[0]), meanLuma(src.rec, boxes[0]) + 1.0);
        }
        if (!touched[0] && !touched[1]) {
            EXPECT_TRUE(sameRecord(src.rec, dst.rec));
        }
    }
}

TEST(PortraitWrapper, NoFaceAndFacesPastTheEngineLimit)
{
    // No face: analysis reports 2 and the destination is not written.
    Record src(facesPhoto(64, 48, {}, 3)), dst(facesPhoto(64, 48, {}, 4));
    ASSERT_TRUE(src.ok && dst.ok);
    IQFaceEngine none{IQFaceList()};
    EXPECT_EQ(none.analyzeFaces(&src.rec), 2);
    EXPECT_EQ(none.process(&src.rec, &dst.rec), ENGINE_ERR_NO_FACES);
    Record untouched(facesPhoto(64, 48, {}, 4));
    EXPECT_TRUE(sameRecord(dst.rec, untouched.rec));

    // More faces than the engine takes: the first 32 are analysed, the rest
    // keep their settings records and nothing is written past them.
    std::vector<QRect> boxes;
    for (int i = 0; i < 40; ++i)
        boxes.push_back(QRect((i % 8) * 8, (i / 8) * 9, 8, 8));
    IQFaceEngine many(facesAt(boxes));
    IQFaceSalonParameters p;
    p.soften = 50;
    many.setParameters(p, 39);
    EXPECT_EQ(many.parameters(39).soften, 50);
    many.analyzeFaces(&src.rec);
    EXPECT_EQ(many.process(&src.rec, &dst.rec), 0);
}

// Faces close together, or one face found twice: each face (and the neck
// below it) is retouched as much as it is on its own, never once more by a
// neighbour whose skin mask reaches over it; where the boxes meet the skin is
// still retouched.
TEST(PortraitWrapper, OverlappingFacesRetouchedOnce)
{
    const QRect a(30, 40, 90, 110);
    struct Case {
        const char* name;
        QRect other;
    } cases[] = {
        {"found twice", a},
        {"found twice, a little apart", a.translated(4, 6)},
        {"cheek to cheek", a.translated(70, 4)},
        {"small face over the cheek", QRect(95, 95, 40, 44)},
    };
    IQFaceSalonParameters p;
    p.soften = 60;
    p.whiten = 80;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage photo = facesPhoto(288, 192, {a, c.other}, 11);
        const QRect neck(a.left() + 30, a.bottom() - 4, 30, 191 - a.bottom());
        {
            QPainter paint(&photo);
            paint.fillRect(neck, QColor(210, 155, 125));
        }
        Record src(photo);
        ASSERT_TRUE(src.ok);
        // Mean luma lift in each of the areas after retouching the faces listed.
        auto lifts = [&](const std::vector<QRect>& faces, const std::vector<QRect>& areas) {
            Record dst(facesPhoto(288, 192, {}, 1));
            EXPECT_TRUE(retouchFaces(src, faces, p, dst));
            std::vector<double> v;
            for (const QRect& r : areas)
                v.push_back(meanLuma(dst.rec, r) - meanLuma(src.rec, r));
            return v;
        };
        const QRect shared = a & c.other;
        const std::vector<double> together = lifts({a, c.other}, {a, c.other, shared, neck});
        for (const QRect& face : {a, c.other}) {
            const double alone = lifts({face}, {face})[0];
            ASSERT_GT(alone, 5.0);
            EXPECT_LT(together[face == a ? 0 : 1], alone * 1.15) << "face at " << face.x() << "," << face.y();
        }
        const std::vector<double> aAlone = lifts({a}, {shared, neck});
        EXPECT_GT(together[2], aAlone[0] * 0.6);
        EXPECT_LT(together[3], aAlone[1] * 1.15 + 0.5);
    }
}

// Where the skin of two faces meets, the whitening runs on smoothly from one
// face into the other: no line where one face's share of the skin stops and
// the other's begins.
TEST(PortraitWrapper, NoSeamWhereTwoFacesShareSkin)
{
    const QRect a(30, 40, 90, 110);
    IQFaceSalonParameters p;
    p.whiten = 100;
    for (const QRect& other : {a.translated(70, 4), a.translated(60, -6)}) {
        SCOPED_TRACE(other.x());
        const std::vector<QRect> boxes = {a, other};
        Record src(facesPhoto(288, 192, boxes, 11));
        ASSERT_TRUE(src.ok);
        Record dst(facesPhoto(288, 192, {}, 1));
        ASSERT_TRUE(retouchFaces(src, boxes, p, dst));
        // The lift of each column between the two face centres, in the rows
        // of plain cheek between the eyes and the mouths; the whitening lifts
        // the coarse brightness only, so the lift is smooth all over the skin.
        for (int top : {92, 97, 102}) {
            double previous = -1;
            for (int x = a.center().x(); x <= other.center().x(); ++x) {
                const QRect column(x, top, 1, 10);
                const double lift = meanLuma(dst.rec, column) - meanLuma(src.rec, column);
                if (previous >= 0) {
                    EXPECT_LT(std::abs(lift - previous), 4.0) << "column " << x << ", rows from " << top;
                }
                previous = lift;
            }
        }
    }
}

// A face found twice shares its skin between the two boxes without being
// softened twice over: its skin keeps about as much texture as when it is
// found once.
TEST(PortraitWrapper, FaceFoundTwiceSoftenedOnce)
{
    const QRect a(30, 40, 90, 110);
    IQFaceSalonParameters p;
    p.soften = 100;
    Record src(facesPhoto(288, 192, {a}, 11));
    ASSERT_TRUE(src.ok);
    // Mean luma step between neighbouring pixels of a cheek after softening.
    auto texture = [&](const std::vector<QRect>& faces) {
        Record dst(facesPhoto(288, 192, {}, 1));
        EXPECT_TRUE(retouchFaces(src, faces, p, dst));
        double sum = 0;
        int n = 0;
        for (int y = 95; y < 115; ++y) {
            const uint8_t* row = dst.rec.plane[0] + static_cast<size_t>(y) * dst.rec.pitch[0];
            for (int x = 45; x < 100; ++x, ++n)
                sum += std::abs(row[2 * x + 2] - row[2 * x]);
        }
        return sum / n;
    };
    const double once = texture({a});
    ASSERT_GT(once, 1.0);
    for (const QRect& again : {a, a.translated(4, 6)}) {
        SCOPED_TRACE(again.x());
        EXPECT_GT(texture({a, again}), once * 0.85);
    }
}

TEST(PortraitWrapper, FaceAtTheBottomOfAnOddHeightRetouchedToItsLastRow)
{
    // The engines take the 4:2:2 rows in pairs; a face that reaches the
    // bottom of a photo of odd height must not keep its last row as it was.
    for (int height : {151, 150}) {
        SCOPED_TRACE(height);
        const std::vector<QRect> boxes = {QRect(60, 40, 110, 130)};
        const QImage photo = facesPhoto(256, height, boxes, 7);
        GivenFacesController c(boxes);
        QImage result;
        QObject::connect(&c, &IQEngineController::processFinished, [&result](QImage img, int status) {
            if (status == 0)
                result = img;
        });
        c.setImage(photo);
        ASSERT_EQ(c.faces().size(), 1u);
        IQFaceSalonParameters p;
        p.soften = 100;
        p.whiten = 60;
        c.faceEngine()->setParameters(p, 0);
        c.switchOperation(OperationAdjustment, OperationPortrait);
        c.startProcess(OperationPortrait, true);
        c.waitForDone();
        ASSERT_EQ(result.size(), photo.size());
        auto changedInFace = [&](int y) {
            int n = 0;
            for (int x = boxes[0].left(); x <= boxes[0].right(); ++x)
                n += result.pixel(x, y) != photo.pixel(x, y);
            return n;
        };
        const int above = changedInFace(height - 2);
        EXPECT_GT(above, boxes[0].width() / 2);
        EXPECT_GT(changedInFace(height - 1), above / 2);
    }
}
