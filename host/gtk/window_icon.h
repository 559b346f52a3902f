// The window icon rendered at build time (yazvil-icons writes its definition).
#pragma once

namespace yazvil {

// The 16 x 16 window icon as RGBA, rendered from the artwork at build time.
inline constexpr int kWindowIconSize = 16;
extern const unsigned char kWindowIconRgba[kWindowIconSize * kWindowIconSize * 4];

}  // namespace yazvil
