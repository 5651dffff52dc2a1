#pragma once

#include "cli/imaging.h"

// The image work done by QtGui and Qt's image plugins: what the image
// module offers, and what the tests and fuzzers link in directly.
const Imaging &QtImaging();
