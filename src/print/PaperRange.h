#pragma once

// The one range of a bill face's real size, in 0.1 mm, for every window that
// edits it (the offset window and the template designer). The designer takes
// bills up to 32 cm high and 30 cm wide; a window with a narrower range would
// silently cut a stored size down on its next save.

namespace PaperRange {

inline constexpr int kMinWidthTenthMm = 300;
inline constexpr int kMaxWidthTenthMm = 3000;
inline constexpr int kMinHeightTenthMm = 200;
inline constexpr int kMaxHeightTenthMm = 3200;

// What a template without a size shows.
inline constexpr int kDefaultWidthTenthMm = 2300;
inline constexpr int kDefaultHeightTenthMm = 1270;

} // namespace PaperRange
