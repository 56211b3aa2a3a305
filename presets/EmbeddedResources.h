#pragma once

// The files of resources/ compiled into the module: the theme images and the factory presets.
// Generated at build time; see the binary-data target in CMakeLists.txt.
#include <BinaryData.h>
