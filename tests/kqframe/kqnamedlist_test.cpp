#include "kqnamedlist.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Named {
    kqString name;
    std::string tag; // tells two items of one name apart
};

using NamedList = kqNamedList<Named, &Named::name>;

// The items in list order as "tag tag ...".
std::string order(const NamedList& list) {
    std::string out;
    for (const Named* item : list)
        out += item->tag + " ";
    return out;
}

// What each name finds, "-" for nothing, beside what a walk from the head finds: the index must
// agree with the list it stands beside.
std::string lookups(const NamedList& list, const std::vector<const char*>& names) {
    std::string out;
    for (const char* name : names) {
        const Named* walked = nullptr;
        for (const Named* item : list)
            if (walked == nullptr && item->name == name)
                walked = item;
        const Named* found = list.exist(name);
        EXPECT_EQ(found, walked) << "lookup of " << name;
        out += (found != nullptr ? found->tag : "-") + " ";
    }
    return out;
}

// Edits: "+name:tag" appends, "-name" takes the first item of the name, "*" clears the list.
TEST(KqNamedList, LookupsFollowEveryEditAndFindTheFirstOfAName) {
    const struct {
        const char* what;
        std::vector<std::string> edits;
        std::string order;
        std::string lookups; // of a, b, A
    } cases[] = {
        {"names keep the order they were added in", {"+b:b1", "+a:a1"}, "b1 a1 ", "a1 b1 - "},
        {"names differ by case", {"+a:a1", "+A:A1"}, "a1 A1 ", "a1 - A1 "},
        {"of a name added twice the first is found",
         {"+a:a1", "+b:b1", "+a:a2"},
         "a1 b1 a2 ",
         "a1 b1 - "},
        {"taking the first makes the later one first",
         {"+a:a1", "+b:b1", "+a:a2", "-a"},
         "b1 a2 ",
         "a2 b1 - "},
        {"a name taken is gone", {"+a:a1", "+b:b1", "-a", "-a"}, "b1 ", "- b1 - "},
        {"a taken name added again goes to the end",
         {"+a:a1", "+b:b1", "-a", "+a:a2"},
         "b1 a2 ",
         "a2 b1 - "},
        {"taking a name not there changes nothing", {"+a:a1", "-c"}, "a1 ", "a1 - - "},
        {"a cleared list finds nothing and takes names anew",
         {"+a:a1", "+b:b1", "*", "+a:a2"},
         "a2 ",
         "a2 - - "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<Named>> owned;
        NamedList list;
        for (const std::string& edit : c.edits) {
            const std::string rest = edit.substr(1);
            if (edit[0] == '+') {
                const size_t colon = rest.find(':');
                owned.push_back(std::make_unique<Named>(
                    Named{rest.substr(0, colon).c_str(), rest.substr(colon + 1)}));
                list.append(owned.back().get());
            } else if (edit[0] == '-') {
                const Named* expected = list.exist(rest.c_str());
                EXPECT_EQ(list.take(rest.c_str()), expected) << edit;
            } else {
                list.clear();
            }
        }
        EXPECT_EQ(order(list), c.order);
        EXPECT_EQ(lookups(list, {"a", "b", "A"}), c.lookups);
    }
}

} // namespace
