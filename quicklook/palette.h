// The preview's seven fixed colours (sRGB, opaque).
// Constants; thread-safe.
#pragma once

#include <cstdint>

namespace phorvex::preview {

struct Colour {
  uint8_t r, g, b;
  // Channels as fractions from 0 to 1: 240 gives 240 / 255.0, about 0.941. The double divisor
  // avoids integer division.
  double red() const { return r / 255.0; }
  double green() const { return g / 255.0; }
  double blue() const { return b / 255.0; }
};

struct Palette {
  static constexpr Colour base{27, 25, 23};
  static constexpr Colour panel{33, 30, 27};
  static constexpr Colour border_soft{44, 40, 34};
  static constexpr Colour text_primary{237, 231, 221};
  static constexpr Colour text_secondary{178, 170, 159};
  static constexpr Colour text_tertiary{135, 125, 110};
  // The host tests compare drawn pixels with these numbers, and with those of panel.
  static constexpr Colour accent_strong{240, 180, 99};
};

}  // namespace phorvex::preview
