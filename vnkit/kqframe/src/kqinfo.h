#pragma once
// The system and host names of the information pseudo-tests, and the two tests that print
// them. The session creates neither test; the names are read once, at program start.
#include "kqhost.h"
#include "kqinfotest.h"

extern kqOS os;
extern kqHost host;

// Writes " OS       : " and the system name.
class __kqOSTest : public __kqInfoTest {
public:
    using __kqInfoTest::__kqInfoTest;
    ~__kqOSTest() override;
    void printInformation() override;
};

// Writes " Computer : " and the host name.
class __kqHostTest : public __kqInfoTest {
public:
    using __kqInfoTest::__kqInfoTest;
    ~__kqHostTest() override;
    void printInformation() override;
};
