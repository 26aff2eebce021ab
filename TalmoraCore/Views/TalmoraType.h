#pragma once

#include <QFont>
#include <QLatin1StringView>

namespace talmora {

// The product's display type: one italic serif face shipped in the core's resources. When it
// cannot be registered, the same calls give the system's serif in italic at the same size.
namespace TalmoraType {

inline constexpr QLatin1StringView fontName{"InstrumentSerif-Italic"};
// Text in the italic face is set this much larger than the text around it.
inline constexpr double italicScale = 1.08;

// Registers the face once per process; whether it is available. Later calls give the first
// answer.
bool registerFonts();

// The face at a fixed size in points (device-independent pixels), or the serif italic fallback.
QFont font(double fixedSize);

} // namespace TalmoraType

} // namespace talmora
