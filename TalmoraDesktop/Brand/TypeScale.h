#pragma once

#include <QFont>

namespace talmora {

// The windows' one type scale, in the desktop's device-independent pixels (the design's points):
// every text of every window takes one of these steps, so that a section header or a body line
// reads the same size on every page.
namespace TypeScale {

inline constexpr int micro = 10;
inline constexpr int caption = 11;
// Section headers, notes under a control, problem lines.
inline constexpr int callout = 12;
// Row titles and running text.
inline constexpr int body = 13;
inline constexpr int emphasis = 14;
inline constexpr int headline = 15;
// An empty page's heading.
inline constexpr int heading = 22;
inline constexpr int title = 24;

// The system font at a size in pixels, rounded to whole pixels, with a weight.
QFont font(double pixels, QFont::Weight weight = QFont::Normal);
// A section header of a page: the callout step, semibold.
QFont sectionHeader();
// The monospaced system font at a size in pixels, for counts and codes.
QFont monospaced(double pixels, QFont::Weight weight = QFont::Medium);

} // namespace TypeScale

} // namespace talmora
