#pragma once
// __kqInfoTest, the base of the built-in information pseudo-tests: their measurement is a text
// written to the console, and they always succeed.
#include "kqtest.h"

class __kqInfoTest : public kqTest {
public:
    using kqTest::kqTest;
    ~__kqInfoTest() override;

    // printInformation() as one message at the error level, which every console shows; the
    // running result becomes "successfully".
    void loopData() override;
    // Nothing: an information test has no registration text.
    void outputRegInfo() override;
    // The test's text; nothing here.
    virtual void printInformation();
};
