#pragma once
// Fakes for a test's real run. ScriptedTest attaches the parameters it is given, logs each
// data build and free with the values in force, fails the builds it is told to, and times with
// the scripted loop timer. RunSandbox is the run's world: the fake tick counter, the console at
// a level, the manual method in g_tool, a result table in a file, and every setting the run
// reads put back at the end.
#include "console.h"
#include "fake_timing.h"
#include "kqiterator.h"
#include "kqtest.h"
#include "scoped_value.h"
#include "temp_dir.h"

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class ScriptedTest : public kqTest {
public:
    std::vector<kqParameter*> attached; // canStart attaches these, in order
    bool startable = true;
    std::set<std::string> failingBuilds; // value texts ("1,10") whose initData fails
    std::string events;                  // "init(1,10) time flush " in call order
    double divisor = 1;

    explicit ScriptedTest(const char* name = "zepsFake_8u", kqLoopTimer loop = ScriptedTimer::loop)
        : kqTest(nullptr, nullptr, loop, nullptr, name, "tests/unit.cpp", "Scripted//FAKE_REG") {}

    // The values in force, joined by ','.
    std::string values() const {
        std::string text;
        for (const kqParameter* parm : parms)
            text += (text.empty() ? "" : ",") + std::string(parm->valueString().c_str());
        return text;
    }
    bool canStart() override {
        for (kqParameter* parm : attached)
            parms.insert(parms.sentinel, parm);
        return startable;
    }
    bool initData() override {
        events += "init(" + values() + ") ";
        return failingBuilds.count(values()) == 0;
    }
    void flushData() override { events += "flush "; }
    double getDivisor() override { return divisor; }
};

// An int parameter with a list of values.
inline std::unique_ptr<kqIterator<int>> listParm(const char* name,
                                                 std::initializer_list<int> values) {
    auto parm = std::make_unique<kqIterator<int>>();
    parm->init(0, name, "");
    for (int value : values)
        parm->add(value);
    return parm;
}

// A file in a table stream's list for the life of the object; the stream keeps no other file.
class TableFile {
public:
    TableFile(kqCStream& stream, std::string path)
        : stream(stream), path(std::move(path)), file(std::fopen(this->path.c_str(), "w")),
          out(file) {
        stream.insert(stream.sentinel, &out);
    }
    ~TableFile() {
        stream.erase(stream.head, stream.sentinel);
        std::fclose(file);
    }
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;

    // What was written so far.
    std::string text() {
        std::fflush(file);
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The stream lists this file and no other.
    bool alone() const {
        return stream.head->value == &out && stream.head->next == stream.sentinel;
    }

private:
    kqCStream& stream;
    std::string path;
    FILE* file;
    o_stream out;
};

class RunSandbox {
public:
    static constexpr int kParmsColumns = 3;
    static constexpr int kResultColumns = 5;

    explicit RunSandbox(OutputLevel level)
        : rows(g_cstrm, dir.file("result.csv")), console(level),
          session("", "", "/opt/veltrum/kq_e") {
        g_tool.setMethodLoop(1);
        kqTest::m_numParmsColm = kParmsColumns;
        kqTest::m_numResultColm = kResultColumns;
        g_cstrm.tableFlush();
        // Each test's run counts its rows from the same line number.
        g_cstrm.lineCount = 0;
        ScriptedTimer::figures = {100};
    }
    ~RunSandbox() {
        g_cstrm.identicalLinesStart(0);
        g_cstrm.tableFlush();
        kqTest::m_currentResult = kqResultNotRun;
    }
    RunSandbox(const RunSandbox&) = delete;
    RunSandbox& operator=(const RunSandbox&) = delete;

    // The rows of the result table written so far.
    std::string table() { return rows.text(); }

    TempDir dir;
    TableFile rows;

private:
    TimingSandbox timing;
    ConsoleGuard console;
    SessionDirsGuard session;
    ScopedValue<kqTool> tool{g_tool};
    ScopedValue<int> parmsColm{kqTest::m_numParmsColm};
    ScopedValue<int> resultColm{kqTest::m_numResultColm};
    ScopedValue<int> hot{kqTest::m_hot};
    ScopedValue<bool> pressing{kqTest::m_pressing};
    ScopedValue<bool> cache{kqTest::m_cache};
    // A test's run makes its function's name the ini section of every later lookup, and its
    // lookups record where their values came from.
    ScopedValue<kqString> iniSection{g_istrm.section};
    ScopedValue<int> lastSource{g_istrm.source};
};
