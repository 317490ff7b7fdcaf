/*
 * An information test's run writes its text as one console message and always reports success.
 */
#include "kqinfotest.h"

__kqInfoTest::~__kqInfoTest() = default;

void __kqInfoTest::loopData() {
    g_ostrm << MSG_FAIL;
    printInformation();
    g_ostrm << MSG_END_FLUSH;
    m_currentResult = kqResultSuccess;
}

void __kqInfoTest::outputRegInfo() {}

void __kqInfoTest::printInformation() {}
