/*
 * Tests the parameter classes: kqDefault holds a typed value parsed from text, kqMapDefault maps
 * keys to names, and kqDefault_NSC converts nothing. A parameter writes itself to report and CSV
 * streams and reads itself from a kqIStream built from up to three sources: a -d value, an ini
 * file and a console. The Sources helper builds that stream from temporary files. After a read,
 * the unread console line shows how much was consumed. The last tests raise SIGFPE inside
 * translate, under a VN_SIGNAL_GUARD step, to check that the fault is reported and that the
 * caller's guard and the FPU control words come back.
 */
#include "kqdefault.h"
#include "kqiterator.h"
#include "kqtest.h"
#include "zepcore.h"

#include "capture.h"
#include "console.h"
#include "temp_dir.h"
#include "translate_error.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "kqsanitizer.h"

namespace {

// init resets the names, settable, flags, iterStarted and deprecatedInForce, but the deprecated
// lists stay; reset then sets the value to 0.
TEST(KqDefault, InitSetsNamesAndFlagsAndKeepsTheLists) {
    kqDefault<int> parm(5, "Accuracy", "Accuracy, %");
    EXPECT_STREQ(parm.name().data, "Accuracy");
    EXPECT_STREQ(parm.prompt().data, "Accuracy, %");
    EXPECT_TRUE(parm.settable);
    EXPECT_EQ(parm.value(), 5);

    parm.settable = false;
    parm.flags = kqParameter::kFlagCsvQuoted;
    parm.iterStarted = true;
    parm.deprecatedInForce = true;
    parm.deprecatedValues.insert(parm.deprecatedValues.sentinel, 1);
    parm.deprecatedTexts.insert(parm.deprecatedTexts.sentinel, "one");
    parm.init(7, "NumLoops", "");
    EXPECT_STREQ(parm.name().data, "NumLoops");
    EXPECT_STREQ(parm.prompt().data, "NumLoops") << "no description: the name is the prompt";
    EXPECT_TRUE(parm.settable);
    EXPECT_EQ(parm.flags, 0);
    EXPECT_FALSE(parm.iterStarted);
    EXPECT_FALSE(parm.deprecatedInForce);
    EXPECT_EQ(parm.value(), 7);
    EXPECT_TRUE(parm.isDeprecatedParm()) << "init leaves the lists alone";
    EXPECT_FALSE(parm.isDeprecatedValue());

    parm.reset();
    EXPECT_EQ(parm.value(), 0);
}

// Each case starts from a fresh parameter whose default is 9, so a rejected text leaves 9 and
// yields an error. "0x20" reads as 32, so a hex prefix is accepted. "3x" reads as 3, so trailing
// characters are ignored. "99999999999" does not fit an int and is rejected.
TEST(KqDefault, DecimalTexts) {
    const struct {
        const char* text;
        int value;
        const char* error;
    } cases[] = {
        {"64", 64, ""},
        {" 7", 7, ""},
        {"-3", -3, ""},
        {"0x20", 32, ""},
        {"3x", 3, ""},
        {"x", 9, "Invalid value of Len = x"},
        {"", 9, "Invalid value of Len = "},
        {" \t", 9, "Invalid value of Len =  \t"},
        {"99999999999", 9, "Invalid value of Len = 99999999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        kqDefault<int> parm(9, "Len", "");
        EXPECT_EQ(translateError(parm, c.text), c.error);
        EXPECT_EQ(parm.value(), c.value);
        // valueString prints the value in decimal, so it matches std::to_string of the expected
        // value.
        EXPECT_EQ(parm.valueString().data, std::to_string(c.value));
    }
}

// The bound is inclusive: 1 is accepted. A rejected 0 keeps the earlier 32.
TEST(KqDefault, ALowerBoundRejectsSmallerValues) {
    kqDefault<int> parm(32, "Len", "");
    parm.setLowerBound(1);
    EXPECT_EQ(translateError(parm, "0"), "Invalid value of Len = 0");
    EXPECT_EQ(parm.value(), 32);
    EXPECT_EQ(translateError(parm, "1"), "");
    EXPECT_EQ(parm.value(), 1);
}

// Without string conversion every value reads as the empty text and every text as 0.
TEST(KqDefaultNsc, ConvertsNothing) {
    kqDefault_NSC<int> number(5, "N", "");
    EXPECT_STREQ(number.valueString().data, "");
    EXPECT_EQ(translateError(number, "42"), "");
    EXPECT_EQ(number.value(), 0);

    kqDefault_NSC<bool> flag(true, "B", "");
    EXPECT_EQ(translateError(flag, "yes"), "");
    EXPECT_FALSE(flag.value());
}

// Fixture with keys 0 to 3 named in order and the value 2, named "Statistic".
class MethodMap : public testing::Test {
protected:
    kqMapDefault<int> method;

    MethodMap() {
        method.init(2, "Method", "");
        // operator[] gives the key's name for assignment and adds the key if it is new.
        method[0] = "Auto";
        method[1] = "Manual";
        method[2] = "Statistic";
        method[3] = "Iterative";
    }
};

// Text matches a name by its beginning, ignoring case. "st" can only be "Statistic", and "" takes
// key 0. "autos" is longer than "Auto" and is rejected. A rejected text keeps the value 2.
TEST_F(MethodMap, ANameIsChosenByItsBeginningInAnyCase) {
    const struct {
        const char* text;
        int value;
        const char* error;
    } cases[] = {
        {"a", 0, ""},
        {"MAN", 1, ""},
        {"stat", 2, ""},
        {"st", 2, ""},
        {"Iterative", 3, ""},
        {"", 0, ""},
        {"x", 2, "Invalid value of Method = x"},
        {"autos", 2, "Invalid value of Method = autos"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // translate changes the value, so each case re-inits it to 2.
        method.init(2, "Method", "");
        EXPECT_EQ(translateError(method, c.text), c.error);
        EXPECT_EQ(method.value(), c.value);
    }
}

TEST_F(MethodMap, NamesAndChoices) {
    EXPECT_STREQ(method.valueString().data, "Statistic");
    // validString joins the names with '|' in key order, and the prompt appends it in braces after
    // the name.
    EXPECT_STREQ(method.validString().data, "Auto|Manual|Statistic|Iterative");
    EXPECT_STREQ(method.prompt().data, "Method {Auto|Manual|Statistic|Iterative}");
    EXPECT_STREQ(method.description().data, "Method = Statistic");
    method.init(7, "Method", "");
    EXPECT_STREQ(method.valueString().data, "") << "a value without a key has no name";

    method[1] = "Loop";
    EXPECT_STREQ(method.validString().data, "Auto|Loop|Statistic|Iterative") << "renamed in place";
    // The new key 9 shows as an empty last alternative after the '|'.
    EXPECT_STREQ(method[9].data, "") << "a new key comes with an empty name";
    EXPECT_STREQ(method.validString().data, "Auto|Loop|Statistic|Iterative|");
}

// "B" matches "byte", so the value becomes true. A default-built map has an empty name, is
// settable and rejects even "".
TEST(KqMapDefaultBool, TheFirstNameOfAKeyIsItsText) {
    kqMapDefault<bool> align;
    align.init(false, "AlignVectorsBy", "");
    align[true] = "byte";
    align[false] = "element";
    EXPECT_STREQ(align.valueString().data, "element");
    EXPECT_EQ(translateError(align, "B"), "");
    EXPECT_TRUE(align.value());
    EXPECT_STREQ(align.valueString().data, "byte");

    kqMapDefault<int> noNames;
    EXPECT_STREQ(noNames.name().data, "");
    EXPECT_TRUE(noNames.settable);
    EXPECT_EQ(translateError(noNames, ""), "Invalid value of  = ");
}

// A parameter whose CSV cells go to a fixed column.
class FixedColumn : public kqDefault<int> {
public:
    // colmIndex returns 4, so this parameter's CSV cells go to column 4.
    FixedColumn() : kqDefault<int>(3, "Fixed", "") {}
    int colmIndex() const override { return 4; }
};

// Captures what toOStream prints through a report stream at OUT_PERF with c_out attached.
std::string reportLine(const kqParameter& parm) {
    kqOStream stream(OUT_PERF);
    stream.insert(stream.sentinel, &c_out);
    return captureStdout([&] { parm.toOStream(stream); });
}

// A report entry is "name=value " with a trailing space, and an unnamed parameter prints nothing.
// An iterator prints its current value: "1; 4; *2" starts at 1, and nextValue doubles it to 2.
TEST(KqParameterText, ReportAndDescription) {
    kqDefault<int> len(2048, "VectorLength", "");
    kqDefault<int> unnamed(1, "", "");
    kqStepIterator<int> steps;
    steps.init(0, "Len", "");
    steps.translate("1; 4; *2");
    steps.firstValue();
    steps.nextValue();
    EXPECT_EQ(reportLine(len), "VectorLength=2048 ");
    EXPECT_EQ(reportLine(unnamed), "");
    EXPECT_EQ(reportLine(steps), "Len=2 ");
    EXPECT_STREQ(len.description().data, "VectorLength = 2048");
    EXPECT_STREQ(len.prompt().data, "VectorLength");
    EXPECT_STREQ(len.defaultString().data, "2048");
    // A plain parameter has no alternatives, so validString is empty.
    EXPECT_STREQ(len.validString().data, "");
}

// Each parameter adds a value cell and then a name cell. The quoted flag writes the value as "
// \"5\"", and an unnamed parameter writes "-" for both cells. The deprecated parameter's value
// cell shows its replacement text.
TEST(KqParameterCsv, ValueAndNameCells) {
    kqDefault<int> len(2048, "VectorLength", "");
    kqDefault<int> quoted(5, "Quoted", "");
    quoted.flags = kqParameter::kFlagCsvQuoted;
    kqDefault<int> deprecated(5, "Old", "");
    deprecated.deprecatedValues.insert(deprecated.deprecatedValues.sentinel, 4);
    deprecated.deprecatedTexts.insert(deprecated.deprecatedTexts.sentinel, "four");
    deprecated.deprecatedValues.insert(deprecated.deprecatedValues.sentinel, 5);
    deprecated.deprecatedTexts.insert(deprecated.deprecatedTexts.sentinel, "five");
    // The value 5 is the second deprecated value, so the replacement is its paired text "five".
    EXPECT_TRUE(deprecated.setDeprecatedFlag(true));
    EXPECT_STREQ(deprecated.replacement.data, "five");
    kqDefault<int> unnamed(1, "", "");

    kqCStream table;
    table.insert(table.sentinel, &c_out);
    for (const kqParameter* parm :
         std::initializer_list<const kqParameter*>{&len, &quoted, &deprecated, &unnamed}) {
        parm->toCStream(table);
        parm->nameToCStream(table);
    }
    EXPECT_EQ(captureStdout([&] { table.lineOut(0); }),
              "2048,VectorLength, \"5\",Quoted,five,Old,-,-\n");

    // Clearing the flag returns false and clears deprecatedInForce. Once re-inited to 6, a value
    // outside the list cannot set it.
    EXPECT_FALSE(deprecated.setDeprecatedFlag(false));
    EXPECT_FALSE(deprecated.deprecatedInForce);
    deprecated.init(6, "Old", "");
    EXPECT_FALSE(deprecated.setDeprecatedFlag(true)) << "6 is not deprecated";
}

// The fixed column writes to colm[4] without advancing numColm. The next parameter therefore still
// lands in colm[0], and the name overwrites column 4.
TEST(KqParameterCsv, AFixedColumnLeavesTheNextColumnAlone) {
    FixedColumn fixed;
    kqDefault<int> len(32, "Len", "");
    kqCStream table;
    fixed.toCStream(table);
    len.toCStream(table);
    EXPECT_EQ(table.numColm, 1);
    EXPECT_STREQ(table.colm[0].data, "32");
    EXPECT_STREQ(table.colm[4].data, "3");
    fixed.nameToCStream(table);
    EXPECT_STREQ(table.colm[4].data, "Fixed");
    EXPECT_EQ(table.numColm, 1);
}

// The parameter input stream with the given sources: a -d value, an ini file's text and the
// console's answers (each null when absent). The console is a script whose next line
// afterwards shows whether it was asked.
class Sources {
public:
    TempDir dir;
    kqIStream stream;

    // Only non-null sources are set. The -d text goes into stream.data, the ini file is opened
    // with false, and the console is an i_stream on the script file.
    Sources(const char* override_, const char* ini, const char* console) {
        if (override_ != nullptr)
            stream.data.set(override_);
        if (ini != nullptr) {
            dir.write("p.ini", ini);
            stream.setIniFile(dir.file("p.ini").c_str(), false);
        }
        if (console != nullptr) {
            dir.write("console.txt", console);
            stream.setIStream(
                new i_stream(dir.file("console.txt").c_str(), kIosRead | kIosUnresolved, false));
        }
    }

    // Gives the next console line, or "" with no console, to show which lines the read consumed.
    std::string unread() {
        kqString next;
        if (stream.input != nullptr)
            stream.input->getline(next);
        return next.data;
    }
};

// The report form of the default "32; 32768; *4" as a loop.
const char* const kVectorLoop = " for (Len = 32; Len <= 32768; Len *= 4)\n";

// Sources take precedence in this order: -d value, ini file, console, default. A console prompt
// shows the default in brackets and then echoes the taken value. With no console at OUT_ERR
// nothing shows, while with a console the entry shows even at OUT_ERR. A rejected -d value is
// printed after '-', the default is kept and the console stays unread. defaultString afterwards
// holds the text that was taken.
TEST(KqParameterReading, EachValueIsReadOnceFromTheFirstSourceThatHasIt) {
    const char* noConsole = nullptr;
    const struct {
        const char* what;
        const char* override_;
        const char* ini;
        const char* console;
        bool settable;
        OutputLevel level;
        std::string shown;
        const char* defaultText;
        const char* unread;
    } cases[] = {
        {"a -d value first, shown while the console is attached", "Len=64", "[Veltrum]\nLen=128\n",
         "99\n", true, OUT_ERR, " Len = 64\n", "64", "99"},
        {"then the ini file", nullptr, "[Veltrum]\nLen=1; 10; +3\n", noConsole, true, OUT_PERF,
         " for (Len = 1; Len <= 10; Len += 3)\n", "1; 10; +3", ""},
        {"then the console", nullptr, "[Veltrum]\nOther=1\n", "128; 512\nrest\n", true, OUT_ERR,
         "\n for Len [32; 32768; *4] =  Len = 128; 512\n", "128; 512", "rest"},
        {"an empty answer takes the default", nullptr, nullptr, "\nrest\n", true, OUT_ERR,
         "\n for Len [32; 32768; *4] = " + std::string(kVectorLoop), "32; 32768; *4", "rest"},
        {"in batch mode the default", nullptr, nullptr, noConsole, true, OUT_PERF, kVectorLoop,
         "32; 32768; *4", ""},
        {"in batch mode the level is not raised", nullptr, nullptr, noConsole, true, OUT_ERR, "",
         "32; 32768; *4", ""},
        {"a rejected -d value is reported once and the console is not asked", "Len=x", nullptr,
         "99\n", true, OUT_ERR, "-Invalid value of Len = x\n" + std::string(kVectorLoop),
         "32; 32768; *4", "99"},
        {"a rejected answer is not asked again", nullptr, nullptr, "0; 64; *2\nrest\n", true,
         OUT_ERR,
         "\n for Len [32; 32768; *4] = -Conflict between iterator limits and operation\n" +
             std::string(kVectorLoop),
         "32; 32768; *4", "rest"},
        {"a parameter already read only shows its value", "Len=64", nullptr, "99\n", false,
         OUT_PERF, kVectorLoop, "32; 32768; *4", "99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sources sources(c.override_, c.ini, c.console);
        kqStepIterator<int> len;
        len.init(0, "Len", "");
        len.translate("32; 32768; *4");
        // A non-settable parameter counts as already read: it is only shown.
        len.settable = c.settable;
        const ConsoleGuard console(c.level);
        EXPECT_EQ(captureStdout([&] { len.fromIStream(sources.stream); }), c.shown);
        // The output level is checked to be back to the case's level after the read.
        EXPECT_EQ(g_ostrm.outLevel, c.level) << "the output level comes back";
        EXPECT_STREQ(len.defaultString().data, c.defaultText);
        EXPECT_EQ(sources.unread(), c.unread);
    }
}

// A map's prompt lists its choices and shows its default by name, while a plain parameter's prompt
// shows its description and numeric default. Each read takes one console line: "stat" goes to
// Method and "12" to Accuracy.
TEST(KqParameterReading, PromptsShowTheChoicesAndTheDescription) {
    Sources sources(nullptr, nullptr, "stat\n12\n");
    kqMapDefault<int> method;
    method.init(0, "Method", "");
    method[0] = "Auto";
    method[1] = "Manual";
    method[2] = "Statistic";
    kqDefault<int> accuracy(5, "Accuracy", "Accuracy, %");
    const ConsoleGuard console(OUT_ERR);
    EXPECT_EQ(captureStdout([&] {
                  method.fromIStream(sources.stream);
                  accuracy.fromIStream(sources.stream);
              }),
              "\n Method {Auto|Manual|Statistic} [Auto] =  Method = Statistic\n"
              "\n Accuracy, % [5] =  Accuracy = 12\n");
}

// An unnamed iterator consumes no console line and prints nothing, yet its default text is "0".
TEST(KqParameterReading, AnUnnamedParameterIsNeitherReadNorShown) {
    Sources sources(nullptr, nullptr, "99\n");
    kqIterator<int> unnamed;
    unnamed.add(0);
    const ConsoleGuard console(OUT_PERF);
    EXPECT_EQ(captureStdout([&] { unnamed.fromIStream(sources.stream); }), "");
    EXPECT_EQ(sources.unread(), "99");
    EXPECT_STREQ(unnamed.defaultString().data, "0");
}

TEST(KqParameterReading, UpdateModeNotesTheChoicesBesideTheValue) {
    Sources sources(nullptr, nullptr, nullptr);
    sources.dir.write("p.ini", "");
    // true opens the ini file in update mode. A parameter it lacks is written with its choices
    // after "//", and the file is read back after deleteIniFile.
    ASSERT_TRUE(sources.stream.setIniFile(sources.dir.file("p.ini").c_str(), true));
    kqMapDefault<int> method;
    method.init(1, "Method", "");
    method[0] = "Auto";
    method[1] = "Manual";
    method.fromIStream(sources.stream);
    sources.stream.deleteIniFile();
    EXPECT_EQ(sources.dir.read("p.ini"), "\n[Veltrum]\nMethod=Manual\t// Auto|Manual\n");
}

// Translating "boom" raises a processor fault.
class FaultingParameter : public kqDefault<int> {
public:
    FaultingParameter() : kqDefault<int>(1, "Fault", "") {}
    // Any other text goes to the base translate.
    void translate(kqString text) override {
        if (text == "boom")
            std::raise(SIGFPE);
        kqDefault<int>::translate(text);
    }
};

// The jump back from a fault skips the destructors of the texts the faulting steps had built;
// the sanitizer build is told that those are left on purpose.
class LeaksOfAFaultIgnored {
public:
    LeaksOfAFaultIgnored() {
#if defined(KQ_ADDRESS_SANITIZER)
        __lsan_disable();
#endif
    }
    ~LeaksOfAFaultIgnored() {
#if defined(KQ_ADDRESS_SANITIZER)
        __lsan_enable();
#endif
    }
    LeaksOfAFaultIgnored(const LeaksOfAFaultIgnored&) = delete;
    LeaksOfAFaultIgnored& operator=(const LeaksOfAFaultIgnored&) = delete;
};

// The caller's guarded step: it reads the parameter, then faults itself.
// The MXCSR exception flags, which a fault may leave set; the rest is control.
constexpr unsigned int kMxcsrFlags = 0x3F;

// The guard sits inside the try. The fault raised while translating is handled within the read,
// which reports it and keeps the value 1. The second raise, after the read, must reach this guard
// and come back as a kqException whose message is returned.
std::string outerStep(kqIStream& stream, FaultingParameter& parm) {
    try {
        VN_SIGNAL_GUARD();
        parm.fromIStream(stream);
        std::raise(SIGFPE);
    } catch (const kqException& e) {
        return e.msg();
    }
    return "no fault reached the caller";
}

// The printed lines show the read's fault as a rejected value followed by "Fault = 1". The message
// comes from the caller's own fault, and m_pointValid 0 shows no guard point is left.
TEST(KqParameterReading, AFaultWhileReadingIsReportedAndTheCallersPointComesBack) {
    Sources sources("Fault=boom", nullptr, nullptr);
    FaultingParameter parm;
    const ConsoleGuard console(OUT_PERF);
    std::string message;
    const LeaksOfAFaultIgnored leaks;
    EXPECT_EQ(captureStdout([&] { message = outerStep(sources.stream, parm); }),
              "-FP fail, such as overflow, division by zero, invalid operation.\n Fault = 1\n");
    EXPECT_EQ(message, "--ZEP. Signal: FP fail, such as overflow, division by zero, invalid "
                       "operation.")
        << "a fault after the reading comes back to the caller's step";
    EXPECT_EQ(vnSignal::m_pointValid, 0) << "no point is left in force after the steps";
}

TEST(KqParameterReading, AFaultWhileReadingLeavesTheMeasuringControlWords) {
    Sources sources("Fault=boom", nullptr, nullptr);
    FaultingParameter parm;
    const ConsoleGuard console(OUT_PERF);
    const LeaksOfAFaultIgnored leaks;
    // Sets the measuring control words whose x87 and MXCSR control parts must survive the faulting
    // read.
    kqTest::initCtrlStatus();
    const unsigned int x87 = zepFpuSsx4VN(zepFpuGetControl, 0, 0);
    // The exception flags are masked off, since the fault may leave them set. Only the control
    // bits are compared.
    const unsigned int mxcsrControl = zepFpuSsx4VN(zepSsxGetControl, 0, 0) & ~kMxcsrFlags;
    captureStdout([&] { parm.fromIStream(sources.stream); });
    EXPECT_EQ(zepFpuSsx4VN(zepFpuGetControl, 0, 0), x87)
        << "the handler's 64-bit precision must not outlast the caught fault";
    EXPECT_EQ(zepFpuSsx4VN(zepSsxGetControl, 0, 0) & ~kMxcsrFlags, mxcsrControl);
}

} // namespace
