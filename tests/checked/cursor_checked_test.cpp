// Erasing under a loop cursor, built against the checked standard library
// (_GLIBCXX_DEBUG), which aborts on any step before begin() or past end().
// The same template is what erase_figure and erase_particle run.

#include <gtest/gtest.h>

#include <list>
#include <set>
#include <string>

#include "Basic/cursor.hpp"
#include "erase_patterns.hpp"

namespace {

struct Body {
    int id;
    int layer;
};
struct by_layer {
    bool operator()(const Body* a, const Body* b) const { return a->layer < b->layer; }
};

// Walks the whole container, erasing the bodies marked 'x' in `pattern`
// (indexed by id); returns the ids visited and leaves the kept ones.
template <class Container, class Iter>
std::string walk(Container& c, const std::string& pattern) {
    std::string visited;
    for (body_cursor<Iter> it = c.begin(); it != c.end(); ++it) {
        const Body* b = *it;
        visited += std::to_string(b->id);
        if (pattern[b->id] == 'x') delete erase_under_cursor(c, &it);
    }
    return visited;
}

template <class Container, class Iter>
void check_patterns(Container& c) {
    testkit::check_erase_patterns([&](int i) { c.insert(c.end(), new Body{i, 5}); },
                                  [&](const std::string& pattern) { return walk<Container, Iter>(c, pattern); },
                                  [&] {
                                      std::string left;
                                      for (const Body* b : c) left += std::to_string(b->id);
                                      return left;
                                  },
                                  [&] {
                                      for (const Body* b : c) delete b;
                                      c.clear();
                                  });
}

TEST(CursorCheckedLibrary, ListEraseWhileIterating) {
    std::list<Body*> list;
    check_patterns<std::list<Body*>, std::list<Body*>::iterator>(list);
}

TEST(CursorCheckedLibrary, MultisetEraseWhileIterating) {
    std::multiset<Body*, by_layer> set;
    check_patterns<std::multiset<Body*, by_layer>, std::multiset<Body*, by_layer>::const_iterator>(set);
}

TEST(CursorCheckedLibrary, ErasingNothing) {
    std::list<Body*> list;
    body_cursor<std::list<Body*>::iterator> it = list.begin();
    EXPECT_EQ(erase_under_cursor(list, &it), nullptr);  // at the end of an empty list
    list.push_back(new Body{0, 0});
    it = list.begin();
    delete erase_under_cursor(list, &it);
    EXPECT_EQ(erase_under_cursor(list, &it), nullptr);  // between elements
    ++it;
    EXPECT_TRUE(it == list.end());
}

}  // namespace
