#pragma once

#include "cli/imagework.h"

// The image work done by QtGui and Qt's image plugins: what the image
// module offers, and what the tests and fuzzers link in directly.
const ImageWork &QtImageWork();
