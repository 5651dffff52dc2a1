#pragma once

// Where the tests, on QtTest, meet the core's types: the programs' own
// conversions (canvas/qtbridge.h), and the core's values as QtTest shows
// them in a failure.

#include "canvas/qtbridge.h"

#include <QtTest/qtestcase.h>

#include <string>
#include <vector>

namespace QTest {

// A std::string compared by QCOMPARE shows as its text.
template <>
inline char *toString(const std::string &text)
{
    return qstrdup(text.c_str());
}

} // namespace QTest
