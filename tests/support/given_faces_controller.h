#pragma once
// The program's engine controller told where the faces are instead of
// running the detector: for tests of the portrait path on faces they place.
#include "IQEngineController.h"
#include "given_faces.h"

#include <QRect>

#include <utility>
#include <vector>

class GivenFacesController : public IQEngineController {
public:
    explicit GivenFacesController(std::vector<QRect> faceBoxes) : boxes(std::move(faceBoxes)) {}

protected:
    IQFaceList findFaces(OffscreenImage*) override { return facesAt(boxes); }

private:
    std::vector<QRect> boxes;
};
