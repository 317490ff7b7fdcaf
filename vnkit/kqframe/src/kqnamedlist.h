#pragma once
// A list of named items in the order they were added, with an index beside it from name to
// node, so that finding a name takes the same time however long the list is. The list holds
// plain pointers and never deletes what they point to.
#include "kqstring.h"

#include <string>
#include <unordered_map>
#include <utility>

// The index key of a name. kqString equality compares up to the first NUL, exactly and with
// case, and so does this key.
inline std::string kqNameKey(const kqString& name) {
    return std::string(name.data);
}

// The index names the first item of each name, so a lookup gives what a walk from the head
// would find, also when a name was added twice. An item's name stays as it is while the item
// is in the list: the index holds it by that name.
template <class T, kqString T::*Name>
class kqNamedList : private kqList<T*> {
    using Base = kqList<T*>;

public:
    using Base::begin;
    using Base::end;
    using Base::head;
    using Base::isEmpty;
    using Base::sentinel;
    using typename Base::iterator;

    // The first item of that name, or null.
    T* exist(const kqString& name) const {
        const auto found = index.find(kqNameKey(name));
        return found != index.end() ? found->second->value : nullptr;
    }

    // Appends at the end; a name already in the list keeps its first item in the index. When
    // memory runs out the list stays as it was, so that the caller still owns the item.
    void append(T* item) {
        std::string key = kqNameKey(item->*Name);
        const iterator node = Base::insert(sentinel, item);
        try {
            index.emplace(std::move(key), node);
        } catch (...) {
            Base::erase(node);
            throw;
        }
    }

    // Takes the first item of that name out of the list and returns it, or null when there is
    // none. A later item of the same name becomes the first.
    T* take(const kqString& name) {
        const auto found = index.find(kqNameKey(name));
        if (found == index.end())
            return nullptr;
        const iterator node = found->second;
        T* item = node->value;
        iterator next = node->next;
        while (next != sentinel && !(next->value->*Name == name))
            next = next->next;
        if (next != sentinel)
            found->second = next;
        else
            index.erase(found);
        Base::erase(node);
        return item;
    }

    // Empties list and index; the items are the caller's to delete first.
    void clear() {
        Base::erase(head, sentinel);
        index.clear();
    }

private:
    std::unordered_map<std::string, iterator> index;
};
