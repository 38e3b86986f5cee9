#pragma once

namespace karvo {

// The Windows version the system's version checks are answered with.
inline constexpr int kWindowsMajorVersion = 6;
inline constexpr int kWindowsMinorVersion = 1;

// Forms are laid out and treated at 96 pixels per inch (pixel ratio 1).
inline constexpr int kScreenPixelsPerInch = 96;

} // namespace karvo
