# Debian's libyuv-dev ships no pkg-config or CMake file: find header and library by hand.
find_path(LIBYUV_INCLUDE_DIR NAMES libyuv.h)
find_library(LIBYUV_LIBRARY NAMES yuv)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(LibYUV DEFAULT_MSG LIBYUV_LIBRARY LIBYUV_INCLUDE_DIR)
if(LibYUV_FOUND AND NOT TARGET LibYUV::LibYUV)
  add_library(LibYUV::LibYUV UNKNOWN IMPORTED)
  set_target_properties(LibYUV::LibYUV PROPERTIES
    IMPORTED_LOCATION "${LIBYUV_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${LIBYUV_INCLUDE_DIR}")
endif()
mark_as_advanced(LIBYUV_INCLUDE_DIR LIBYUV_LIBRARY)
