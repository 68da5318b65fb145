// Every run a controller reports finished, in order: its picture and its
// status.
#pragma once

#include "IQEngineController.h"

#include <QImage>
#include <QObject>

#include <vector>

namespace bridgetest {

struct RunResults {
    explicit RunResults(IQEngineController* c)
    {
        QObject::connect(c, &IQEngineController::processFinished, [this](QImage image, int status) {
            images.push_back(image);
            statuses.push_back(status);
        });
    }
    std::vector<QImage> images;
    std::vector<int> statuses;
};

} // namespace bridgetest
