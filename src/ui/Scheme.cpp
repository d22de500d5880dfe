/*
 * Builds a scheme through chained constructors, each adding its arguments to the white-image
 * default.
 */
#include "ui/Scheme.h"

namespace lantai {

Scheme::Scheme() : bkTexture(Image::white()) {}

Scheme::Scheme(Color c1, Color c2) : Scheme() {
  bkColor = c1;
  txtColor = c2;
}

Scheme::Scheme(Color c1, Color c2, const Image& t) : Scheme(c1, c2) {
  bkTexture = t;
}

}  // namespace lantai
