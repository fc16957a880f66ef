#pragma once
// Program-wide state shared by every subsystem.

namespace global {
// Logic steps per second.
inline constexpr int LPS = 100;
}  // namespace global
