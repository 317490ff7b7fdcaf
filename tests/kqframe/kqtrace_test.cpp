/*
 * Checks that kqTrace writes "trace into" and "trace out of" lines, each led by six stars plus its
 * current indent, and that traceOut unwinds the indent and current name back past the named step.
 * Each test sets the console level with a ConsoleGuard and captures standard output, then compares
 * it with the trace's own log and state.
 */
#include "kqtrace.h"

#include "capture.h"
#include "console.h"
#include "kqstream.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class KqTraceLines : public testing::Test {
protected:
    kqTrace trace;
};

TEST_F(KqTraceLines, LeavingAnOuterStepClosesTheInnerOnes) {
    ConsoleGuard console(OUT_TRACE);
    const std::string shown = captureStdout([&] {
        trace.traceIn("a");
        trace.traceIn("b");
        EXPECT_STREQ(trace.getCurName().data, "b");
        // Closing the outer step "a" while "b" is still open prints one line at b's depth and
        // unwinds both steps.
        trace.traceOut("a");
    });
    const std::string expected = "****** trace into   a\n"
                                 "******* trace into   b\n"
                                 "******* trace out of a\n";
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(std::string(trace.log.data), expected);
    EXPECT_TRUE(trace.isEmpty());
    EXPECT_STREQ(trace.indent.data, "");
    EXPECT_STREQ(trace.getCurName().data, "");
    // After the full unwind, the stream's message level is expected back at MSG_PERF.
    EXPECT_EQ(g_ostrm.msgLevel, MSG_PERF);
}

TEST_F(KqTraceLines, InAndOutLinesOfAStepLineUp) {
    ConsoleGuard console(OUT_TRACE);
    const std::string shown = captureStdout([&] {
        trace.traceIn("main");
        trace.traceIn("test");
        trace.traceOut("test");
    });
    EXPECT_EQ(shown, "****** trace into   main\n"
                     "******* trace into   test\n"
                     "******* trace out of test\n");
    EXPECT_STREQ(trace.indent.data, "*");
    EXPECT_STREQ(trace.getCurName().data, "main");
}

TEST_F(KqTraceLines, LeavingAStepThatIsNotOpenChangesNothing) {
    ConsoleGuard console(OUT_TRACE);
    captureStdout([&] {
        trace.traceIn("a");
        trace.traceIn("b");
    });
    // An unknown name still prints an out line at the current depth, but leaves the indent and the
    // current name untouched.
    EXPECT_EQ(captureStdout([&] { trace.traceOut("x"); }), "******* trace out of x\n");
    EXPECT_STREQ(trace.indent.data, "**");
    EXPECT_STREQ(trace.getCurName().data, "b");
    EXPECT_EQ(captureStdout([&] { trace.traceOut("b"); }), "******* trace out of b\n");
    EXPECT_STREQ(trace.indent.data, "*");
}

TEST_F(KqTraceLines, HiddenLinesAreStillLogged) {
    ConsoleGuard console(OUT_INFO);
    // At OUT_INFO the line is hidden from standard output, yet it is still appended to the log.
    EXPECT_EQ(captureStdout([&] { trace.traceIn("quiet"); }), "");
    EXPECT_STREQ(trace.log.data, "****** trace into   quiet\n");
}

TEST_F(KqTraceLines, ShownLinesReachTheListingAtOnce) {
    TempDir dir;
    ConsoleGuard console(OUT_TRACE);
    o_stream listing(dir.file("listing.txt").c_str(), kIosWrite | kIosUnresolved, true);
    // Inserting the listing before the sentinel makes shown lines reach it. The file is read back
    // while the stream is still open, so each write must reach the file at once.
    g_ostrm.insert(g_ostrm.sentinel, &listing);
    captureStdout([&] { trace.traceIn("step"); });
    EXPECT_EQ(dir.read("listing.txt"), "****** trace into   step\n");
}

} // namespace
