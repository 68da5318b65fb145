// Cover-flow picture view: the centre slide faces the viewer, six slides on each
// side stand tilted in perspective, and moving to another slide animates the row.
// Everything is drawn in integer fixed point into an off-screen buffer; prepared
// slide surfaces are cached and a burst of changes renders once.
//
// Fixed-point conventions: Q10 values hold x * 1024; angles are in 1/1024 of a
// turn (256 = 90 degrees); the animation position is 16.16 (slide index * 65536).
#pragma once

#include <QCache>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

// Fixed-point helpers, exposed for tests.
namespace pictureflow {
// The 65-entry sine table: entry i = floor(1024 sin(2 pi (16 i + 0.5) / 1024)).
extern const int32_t kSinTable[65];
int32_t fixedSin(int32_t angle);
int32_t fixedCos(int32_t angle);
// Q10 product and quotient with 64-bit intermediates; a zero divisor gives 0.
int64_t fixedMul(int64_t a, int64_t b);
int64_t fixedDiv(int64_t a, int64_t b);
// Per channel (c1 * blend) / 256 + (c2 * (256 - blend)) / 256; alpha 255.
QRgb blendColor(QRgb c1, QRgb c2, int blend);
// A slide turned on its side (one screen column of the slide is one surface row),
// letterboxed on the background, with the reflection of mode 1 or 2 below it.
QImage makeSurface(const QImage& image, int w, int h, QRgb background, int reflection);
} // namespace pictureflow

struct QPictureFlowSlide {
    int32_t slideIndex = 0;
    int32_t angle = 0;
    int32_t cx = 0;
    int32_t cy = 0;
    int32_t blend = 0;
};

struct QPictureFlowState {
    QPictureFlowState();
    ~QPictureFlowState();
    QPictureFlowState(const QPictureFlowState&) = delete;
    QPictureFlowState& operator=(const QPictureFlowState&) = delete;

    void computeOffsets();
    void resetSlides();
    // Stores an owned copy (null for an empty slot) and gives it a fresh serial.
    void setImage(int index, const QImage& image);
    void clearImages();

    QRgb backgroundColor = 0;
    int32_t slideWidth = 150;
    int32_t slideHeight = 200;
    int32_t reflectionEffect = 0;
    // One owned image per slide; null marks an empty slot. Each slot also has a
    // serial that changes whenever the slot's image is replaced, so a cached
    // surface can never be taken for a new image that happens to reuse an address.
    std::vector<QImage*> slideImages;
    std::vector<uint64_t> slideSerials;
    uint64_t nextSerial = 1;

    int32_t angle = 199;
    int32_t spacing = 40;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    QPictureFlowSlide centerSlide;
    std::vector<QPictureFlowSlide> leftSlides;
    std::vector<QPictureFlowSlide> rightSlides;
    int32_t centerIndex = 0;
};

class QPictureFlowAnimator {
public:
    QPictureFlowAnimator();
    void start(int slide);
    void stop(int slide);
    void update();

    QPictureFlowState* state = nullptr;
    int32_t target = 0;
    int32_t step = 0;
    int32_t frame = 0;
    QTimer animateTimer;
};

class QPictureFlow;

class QPictureFlowAbstractRenderer {
public:
    virtual ~QPictureFlowAbstractRenderer() = default;
    virtual void init() = 0;
    virtual void paint() = 0;

    QPictureFlowState* state = nullptr;
    bool dirty = false;
    QWidget* widget = nullptr;
};

class QPictureFlowSoftwareRenderer : public QPictureFlowAbstractRenderer {
public:
    QPictureFlowSoftwareRenderer();
    ~QPictureFlowSoftwareRenderer() override;
    void init() override;
    void paint() override;

    // Draws one slide into the buffer restricted to columns col1..col2 and
    // returns the screen rectangle it covered.
    QRect renderSlide(const QPictureFlowSlide& slide, int col1 = -1, int col2 = -1);
    void renderSlides();
    QImage* surface(int slideIndex);

    QSize size;
    QRgb bgcolor = 0;
    int effect = -1;
    QImage buffer;
    std::vector<int32_t> rays;
    QImage* blankSurface = nullptr;
    QCache<int, QImage> surfaceCache;
    QHash<int, uint64_t> imageHash;
};

class QPictureFlow : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(QSize slideSize READ slideSize WRITE setSlideSize)
    Q_PROPERTY(int slideCount READ slideCount)
    Q_PROPERTY(int centerIndex READ centerIndex WRITE setCenterIndex)
public:
    explicit QPictureFlow(QWidget* parent = nullptr);
    ~QPictureFlow() override;

    QColor backgroundColor() const;
    void setBackgroundColor(const QColor& c);
    QSize slideSize() const;
    void setSlideSize(QSize size);
    int slideCount() const;
    QImage slide(int index) const;
    int centerIndex() const;
    int reflectionEffect() const;
    void setReflectionEffect(int effect);

    // For tests: the animation state, the frame buffer and the surface of a slide.
    const QPictureFlowState& state() const;
    const QPictureFlowAnimator& animator() const;
    const QImage& frameBuffer() const;
    const QImage* slideSurface(int index);

public slots:
    void addSlide(const QImage& image);
    void addSlide(const QPixmap& pixmap);
    void setSlide(int index, const QImage& image);
    void setSlide(int index, const QPixmap& pixmap);
    void removeSlide(int index);
    void setCenterIndex(int index);
    void clear();
    void showPrevious();
    void showNext();
    void showSlide(int index);
    void render();
    void triggerRender();

signals:
    void centerIndexChanged(int index);

private slots:
    void updateAnimation();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
