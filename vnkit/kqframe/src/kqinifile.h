#pragma once
// One ini file held in memory: named sections, each an ordered list of key=value items. In
// update mode the whole file is written back from memory when the object is closed.
#include "kqnamedlist.h"
#include "kqstring.h"

class i_stream;

// The value of an item read from a line that holds a key and no '='.
inline constexpr const char* kIniBareKey = "~~~";

class kqValueItem {
public:
    kqString key;
    kqString value;
    kqString comment; // written after the value; only items added during the run have one
};

// The items of a section, one per key, in the order their keys were first met.
class kqValues : public kqNamedList<kqValueItem, &kqValueItem::key> {};

// A section owns its item list and the items in it.
class kqSectionItem {
public:
    kqString name;
    kqValues* values;

    explicit kqSectionItem(kqString name);
    ~kqSectionItem();
    kqSectionItem(const kqSectionItem&) = delete;
    kqSectionItem& operator=(const kqSectionItem&) = delete;
};

// The sections, one per name, in the order their names were first met.
class kqSections : public kqNamedList<kqSectionItem, &kqSectionItem::name> {};

class kqIniFile {
public:
    kqIniFile() = default;
    ~kqIniFile();
    kqIniFile(const kqIniFile&) = delete;
    kqIniFile& operator=(const kqIniFile&) = delete;

    // Reads the file. In update mode a missing file is created empty; false, with update mode
    // off, when the file can be neither read nor (in update mode) created, when its read fails
    // (nothing of it is kept), and in update mode also when a file that is there cannot be read
    // or may not be written.
    bool open(kqString name, bool update);
    // Writes the file back in update mode, then forgets every section; name and mode stay.
    void close();
    // Forgets every section without writing the file back: the run that opened it stopped.
    void abandon();
    // In update mode writes what memory holds into the file (through a symbolic link, over a
    // file of several names, a FIFO or a device; keeping owner and permissions; after the text
    // of the console whose own file it is); a file the user
    // may not write, or nobody may write, is left alone. A failed or refused rewrite is
    // reported with its reason; one without room (a full disk, a file-size limit) leaves the old
    // text as it was. Otherwise nothing.
    void updateFile();

    static bool getSection(kqString line, kqString& name);
    static bool getValue(kqString line, kqString& key, kqString& value);

    bool sectionExist(kqString section) const;
    bool valueExist(kqString section, kqString key) const;
    kqString read(kqString section, kqString key, kqString defaultValue) const;
    void write(kqString section, kqString key, kqString value, kqString comment);
    void write(kqString section);
    void write(kqString section, kqString key);
    void eraseSection(kqString section);
    void deleteKey(kqString section, kqString key);
    kqValues* getSectionValues(kqString section) const;

private:
    kqString fileName;
    kqSections sections;
    bool update = false;
    bool opened = false; // open and not closed since: close writes back only once

    bool forgetPartRead();
    bool refuseUpdate(int direction);
    void readLines(i_stream& in);
    kqSectionItem* addSection(const kqString& name);
    static void putItem(kqValues& values, const kqString& key, const kqString& value,
                        const kqString& comment);
    bool writeFile() const;
};
