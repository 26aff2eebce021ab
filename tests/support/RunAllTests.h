#pragma once

#include "support/DesktopSession.h"

#include <gtest/gtest.h>

#include <iostream>

namespace talmora::test {

// Runs the program's tests. In the complete session of scripts/session-tests every service is
// there, so a test that skips fails the program: where the whole program is one CTest test,
// CTest would not see the skip of one of its cases.
inline int runAllTests()
{
    const int status = RUN_ALL_TESTS();
    const int skipped = ::testing::UnitTest::GetInstance()->skipped_test_count();
    if (status == 0 && skipped > 0 && desktopSessionComplete()) {
        std::cerr << skipped << " test(s) skipped in the complete desktop session\n";
        return 1;
    }
    return status;
}

} // namespace talmora::test
