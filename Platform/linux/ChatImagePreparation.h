#pragma once

#include <QImage>

namespace talmora {

// A chat screenshot made ready for Tesseract: 8-bit grey, dark text on a light page. Tesseract
// reads light text on coloured bubbles and on dark pages badly, so a dark page is inverted and
// every large coloured region (a bubble) becomes white with black text.
QImage prepareChatImage(const QImage &image);

} // namespace talmora
