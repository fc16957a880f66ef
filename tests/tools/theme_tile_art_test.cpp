// The shipped themes' wall atlases (levels/<theme>/gfx/walls.png) as their
// levels lay them: every open side of a wall piece, turned to face right,
// continues the straight piece's edge, and that edge is the same seen from
// either side of the wall, so pieces join at any turn; closed sides end the
// wall. Floors: the quarter patches that four turned copies make into one
// patch meet their turned neighbours without a seam.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "art_images.hpp"

namespace {

using Rgba = artkit::Texel;

// Sides a piece leaves open, in its own frame.
constexpr int R = 1, U = 2, L = 4, D = 8;

struct Piece {
    int cell;
    int open;
};

struct Theme {
    const char* name;
    std::vector<int> runs;      // straight pieces along u and their accents
    std::vector<Piece> others;  // caps, corners, tees, crossings
    std::vector<int> quarters;  // floor cells that make patches of four
};

const Theme themes[] = {
    {"proto", {0, 11, 12, 13, 15}, {{5, R}, {6, L}, {7, R | U}, {8, L | R | U}, {9, L | R | U | D}, {10, 0}}, {5, 7}},
    {"foundry", {0, 1, 2, 10}, {{3, R}, {13, R | U}, {14, L | R | U}, {15, L | R | U | D}}, {11, 12}},
    {"cryo", {0, 1, 2, 15}, {{3, R}, {12, R | U}, {13, L | R | U}, {14, L | R | U | D}}, {11, 12, 13, 14}},
};

class Atlas {
public:
    explicit Atlas(const std::string& file) : s_(artkit::load(file)) {}
    bool ok() const { return s_ && s_->w == s_->h && s_->w % 4 == 0 && s_->format->BytesPerPixel == 4; }
    int cell() const { return s_->w / 4; }
    // Texel (i, j) of cell t counted from the cell's bottom-left corner (u, v
    // grow right and up); the cell sits in column t % 4 and row t / 4 from
    // the bottom of the image.
    Rgba at(int t, int i, int j) const {
        const int x = (t % 4) * cell() + i, y = (3 - t / 4) * cell() + (cell() - 1 - j);
        return artkit::texel(s_.get(), x, y);
    }
    // The texels along side `side` of cell t, in the order they have once the
    // cell is turned so that this side faces right (k runs upwards then).
    std::vector<Rgba> edge(int t, int side) const {
        const int n = cell();
        std::vector<Rgba> out;
        for (int k = 0; k < n; ++k) {
            if (side == R) out.push_back(at(t, n - 1, k));
            if (side == U) out.push_back(at(t, n - 1 - k, n - 1));
            if (side == L) out.push_back(at(t, 0, n - 1 - k));
            if (side == D) out.push_back(at(t, k, 0));
        }
        return out;
    }

private:
    artkit::Surface s_;
};

// Mean difference of two edges, colour premultiplied by coverage (what the
// game draws), and the same with one of them reversed.
double edge_diff(const std::vector<Rgba>& a, const std::vector<Rgba>& b, bool reversed = false) {
    double sum = 0;
    const size_t n = a.size();
    for (size_t k = 0; k < n; ++k) {
        const Rgba p = a[k], q = b[reversed ? n - 1 - k : k];
        sum += std::fabs(p.r * p.a - q.r * q.a) + std::fabs(p.g * p.a - q.g * q.a) + std::fabs(p.b * p.a - q.b * q.a) +
               std::fabs(p.a - q.a);
    }
    return sum / (4.0 * n);
}

std::string theme_file(const Theme& t, const char* atlas) {
    return std::string("levels/") + t.name + "/gfx/" + atlas;
}

TEST(ThemeWallAtlas, OpenSidesContinueTheWallAndClosedSidesEndIt) {
    for (const Theme& th : themes) {
        SCOPED_TRACE(th.name);
        const Atlas atlas(theme_file(th, "walls.png"));
        ASSERT_TRUE(atlas.ok());
        const std::vector<Rgba> wall = atlas.edge(th.runs[0], R);
        // The same seen from the other side of the wall: a run turned half
        // round meets its neighbour without a step.
        EXPECT_LT(edge_diff(wall, wall, true), 0.01);
        std::vector<Piece> pieces = th.others;
        for (int run : th.runs) pieces.push_back({run, L | R});
        for (const Piece& p : pieces)
            for (int side : {R, U, L, D}) {
                const double d = edge_diff(atlas.edge(p.cell, side), wall);
                if (p.open & side)
                    EXPECT_LT(d, 0.01) << "cell " << p.cell << " open side " << side;
                else
                    EXPECT_GT(d, 0.05) << "cell " << p.cell << " closed side " << side;
            }
    }
}

// Four copies of a quarter patch turned round their common corner: each
// shares its edge with the next one turned a quarter further.
TEST(ThemeFloorAtlas, QuarterPatchesMeetTheirTurnedNeighbours) {
    for (const Theme& th : themes) {
        SCOPED_TRACE(th.name);
        const Atlas atlas(theme_file(th, "floors.png"));
        ASSERT_TRUE(atlas.ok());
        for (int q : th.quarters) {
            // The copy at angle 0 meets the copy turned by 90 degrees on its
            // right side: that copy's bottom side, turned to face left.
            EXPECT_LT(edge_diff(atlas.edge(q, R), atlas.edge(q, U), true), 0.02) << "cell " << q;
        }
    }
}

}  // namespace
