#pragma once
// A session with its option table built as a run builds it, with a fake library binding so that
// -T and -N exist. Everything the keys change is process-wide; it is saved here and put back
// when the test ends: the run's settings, the -d pairs, the conditions and the output files.
#include "fake_library.h"
#include "kq.h"
#include "kqcmdline.h"
#include "kqcond.h"
#include "kqcstream.h"
#include "kqctrl87.h"
#include "kqdata.h"
#include "kqoption.h"
#include "kqtest.h"
#include "kqtestlist.h"
#include "kqtool.h"
#include "scoped_value.h"

#include <string>
#include <vector>

class FakeSession {
public:
    FakeLibrary library;
    kqSession session;
    kqCommandList words;

    FakeSession() {
        library.registerAndBind();
        g_istrm.data.swap(savedData);
        session.initSession();
        kqSession::pCmdList = &words;
    }
    ~FakeSession() {
        kqSession::pCmdList = nullptr;
        for (RunCondition* condition : *session.conditions)
            delete condition;
        delete session.conditions;
        g_istrm.data.swap(savedData);
        for (kqFileList* list : outputLists())
            list->releaseOwn();
    }
    FakeSession(const FakeSession&) = delete;
    FakeSession& operator=(const FakeSession&) = delete;

    // The command words are read as the parser reads them, then each key's echo line is built
    // and the key applied, in order. The echo of the last key is returned.
    std::string apply(const std::vector<std::string>& keys) {
        std::vector<const char*> argv{"kq"};
        for (const std::string& key : keys)
            argv.push_back(key.c_str());
        words.setArgs(static_cast<int>(argv.size()), argv.data());
        std::string echo;
        for (const kqCommandKey& key : words) {
            const kqOption* option = session.getOption(key.key);
            if (option == nullptr || option->info == nullptr)
                return "no key -" + std::string(1, key.key);
            echo = std::string("-") + key.key + key.arg.data + ": " + option->info(key.arg).data;
            option->apply(key.arg, &session);
        }
        return echo;
    }

    static std::vector<kqFileList*> outputLists() {
        return {&g_ostrm, &g_cstrm, &g_qstrm, &g_ustrm};
    }

private:
    ScopedValue<int> numExtLoops{kqTool::m_numExtLoops}, numMilliseconds{kqTool::m_numMilliseconds},
        minNumLoops{kqTool::m_minNumLoops}, priority{kqTool::m_priority}, hot{kqTest::m_hot};
    ScopedValue<bool> pressing{kqTest::m_pressing}, cache{kqTest::m_cache}, wUsed{is_W_flagUsed},
        setUse{g_tool.setUse}, version{s_version}, hintHide{s_hintHide};
    ScopedValue<char> hintArg{s_hintArg};
    ScopedValue<unsigned> ex87{vn87Base::Exception}, exSsx{vnSSXBase::Exception};
    ScopedValue<kqString> startFunc{kqTestList::m_startFunc};
    ScopedValue<int> exitLevel{kqSession::m_exitLevel}, nameMode{kqSession::m_nameMode};
    ScopedValue<bool> nameExit{kqSession::m_nameExit};
    kqDataList savedData;
};
