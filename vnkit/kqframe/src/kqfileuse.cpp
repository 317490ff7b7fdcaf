// The files one run writes and reads, checked once every key was applied and before any of
// them is opened: a file named by two keys is written by one of them only, or not at all.
#include "kq.h"

#include "kqfileid.h"
#include "kqstream.h"

#include <map>
#include <vector>

namespace {

// kKeys: a file the keys were read from, the .cfg or a response file.
enum class Use { kStream, kSignal, kIniWritten, kIniRead, kKeys };

bool writes(Use use) {
    return use != Use::kIniRead && use != Use::kKeys;
}

struct FileUse {
    kqString path;
    Use use;
    kqSession::PendingFile* pending; // a stream key's file, null for the others
};

// The refusal's report; true when the signal file was one of the two uses.
bool refuseSecondUse(const FileUse& use, const FileUse& first) {
    reportUnopened(writes(use.use) ? use.path : first.path, kIosWrite);
    return use.use == Use::kSignal || first.use == Use::kSignal;
}

} // namespace

void kqSession::checkSignalFile() {
    if (sglName.length == 0 || canOpenToWrite(sglName))
        return;
    reportUnopened(sglName, kIosWrite);
    sglName = "";
    unopenedFile();
}

// Streams share a file, as their files are one list of handles. Any other pair would write one
// file through two handles, or write over a file the run reads: it is refused, by the name that
// is written, unless the file is a device or a pipe, which keeps nothing to lose. A file that an
// exit key keeps closed counts as its key would use it: the signal file is written all the
// same, and this check refuses or accepts a command line alike with and without an exit key.
void kqSession::checkFileUses() {
    checkSignalFile();
    std::vector<FileUse> uses;
    for (PendingFile& file : pendingFiles)
        uses.push_back({file.path, Use::kStream, &file});
    for (const kqString& name : keyFiles)
        uses.push_back({name, Use::kKeys, nullptr});
    if (iniName.length > 0)
        uses.push_back({getInPath(iniName), iniWrite ? Use::kIniWritten : Use::kIniRead, nullptr});
    if (sglName.length > 0)
        uses.push_back({sglName, Use::kSignal, nullptr});

    std::map<kqFileId, const FileUse*> firstUses;
    bool signalRefused = false;
    for (const FileUse& use : uses) {
        const auto [found, isFirst] = firstUses.emplace(kqFileId(use.path), &use);
        const FileUse& first = *found->second;
        if (isFirst || (!writes(use.use) && !writes(first.use)))
            continue;
        if (use.use == Use::kStream && first.use == Use::kStream) {
            use.pending->path = first.path;
        } else if (found->first.isPlainFile()) {
            signalRefused = refuseSecondUse(use, first) || signalRefused;
            unopenedFile();
        }
    }
    if (signalRefused)
        sglName = "";
    signalChecked = true;
}
