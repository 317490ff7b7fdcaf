#pragma once
// __kqTovakCpuTest, the built-in pseudo-test that opens every run: a report of the processor's
// vendor and brand, signature, multithreading, caches and the features the library detects and
// enables.
#include "kqinfotest.h"

class __kqTovakCpuTest : public __kqInfoTest {
public:
    // The test "__kqTovakCpu"; sourcePath is the creating unit's, which names the test's source.
    explicit __kqTovakCpuTest(kqString sourcePath);
    ~__kqTovakCpuTest() override;

    // The report, read afresh from the processor on every call.
    void printInformation() override;
};
