#pragma once
// The erase-while-iterating check shared by the figure list, the particle
// set and the cursor template built against the checked standard library.
// Header only: the checked program links no game code.

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace testkit {

// For each pattern ('x' erase, '.' keep), `make(i)` adds body i, `walk(pattern)`
// walks the container once, erasing the bodies marked 'x' as it meets them,
// and returns the ids it visited in order; `left()` lists the ids still there
// and `clear()` empties the container. Every body is visited once, in order,
// and exactly the ones marked '.' are left.
inline void check_erase_patterns(const std::function<void(int)>& make,
                                 const std::function<std::string(const std::string&)>& walk,
                                 const std::function<std::string()>& left, const std::function<void()>& clear) {
    for (const std::string pattern : {"x", "xx", "x.", ".x", "xxx", "x.x", ".x.", "..x", "x..", "xx.x.xx", "....."}) {
        SCOPED_TRACE(pattern);
        std::string all, kept;
        for (size_t i = 0; i < pattern.size(); ++i) {
            make(static_cast<int>(i));
            all += std::to_string(i);
            if (pattern[i] == '.') kept += std::to_string(i);
        }
        EXPECT_EQ(walk(pattern), all);
        EXPECT_EQ(left(), kept);
        clear();
    }
}

}  // namespace testkit
