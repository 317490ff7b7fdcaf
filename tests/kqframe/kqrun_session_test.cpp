// A session installed with kqRegSession runs in place of the default one, and its startSession
// decides whether the run goes on after parsing; the signal file is written either way.
#include "capture.h"
#include "console.h"
#include "kq.h"
#include "kqcond.h"
#include "kqreg.h"
#include "kqtestlist.h"
#include "scoped_value.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class ScriptedStartSession : public kqSession {
public:
    explicit ScriptedStartSession(bool goesOn) : goesOn(goesOn) {}
    ~ScriptedStartSession() override {
        for (RunCondition* condition : *conditions)
            delete condition;
        delete conditions;
    }
    bool startSession() override {
        ++starts;
        return goesOn;
    }

    const bool goesOn;
    int starts = 0;
};

// The run as main makes it, with the world it changes put back afterwards. No binding and no
// registered tests: the run stops at the version banner or before it.
class InstalledSession : public testing::Test {
protected:
    TempDir dir;
    SessionDirsGuard dirs{"", "", ""};
    ConsoleGuard console{OUT_ERR};
    ScopedValue<kqSession*> session{pSession};
    ScopedValue<kqTestList*> tests{pTestList};
    ScopedValue<void (*)()> binding{zepEnvironment};
    ScopedValue<kqList<kqZepVersionQuery>*> versions{zepVersionList};
    ScopedValue<bool> version{s_version};

    InstalledSession() {
        pTestList = nullptr;
        zepEnvironment = nullptr;
        zepVersionList = nullptr;
    }

    // The console text of the installed session's run of these words.
    std::string run(std::vector<std::string> words) {
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        return captureStdout([&] { pSession->run(static_cast<int>(argv.size()), argv.data()); });
    }
};

TEST_F(InstalledSession, StartSessionDecidesWhetherTheRunGoesOnAfterParsing) {
    const char banner[] = "Veltrum (KQ) version 2.0\n";
    for (const bool goesOn : {false, true}) {
        SCOPED_TRACE(goesOn ? "goes on" : "stops");
        ScriptedStartSession installed(goesOn);
        ASSERT_EQ(kqRegSession(&installed), 1);
        const std::string signal = dir.file(goesOn ? "on.end" : "stopped.end");
        const std::string console = run({"kq", "-v", "-g" + signal});
        EXPECT_EQ(installed.starts, 1);
        EXPECT_TRUE(console.find("-v: type the version number") != std::string::npos) << console;
        EXPECT_EQ(console.find(banner) != std::string::npos, goesOn) << console;
        EXPECT_FALSE(installed.fatalStop);
        EXPECT_TRUE(std::filesystem::exists(signal)) << console;
        EXPECT_EQ(pTestList, nullptr) << "the run deletes its tests";
    }
}

} // namespace
