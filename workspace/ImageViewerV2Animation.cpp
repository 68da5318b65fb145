// Frame-by-frame playback of an animation source in the image viewer.
#include "ImageViewerV2.h"

#include <QDebug>
#include <QTimer>

// A frame the source could not decode is told in the message log, with the
// source's own reason.
static void logAdvanceFailure(const AnimationSource& source)
{
    qDebug().noquote() << "[Error] QMovie:" << source.lastErrorString();
}

void ImageViewerV2::setFrameCallback(FrameCallback callback, void* data)
{
    frameCallback = callback;
    frameCallbackData = data;
}

// Takes the pixmap over: p must hold one, as it is dereferenced at once, and is empty afterwards.
void ImageViewerV2::swapPixmap(std::unique_ptr<QPixmap>& p)
{
    shownPixmap = std::shared_ptr<QPixmap>(p.release());
    shownPixmap->setDevicePixelRatio(dpr);
    pixmapItem.dropScaledCopy();
    pixmapItem.setPixmap(*shownPixmap);
    pixmapItem.show();
    placeItem(shownPixmap->size());
    pixmapItem.update();
}

// Shows the source's current frame. With place false the frame always goes in
// with swapPixmap; otherwise a frame of another size is placed as a new picture.
void ImageViewerV2::displayCurrentFrame(bool place)
{
    QPixmap px = animation->currentPixmap();
    // The callback gets this local pixmap before it is sent or shown, so whatever it draws reaches
    // both the frameChanged image and the screen.
    if (frameCallback)
        frameCallback(&px, frameCallbackData);
    emit frameChanged(animation->currentFrameNumber(), px.toImage());
    std::unique_ptr<QPixmap> copy(new QPixmap(px));
    if (place && (!shownPixmap || shownPixmap->size() != copy->size())) {
        // showPixmap keeps the animation source: only reset() drops it.
        showPixmap(copy);
        return;
    }
    swapPixmap(copy);
}

void ImageViewerV2::showAnimation(std::unique_ptr<AnimationSource>& a)
{
    if (!a || !a->isValid())
        return;
    // Must come before the move: reset() drops the source held, which would otherwise be the new
    // one. An invalid source has returned above, so the current picture stays.
    reset();
    animation = std::move(a);
    animation->jumpToFrame(0);
    pixmapItem.setTransformationMode(Qt::SmoothTransformation);
    displayCurrentFrame(false);
    emit durationChanged(animation->nextFrameDelay(), animation->frameCount());
    if (shownPixmap && !shownPixmap->isNull())
        updateMinScale();
    fitNewPicture();
    startAnimation();
}

void ImageViewerV2::startAnimation()
{
    if (!animation || animation->frameCount() < 2)
        return;
    // A running timer is stopped first, so listeners get animationPaused(true) and then false on
    // each start.
    stopAnimation();
    emit animationPaused(false);
    animationTimer->start(animation->nextFrameDelay());
}

void ImageViewerV2::stopAnimation()
{
    if (!animation)
        return;
    emit animationPaused(true);
    animationTimer->stop();
}

void ImageViewerV2::togglePause()
{
    if (!animation)
        return;
    if (animationTimer->isActive())
        stopAnimation();
    else
        startAnimation();
}

void ImageViewerV2::setLoopPlayback(bool mode)
{
    // Only a change from off to on starts playback, even from a pause. Switching off leaves the
    // timer alone, and onAnimationTimer then ends at the last frame.
    if (animation && mode && !loopPlayback)
        startAnimation();
    loopPlayback = mode;
}

void ImageViewerV2::onAnimationTimer()
{
    if (!animation)
        return;
    // Frames count from 0: of 10, number 9 is the last, and looping jumps to 0 instead of stepping
    // past it.
    if (animation->currentFrameNumber() == animation->frameCount() - 1) {
        if (!loopPlayback) {
            emit animationPaused(true);
            emit playbackFinished();
            return;
        }
        animation->jumpToFrame(0);
    } else if (!animation->jumpToNextFrame()) {
        logAdvanceFailure(*animation);
        stopAnimation();
        return;
    }
    displayCurrentFrame(true);
    // Started anew after each frame, with the delay the source gives at that frame.
    animationTimer->start(animation->nextFrameDelay());
}

bool ImageViewerV2::showAnimationFrame(int frame)
{
    if (!animation || frame < 0 || frame >= animation->frameCount())
        return false;
    if (frame == animation->currentFrameNumber())
        return true;
    bool ok = true;
    // The loop below only steps forward, so an earlier frame is reached from the start: from 7 to
    // 5 takes a jump to 0 and five steps.
    if (frame < animation->currentFrameNumber()) {
        animation->jumpToFrame(0);
    }
    while (ok && animation->currentFrameNumber() < frame)
        ok = animation->jumpToNextFrame();
    if (!ok)
        logAdvanceFailure(*animation);
    displayCurrentFrame(true);
    return true;
}

void ImageViewerV2::nextFrame()
{
    if (!animation)
        return;
    const int cur = animation->currentFrameNumber();
    showAnimationFrame(cur >= animation->frameCount() - 1 ? 0 : cur + 1);
}

void ImageViewerV2::prevFrame()
{
    if (!animation)
        return;
    const int cur = animation->currentFrameNumber();
    // From frame 0 of 10 this asks for 9, reached by nine single steps. With a count of 0 it asks
    // for -1, which showAnimationFrame rejects.
    showAnimationFrame(cur == 0 ? animation->frameCount() - 1 : cur - 1);
}
