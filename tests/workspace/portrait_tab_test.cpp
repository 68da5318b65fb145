// The Portrait tab over a controller whose photo has several faces: the tab's
// records reach the portrait engine and the retouch follows each face's own.
#include "IQDenoiseProcessFrame.h"
#include "IQSkinProcessingFrame.h"
#include "QSliderWidget.h"
#include "given_faces.h"
#include "tab_fixture.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

#include <random>

namespace {

const std::vector<QRect> kBoxes = {QRect(20, 30, 90, 110), QRect(150, 40, 90, 110)};

// Grey background with skin-coloured noisy faces, dark eyes and a red mouth.
QImage facesPhoto()
{
    QImage img(256, 192, QImage::Format_ARGB32);
    img.fill(QColor(96, 110, 120));
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    for (const QRect& r : kBoxes) {
        p.setBrush(QColor(215, 160, 130));
        p.drawEllipse(r.adjusted(r.width() / 10, 0, -r.width() / 10, 0));
        p.setBrush(QColor(60, 40, 30));
        p.drawEllipse(QRect(r.left() + r.width() / 4, r.top() + r.height() * 4 / 10, r.width() / 6, 8));
        p.drawEllipse(QRect(r.left() + r.width() * 6 / 10, r.top() + r.height() * 4 / 10, r.width() / 6, 8));
        p.setBrush(QColor(170, 60, 70));
        p.drawEllipse(QRect(r.left() + r.width() * 35 / 100, r.top() + r.height() * 72 / 100, r.width() * 3 / 10, 10));
    }
    p.end();
    std::mt19937 rng(11);
    for (int y = 0; y < img.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int d = static_cast<int>(rng() % 25) - 12;
            auto c = [d](int v) { return std::max(0, std::min(255, v + d)); };
            line[x] = qRgb(c(qRed(line[x])), c(qGreen(line[x])), c(qBlue(line[x])));
        }
    }
    return img;
}

// A controller that is told where the faces are instead of detecting them.
class GivenFacesController : public IQEngineController {
public:
    explicit GivenFacesController(IQEngineClock* clock) : IQEngineController(clock) {}
    std::vector<QRect> boxes;

protected:
    IQFaceList findFaces(OffscreenImage*) override { return facesAt(boxes); }
    // De-noise runs can be held, for a Portrait run to wait behind one.
    IQDenoiseEngine* makeDenoiseEngine() override { return new IQDenoiseEngine(nullptr, HeldFilter::ops()); }
};

struct PortraitRig {
    StillClock* clock = new StillClock;
    GivenFacesController controller{clock};
    IQSkinProcessingFrame tab;
    QImage photo = facesPhoto();
    QImage last;
    int lastStatus = 1;

    PortraitRig()
    {
        controller.boxes = kBoxes;
        controller.setImage(photo);
        tab.setSource(&photo, &controller);
        QObject::connect(&controller, &IQEngineController::processFinished, [this](QImage img, int status) {
            last = img;
            lastStatus = status;
        });
        clock->now += 1000;
    }
    ~PortraitRig() { controller.waitForDone(); }

    // Runs the action and returns the image of the run it started.
    QImage run(const std::function<void()>& action)
    {
        controller.waitForDone();
        last = QImage();
        lastStatus = 1;
        action();
        controller.waitForDone();
        clock->now += 1000;
        EXPECT_EQ(lastStatus, 0);
        return last;
    }
};

// Pixels of two images that differ inside a box.
int changedIn(const QImage& a, const QImage& b, const QRect& r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

void commitSoften(IQSkinProcessingFrame& tab, int v)
{
    auto* w = tab.findChild<QSliderWidget*>(QStringLiteral("skinSoftenWidget"));
    ASSERT_NE(w, nullptr);
    emit w->propertyValueChanged(w->propertyName, v);
}

} // namespace

TEST(PortraitTab, SlidersRetouchEveryFaceAndRestoreGivesThePhotoBack)
{
    PortraitRig r;
    ASSERT_EQ(r.controller.faces().size(), 2u);
    EXPECT_EQ(r.tab.faceCount(), 2);
    EXPECT_TRUE(r.tab.findChild<QLabel*>(QStringLiteral("faceLabel"))->text().isEmpty());

    // A run with every face at its defaults changes nothing: the photo
    // exactly, also between the faces and around their colour edges.
    const QImage plain = r.run([&] { r.tab.applyToFace(IQFaceSalonParameters(), 0); });
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(changedIn(plain, r.photo, r.photo.rect()), 0);

    const QImage soft = r.run([&] { commitSoften(r.tab, 70); });
    ASSERT_FALSE(soft.isNull());
    for (int f = 0; f < 2; ++f) {
        EXPECT_EQ(r.controller.faceEngine()->parameters(f).soften, 70) << f;
        EXPECT_GT(changedIn(soft, plain, kBoxes[static_cast<size_t>(f)]), 1000) << f;
    }
    // Pixels away from the faces are the photo's own.
    QImage away = soft.copy();
    QPainter blank(&away);
    for (const QRect& box : kBoxes)
        blank.fillRect(box.adjusted(-box.width() / 4, -box.height() / 4, box.width() / 4, box.height() / 4), Qt::black);
    blank.end();
    QImage photoAway = r.photo.copy();
    QPainter blankPhoto(&photoAway);
    for (const QRect& box : kBoxes)
        blankPhoto.fillRect(box.adjusted(-box.width() / 4, -box.height() / 4, box.width() / 4, box.height() / 4),
                            Qt::black);
    blankPhoto.end();
    EXPECT_EQ(changedIn(away, photoAway, r.photo.rect()), 0);

    const QImage back = r.run([&] { r.tab.findChild<QPushButton*>(QStringLiteral("restoreButton"))->click(); });
    EXPECT_EQ(changedIn(back, r.photo, r.photo.rect()), 0);
}

TEST(PortraitTab, EachFaceKeepsItsOwnSettings)
{
    PortraitRig r;
    const QImage plain = r.run([&] { r.tab.applyToFace(IQFaceSalonParameters(), 0); });
    IQFaceSalonParameters p;
    p.soften = 60;
    p.whiten = 40;
    // Only the second face is retouched; then it is switched back off.
    const QImage second = r.run([&] { r.tab.applyToFace(p, 1); });
    EXPECT_EQ(changedIn(second, plain, kBoxes[0]), 0);
    EXPECT_GT(changedIn(second, plain, kBoxes[1]), 1000);
    EXPECT_EQ(r.controller.faceEngine()->parameters(0).soften, 0);
    const QImage off = r.run([&] { r.tab.applyToFace(IQFaceSalonParameters(), 1); });
    EXPECT_EQ(changedIn(off, r.photo, r.photo.rect()), 0);
}

// A run the last change started may still wait when the user leaves the tab:
// the engine keeps the faces' settings for it, and entering the tab again
// brings them back to the defaults the sliders show.
TEST(PortraitTab, LeavingKeepsTheEngineSettingsUntilTheTabIsEnteredAgain)
{
    PortraitRig r;
    r.run([&] { commitSoften(r.tab, 70); });
    r.tab.deactivate();
    EXPECT_EQ(r.tab.currentParameters()->soften, 0);
    for (int f = 0; f < 2; ++f)
        EXPECT_EQ(r.controller.faceEngine()->parameters(f).soften, 70) << f;
    r.tab.activate();
    for (int f = 0; f < 2; ++f)
        EXPECT_EQ(r.controller.faceEngine()->parameters(f).soften, 0) << f;
}

// The run of the last change may still wait when the user leaves the tab and
// comes straight back, which hands the engine the defaults: the run renders
// the settings it was started for, and the tab change commits them.
TEST(PortraitTab, ComingStraightBackKeepsTheLastChangeOfARunStillWaiting)
{
    PortraitRig r;
    const QImage retouched = r.run([&] { commitSoften(r.tab, 80); });
    r.run([&] { commitSoften(r.tab, 0); });
    // A held De-noise run keeps the Portrait run of the next change waiting.
    HeldFilter::open = false;
    HeldFilter::entered = 0;
    HeldFilter::paint = false;
    IQDenoiseProcessFrame denoise;
    denoise.setSource(&r.photo, &r.controller);
    r.controller.switchOperation(OperationPortrait, OperationDenoise);
    auto* luma = denoise.findChild<QSliderWidget*>(QStringLiteral("luminanceWidget"));
    ASSERT_NE(luma, nullptr);
    emit luma->propertyValueChanged(luma->propertyName, 30);
    ASSERT_TRUE(heldRunsBegun(1));
    r.controller.switchOperation(OperationDenoise, OperationPortrait);
    r.tab.activate();
    commitSoften(r.tab, 80);
    r.controller.switchOperation(OperationPortrait, OperationAdjustment);
    r.tab.deactivate();
    r.controller.switchOperation(OperationAdjustment, OperationPortrait);
    r.tab.activate();
    HeldFilter::open = true;
    r.controller.waitForDone();
    HeldFilter::paint = true;
    ASSERT_EQ(r.lastStatus, 0);
    EXPECT_EQ(r.last.convertToFormat(QImage::Format_RGB32), retouched.convertToFormat(QImage::Format_RGB32))
        << "the change made before leaving is rendered, not the defaults handed over on the way back";
}
