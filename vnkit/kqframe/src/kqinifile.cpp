#include "kqinifile.h"

#include "kqstream.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <class List, class Match>
typename List::iterator findNode(const List& list, Match matches) {
    for (typename List::iterator node = list.head; node != list.sentinel; node = node->next)
        if (matches(*node->value))
            return node;
    return list.sentinel;
}

// A line break inside a written text would start a line of its own when the file is read.
kqString oneLine(kqString text) {
    for (int i = 0; i < text.length; ++i)
        if (text.data[i] == '\n' || text.data[i] == '\r')
            text.data[i] = ' ';
    return text;
}

// The replacement keeps the permissions of the file it replaces; a new file gets those that
// creating it by name would have given.
mode_t replacementMode(const kqString& target) {
    struct stat info;
    if (stat(target.data, &info) == 0)
        return info.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// New content goes to a temporary file beside the target, which replaces the target only when
// all of it is on disk: a failure at any step leaves the old file as it was.
class ReplacementFile {
public:
    explicit ReplacementFile(const kqString& name)
        : target(name), tempName(name + ".XXXXXX"), file(nullptr) {
        const int fd = mkstemp(tempName.data);
        if (fd < 0)
            return;
        file = fdopen(fd, "w");
        if (file == nullptr || fchmod(fd, replacementMode(name)) != 0)
            abandon(fd);
    }
    ~ReplacementFile() {
        if (file != nullptr)
            abandon(fileno(file));
    }
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Writes the whole content and puts the file in the target's place; false when any step
    // failed, the temporary file then being gone.
    bool commit(const kqString& content) {
        if (file == nullptr)
            return false;
        const size_t size = static_cast<size_t>(content.length);
        // fsync before the rename: after a crash the name holds either the old or the new file.
        if (std::fwrite(content.data, 1, size, file) != size || std::fflush(file) != 0 ||
            fsync(fileno(file)) != 0) {
            abandon(fileno(file));
            return false;
        }
        const int closed = std::fclose(file);
        file = nullptr;
        if (closed != 0 || std::rename(tempName.data, target.data) != 0) {
            std::remove(tempName.data);
            return false;
        }
        return true;
    }

private:
    kqString target;
    kqString tempName;
    FILE* file;

    void abandon(int fd) {
        if (file != nullptr)
            std::fclose(file);
        else
            ::close(fd);
        file = nullptr;
        std::remove(tempName.data);
    }
};

} // namespace

kqValueItem* kqValues::exist(kqString key) const {
    const iterator node = findNode(*this, [&](const kqValueItem& item) { return item.key == key; });
    return node != sentinel ? node->value : nullptr;
}

kqSectionItem::kqSectionItem(kqString name) : name(name), values(new kqValues) {}

kqSectionItem::~kqSectionItem() {
    for (kqValueItem* item : *values)
        delete item;
    delete values;
}

kqSectionItem* kqSections::exist(kqString name) const {
    const iterator node =
        findNode(*this, [&](const kqSectionItem& section) { return section.name == name; });
    return node != sentinel ? node->value : nullptr;
}

kqIniFile::~kqIniFile() {
    close();
}

bool kqIniFile::open(kqString name, bool updateMode) {
    close(); // a second open first finishes with the file the object holds
    fileName = name;
    update = updateMode;
    i_stream in(fileName, IOS_READ | IOS_UNRESOLVED, !update);
    if (in.isOpen()) {
        readLines(in);
        opened = true;
        return true;
    }
    if (!update)
        return false;
    // Appending creates the file without emptying one that exists but could not be read.
    o_stream created(fileName, IOS_WRITE | IOS_APPEND | IOS_UNRESOLVED, true);
    if (!created.isOpen()) {
        update = false;
        return false;
    }
    opened = true;
    return true;
}

void kqIniFile::close() {
    if (opened)
        updateFile();
    opened = false;
    for (kqSectionItem* section : sections)
        delete section;
    sections.erase(sections.head, sections.sentinel);
}

void kqIniFile::updateFile() {
    if (update && !writeFile())
        reportUnopened(fileName, IOS_WRITE);
}

bool kqIniFile::writeFile() const {
    kqString content;
    for (const kqSectionItem* section : sections) {
        content << "\n[" << oneLine(section->name) << "]\n";
        for (const kqValueItem* item : *section->values) {
            content << oneLine(item->key);
            if (item->value != KQ_INI_BARE_KEY) {
                content << "=" << oneLine(item->value);
                if (item->comment.length > 0)
                    content << "\t// " << oneLine(item->comment);
            }
            content << "\n";
        }
    }
    return ReplacementFile(fileName).commit(content);
}

// A comment runs from the first "//" wherever it stands, inside a value too; a line with a
// '[' and a later ']' is a header before anything else; lines before the first header count
// for nothing.
void kqIniFile::readLines(i_stream& in) {
    kqSectionItem* current = nullptr;
    kqString line;
    while (in.getline(line)) {
        const int comment = line.find("//");
        if (comment != kqString::npos)
            line = line.substr(0, comment);
        line.trim();
        if (line.length == 0)
            continue;
        kqString name;
        if (getSection(line, name)) {
            name.trim();
            current = sections.exist(name);
            if (current == nullptr)
                current = addSection(name);
        } else if (current != nullptr) {
            kqString key;
            kqString value;
            getValue(line, key, value);
            key.trim();
            value.trim();
            putItem(*current->values, key, value, "");
        }
    }
}

bool kqIniFile::getSection(kqString line, kqString& name) {
    const int open = line.find('[');
    if (open == kqString::npos)
        return false;
    const int close = line.find(']', open + 1);
    if (close == kqString::npos)
        return false;
    name = line.substr(open + 1, close - open - 1);
    return true;
}

bool kqIniFile::getValue(kqString line, kqString& key, kqString& value) {
    const int equals = line.find('=');
    if (equals == kqString::npos) {
        key = line;
        value = KQ_INI_BARE_KEY;
    } else {
        key = line.substr(0, equals);
        value = line.substr(equals + 1);
    }
    return true;
}

bool kqIniFile::sectionExist(kqString section) const {
    return sections.exist(section) != nullptr;
}

bool kqIniFile::valueExist(kqString section, kqString key) const {
    const kqSectionItem* found = sections.exist(section);
    return found != nullptr && found->values->exist(key) != nullptr;
}

kqString kqIniFile::read(kqString section, kqString key, kqString defaultValue) const {
    key.trim();
    const kqSectionItem* found = sections.exist(section);
    const kqValueItem* item = found != nullptr ? found->values->exist(key) : nullptr;
    return item != nullptr ? item->value : defaultValue;
}

void kqIniFile::write(kqString section, kqString key, kqString value, kqString comment) {
    kqSectionItem* found = sections.exist(section);
    if (found == nullptr)
        found = addSection(section);
    key.trim();
    if (key.length > 0)
        putItem(*found->values, key, value, comment);
}

void kqIniFile::write(kqString section) {
    write(section, "", "", "");
}

void kqIniFile::write(kqString section, kqString key) {
    write(section, key, KQ_INI_BARE_KEY, "");
}

void kqIniFile::eraseSection(kqString section) {
    const kqSections::iterator node =
        findNode(sections, [&](const kqSectionItem& item) { return item.name == section; });
    if (node == sections.sentinel)
        return;
    delete node->value;
    sections.erase(node);
}

void kqIniFile::deleteKey(kqString section, kqString key) {
    kqSectionItem* found = sections.exist(section);
    if (found == nullptr)
        return;
    kqValues& values = *found->values;
    const kqValues::iterator node =
        findNode(values, [&](const kqValueItem& item) { return item.key == key; });
    if (node == values.sentinel)
        return;
    delete node->value;
    values.erase(node);
}

kqValues* kqIniFile::getSectionValues(kqString section) const {
    const kqSectionItem* found = sections.exist(section);
    return found != nullptr ? found->values : nullptr;
}

kqSectionItem* kqIniFile::addSection(const kqString& name) {
    kqSectionItem* section = new kqSectionItem(name);
    sections.insert(sections.sentinel, section);
    return section;
}

// An item met again keeps its place and its comment and takes the new value.
void kqIniFile::putItem(kqValues& values, const kqString& key, const kqString& value,
                        const kqString& comment) {
    kqValueItem* item = values.exist(key);
    if (item != nullptr) {
        item->value = value;
        return;
    }
    values.insert(values.sentinel, new kqValueItem{key, value, comment});
}
