#pragma once
// The result code of a measurement and of a test, shared by the timing engine, the tests, the
// test list and the reports.

// Larger is worse: 1 to 6 are usable results, 7 and above end the running test.
using kqResult = int;

inline constexpr kqResult kqResultNotRun = 0;
inline constexpr kqResult kqResultSuccess = 1;
inline constexpr kqResult kqResultWrongAccuracy = 2;
inline constexpr kqResult kqResultModifiedCtrlStatus = 3;
inline constexpr kqResult kqResultTestDataNote = 4;
inline constexpr kqResult kqResultLibFuncNote = 5;
inline constexpr kqResult kqResultNote = 6; // also counts every note from 2 to 5
inline constexpr kqResult kqResultAccuracyFail = 7;
inline constexpr kqResult kqResultTestDataFail = 8;
inline constexpr kqResult kqResultLibFuncFail = 9;
inline constexpr kqResult kqResultException = 10;
inline constexpr kqResult kqResultInternalFail = 11; // also counts every failure from 7 to 10

// How many codes there are: every code is from 0 to one below this.
inline constexpr int kqResultCodeCount = kqResultInternalFail + 1;

// The text of a result code, "unknown result" for a code outside the codes.
const char* kqResultString(kqResult r);
