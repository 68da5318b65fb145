#pragma once
// Small Qt pictures for tests that follow where part of a picture ends up
// (turned by an orientation tag, scaled into a tile, encoded and decoded).
#include <QImage>
#include <QPoint>
#include <QRect>

#include <initializer_list>
#include <utility>

// Paints the part of `rect` that lies on `img` in `colour`.
inline void paintPixels(QImage& img, const QRect& rect, QRgb colour)
{
    const QRect r = rect.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            img.setPixel(x, y, colour);
}

// 6 x 4 blocks of 8 x 8 pixels, grey, with the given blocks (column, row) in
// their colours. Whole blocks, so that JPEG keeps the colours.
inline QImage blockPicture(std::initializer_list<std::pair<QPoint, QRgb>> blocks)
{
    QImage img(48, 32, QImage::Format_RGB32);
    img.fill(qRgb(128, 128, 128));
    for (const auto& block : blocks)
        paintPixels(img, QRect(block.first * 8, QSize(8, 8)), block.second);
    return img;
}
