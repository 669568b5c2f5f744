/*
 * Takes the version from a macro of the build and names the product.
 */
#pragma once

#ifndef BRIMFOLD_VERSION
#error "BRIMFOLD_VERSION must be defined by the build"
#endif

namespace brimfold {
inline constexpr const char* kVersion = BRIMFOLD_VERSION;
inline constexpr const char* kProductName = "Brimfold";
} // namespace brimfold
