#pragma once
// Reads back what a saved photo's Exif says: the text of one key, or
// "<none>" when the file does not have it.
#include "exiv2_quiet.h"

#include <string>

inline std::string exifText(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? std::string("<none>") : it->toString();
}
