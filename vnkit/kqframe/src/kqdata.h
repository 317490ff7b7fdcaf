#pragma once
// Where every configurable value comes from: a -d override, the ini file, an answer on the
// console or the compiled-in default, in that order. kqDataList holds the -d overrides.
#include "kqinifile.h"
#include "kqnamedlist.h"
#include "kqstream.h"

#include <string>
#include <unordered_map>

class kqData {
public:
    kqString name;
    kqString value;
};

// name=value pairs with unique names, in the order they were last set, with an index beside
// them from name to pair.
class kqDataList : private kqList<kqData> {
public:
    using kqList<kqData>::iterator;
    using kqList<kqData>::sentinel; // the end that find gives for a name not set
    using kqList<kqData>::begin;
    using kqList<kqData>::end;
    using kqList<kqData>::isEmpty;

    ~kqDataList() override = default;

    // Exchanges the pairs with another list: a test keeps the process's -d pairs aside.
    void swap(kqDataList& other) {
        kqList<kqData>::swap(other);
        index.swap(other.index);
    }

    // Splits "name=value" at the first '=' (a text without one gives an empty value).
    void set(kqString text);
    // Both are trimmed; an empty name is ignored; the pair moves to the end.
    void set(kqString name, kqString value);
    iterator find(kqString name) const;
    bool get(kqString name, kqString& value) const;

private:
    std::unordered_map<std::string, iterator> index;
};

class kqIStream {
public:
    // The source of the last value obtained.
    enum Source : int {
        kSourceDefault = 0,
        kSourceConsole = 1,
        kSourceIni = 2,
        kSourceOverride = 3,
        kSourceNone = 4, // nothing looked up yet
    };

    i_stream* input; // the console answers are read from; null: nothing is asked
    kqIniFile* ini;  // owned; null when no ini file is attached
    kqDataList data;
    kqString section;
    bool writeIni; // every value obtained goes back into the ini file
    int source;

    kqIStream();
    virtual ~kqIStream();
    kqIStream(const kqIStream&) = delete;
    kqIStream& operator=(const kqIStream&) = delete;

    kqString getItemValue(kqString name, kqString defaultValue, kqString prompt, kqString comment);
    // Asks on the console and reads one line from in, without a carriage return that ends it;
    // an empty answer gives the default.
    kqString getItemValue(i_stream& in, kqString prompt, kqString defaultValue);

    // Takes a heap stream (or c_in, or null for batch mode) as the console source.
    void setIStream(i_stream* stream);
    void deleteIStream();
    // Attaches the file named relative to the input directory; false when it did not open.
    bool setIniFile(kqString name, bool write);
    // Drops the ini file, which writes it back in update mode.
    void deleteIniFile();
    // Drops the ini file unwritten, in update mode too.
    void abandonIniFile();
    kqString setIniSection(kqString name);
    bool iniWrite() const;
    void close() {}
};

extern kqIStream g_istrm;
