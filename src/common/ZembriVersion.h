// The library's version, the one number that CMake's project, the
// pkg-config file, the CMake package, the shared library's SONAME (major
// and minor) and morx-subst --version are made from. Before 1.0 a minor
// version may change the interface.
#ifndef ZEMBRI_COMMON_ZEMBRIVERSION_H
#define ZEMBRI_COMMON_ZEMBRIVERSION_H

#define ZEMBRI_MORX_VERSION_MAJOR 0
#define ZEMBRI_MORX_VERSION_MINOR 2
#define ZEMBRI_MORX_VERSION_PATCH 0
#define ZEMBRI_MORX_VERSION_STRING "0.2.0"

// One number for comparisons: 0.2.0 is 200.
#define ZEMBRI_MORX_VERSION (ZEMBRI_MORX_VERSION_MAJOR * 10000 + ZEMBRI_MORX_VERSION_MINOR * 100 + ZEMBRI_MORX_VERSION_PATCH)

#endif
