// Contact sheet of the film data: every colour table and every grain applied to
// a grey ramp over a hue sweep, a colour chart and a photo, one row each.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace filmdata {

// Renders one row in place (an R,G,B image): colour table `table` (0..42) when
// it is not negative, else grain number `grain` (1..23) on its own.
using StripRenderer = std::function<void(int table, int grain, QImage* rgb)>;

bool drawContactSheet(const std::vector<uint8_t>& data, const QImage& photo, const StripRenderer& render,
                      const QString& path, std::string* error);

} // namespace filmdata
