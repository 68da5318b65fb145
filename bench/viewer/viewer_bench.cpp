// Paint times of the before/after viewer on 12 MP and 24 MP photos, in compare
// mode at 1600 x 1000: the first paint after an image is handed over, and the
// mean time of a zoom or pan step with its paint at fit scale and at actual size
// (the command, the synchronisation of the two views and the repaint).
// The peer is a plain widget that smooth-scales the full picture on every
// paint, compared with a repaint of the viewers at fit scale.
#include "IQBAImageFrame.h"
#include "BAViewerWidget.h"
#include "QDoubleSlider.h"
#include "ImageViewerV2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>

#include <cstdio>
#include <vector>
#include "bench_goal.h"

namespace {

// A photo-like picture: smooth gradients with fine seeded noise.
QImage makePhoto(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    uint32_t s = 12345u;
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            const int n = int(s >> 28) - 8;
            const int r = (x * 255 / w + n) & 255;
            const int g = (y * 255 / h + n) & 255;
            const int b = ((x + y) * 255 / (w + h) + n) & 255;
            row[x] = qRgb(r, g, b);
        }
    }
    return img;
}

double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

void settle(int msec)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < msec)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

void repaintBoth(BAViewerWidget* ba)
{
    ba->before()->viewport()->repaint();
    ba->after()->viewport()->repaint();
}

// The peer: smooth-scales the whole picture into the view on every paint.
class PlainView : public QWidget {
public:
    QPixmap pixmap;
    double scale = 1.0;
    QPoint offset;
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x22, 0x22, 0x22));
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        const QSizeF s(pixmap.width() * scale, pixmap.height() * scale);
        const QPointF at((width() - s.width()) / 2 + offset.x(), (height() - s.height()) / 2 + offset.y());
        p.drawPixmap(QRectF(at, s), pixmap, QRectF(pixmap.rect()));
    }
};

struct Result {
    double firstSource = 0, firstResult = 0;
    double zoomFit = 0, panFit = 0, zoomActual = 0, panActual = 0;
    double stillFit = 0, peerStillFit = 0;
};

template <typename Step>
double meanPaint(int steps, Step step, BAViewerWidget* ba, int pauseMs)
{
    double total = 0;
    for (int i = 0; i < steps; ++i) {
        QElapsedTimer t;
        t.start();
        step(i);
        repaintBoth(ba);
        total += ms(t);
        if (pauseMs > 0)
            settle(pauseMs);
    }
    return total / steps;
}

Result run(int w, int h, IQBAImageFrame* frame, QWidget* window, PlainView* peerL, PlainView* peerR)
{
    Result r;
    BAViewerWidget* ba = frame->baViewer();
    const QImage photo = makePhoto(w, h);
    QImage edited = photo.convertToFormat(QImage::Format_RGB888).rgbSwapped();

    QElapsedTimer t;
    t.start();
    frame->setSourceImage(photo);
    repaintBoth(ba);
    r.firstSource = ms(t);
    settle(300);

    t.restart();
    frame->setResultImage(edited);
    repaintBoth(ba);
    r.firstResult = ms(t);
    settle(300);

    // Zoom steps at fit scale: in and out again around the fit scale, at the
    // pace of a user (the scaled copies have time to arrive between steps).
    frame->zoomFit();
    settle(300);
    r.zoomFit = meanPaint(20, [&](int i) { if (i % 2 == 0) frame->zoomIn(); else frame->zoomOut(); }, ba, 120);
    frame->zoomFit();
    settle(300);
    r.panFit = meanPaint(20, [&](int i) {
        ImageViewerV2* a = ba->after();
        a->scrollTo(a->horizontalScrollBar()->value() + (i % 2 ? -150 : 150),
                    a->verticalScrollBar()->value() + (i % 2 ? -80 : 80));
    }, ba, 30);

    frame->zoomActual();
    settle(100);
    r.zoomActual = meanPaint(20, [&](int i) { if (i % 2 == 0) frame->zoomIn(); else frame->zoomOut(); }, ba, 120);
    frame->zoomActual();
    settle(100);
    r.panActual = meanPaint(20, [&](int i) {
        ImageViewerV2* a = ba->after();
        a->scrollTo(a->horizontalScrollBar()->value() + (i % 2 ? -150 : 150),
                    a->verticalScrollBar()->value() + (i % 2 ? -80 : 80));
    }, ba, 30);

    // Repainting both views at fit scale once the scaled copies are there.
    frame->zoomFit();
    settle(200);
    ba->waitForScaledCopies();
    QApplication::processEvents();
    r.stillFit = meanPaint(20, [](int) {}, ba, 0);
    const double fit = ba->after()->currentScale();
    frame->hide();
    peerL->show();
    peerR->show();
    peerL->pixmap = QPixmap::fromImage(photo);
    peerR->pixmap = QPixmap::fromImage(edited);
    settle(100);
    double total = 0;
    for (int i = 0; i < 20; ++i) {
        peerL->scale = peerR->scale = fit;
        t.restart();
        peerL->repaint();
        peerR->repaint();
        total += ms(t);
    }
    r.peerStillFit = total / 20;
    peerL->hide();
    peerR->hide();
    peerL->pixmap = peerR->pixmap = QPixmap();
    frame->show();
    frame->setSourceImage(QImage());
    settle(100);
    (void)window;
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* frame = new IQBAImageFrame;
    auto* inner = new QHBoxLayout(frame);
    inner->setContentsMargins(0, 0, 0, 0);
    frame->setViewerLayout(inner);
    auto* slider = new QDoubleSlider(&window);
    slider->hide();
    frame->setZoomSlider(slider);
    layout->addWidget(frame);
    auto* peerL = new PlainView;
    auto* peerR = new PlainView;
    layout->addWidget(peerL);
    layout->addWidget(peerR);
    peerL->hide();
    peerR->hide();
    window.resize(1600, 1000);
    window.show();
    settle(300);
    frame->baViewer()->setCompareMode(true);
    settle(100);

    struct Size { const char* name; int w, h; };
    const Size sizes[] = { { "12mp", 4000, 3000 }, { "24mp", 6000, 4000 } };
    Result r24;
    for (const Size& s : sizes) {
        const Result r = run(s.w, s.h, frame, &window, peerL, peerR);
        std::printf("%s first paint: source %.1f ms, result %.1f ms\n", s.name, r.firstSource, r.firstResult);
        std::printf("%s fit scale: zoom %.2f ms, pan %.2f ms per step and paint\n", s.name, r.zoomFit, r.panFit);
        std::printf("%s fit scale repaint of both views: %.2f ms (peer rescaling the full picture: %.2f ms)\n",
                    s.name, r.stillFit, r.peerStillFit);
        std::printf("%s actual size: zoom %.2f ms, pan %.2f ms per paint\n", s.name, r.zoomActual, r.panActual);
        r24 = r;
    }
    // Goals for 24 MP: ratios against the budgets of 150 ms and 30 ms, and the
    // fit-scale paints against the peer that rescales the full picture.
    benchGoal("first_paint_24mp", std::max(r24.firstSource, r24.firstResult), 150.0, "target<=1");
    benchGoal("zoom_paint_fit_24mp", r24.zoomFit, 30.0, "target<=1");
    benchGoal("pan_paint_fit_24mp", r24.panFit, 30.0, "target<=1");
    benchGoal("repaint_fit_24mp_vs_full_rescale", r24.stillFit, r24.peerStillFit, "target<=1");
    return 0;
}
