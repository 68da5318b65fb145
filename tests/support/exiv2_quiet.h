#pragma once
// Exiv2's header for the tests, without the deprecation warnings its own
// declarations raise (the library's interface as Debian 12 ships it).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop
