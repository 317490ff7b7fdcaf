#pragma once
// A run of fake tests on the fake machine, for the report objects: the list starts at kRunStart
// and ends 221 seconds (00:03:41) later.
#include "fake_machine.h"
#include "fake_tests.h"

#include <gtest/gtest.h>

#include <ctime>

constexpr time_t kRunStart = 1700000000; // Tue Nov 14 22:13:20 2023 UTC

class ReportRun : public ::testing::Test {
protected:
    MachineSandbox machine;
    TestRecordSandbox record;
    FakeTestList tests;

    ReportRun() {
        tests.list.date.startTime = kRunStart;
        tests.list.date.stopTime = kRunStart + 221;
    }
    // A test of the CRC byte unit that started a second into the run.
    FakeTest& addTest(const char* name, time_t seconds, kqResult result) {
        FakeTest& test = tests.add(name, "Crc8uTest", "vnkit/zptests/crc8u.cpp");
        test.date.startTime = kRunStart + 1;
        test.date.stopTime = kRunStart + 1 + seconds;
        test.result = result;
        return test;
    }
};
