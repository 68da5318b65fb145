#pragma once
// Faces at given boxes, as the detector would hand them over: for tests that
// put faces where they want them instead of running the detector.
#include "IQFaceEngine.h"

#include <QRect>

#include <memory>
#include <vector>

inline IQFaceList facesAt(const std::vector<QRect>& boxes)
{
    IQFaceList faces;
    for (const QRect& r : boxes) {
        auto f = std::make_shared<IQFace>();
        f->rect = r;
        faces.push_back(f);
    }
    return faces;
}
