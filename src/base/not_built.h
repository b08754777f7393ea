// Status of an exported function whose subsystem is not built yet.
#ifndef MVRA_BASE_NOT_BUILT_H_
#define MVRA_BASE_NOT_BUILT_H_

#include "base/status.h"

namespace mvra {
inline constexpr Status kNotBuiltYet = 9999;
}

#endif  // MVRA_BASE_NOT_BUILT_H_
