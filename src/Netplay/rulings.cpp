// What the host makes of a client's trigger pull, and its books.
#include "Netplay/rulings.hpp"

namespace CNetplay {

namespace {

struct CRefusalText {
    const char* name;
    const char* text;
};

// Rows are matched to CRefusal by position alone, so they must keep the enum's order. A row too
// few would still compile and leave null pointers at the end.
constexpr CRefusalText refusal_texts[refusal_kinds] = {
    {"foreign_shot", "a shot of a weapon the ship does not carry"},
    {"foreign_ray", "a ray of a weapon the ship does not carry"},
    {"out_of_play", "a shot from a ship out of play"},
    {"far_from_ship", "a shot far from its ship"},
    {"headed_otherwise", "a shot headed otherwise than its ship"},
    {"faster_than_fires", "a trigger pulled faster than its weapon fires"},
    {"more_than_fires", "more pulls in a while than its weapon fires"},
    {"no_rounds", "a shot of a secondary without rounds"},
    {"charge_not_built", "a ray of a charge its weapon did not build"},
    {"locked", "a trigger pulled while its weapon is locked"},
    {"far_ahead", "an action far ahead of the clock"},
};

// Indexed by CDrop's value, so the order here must follow that enum.
constexpr const char* drop_names[drop_kinds] = {"cut", "late_controls", "unheard_end", "parted", "crowded", "host_moved"};

// A value outside the kinds, `kinds` itself included, becomes 0 and so reads and books as
// foreign_shot instead of indexing past the arrays.
int index(CRefusal why) {
    const int i = static_cast<int>(why);
    return i >= 0 && i < refusal_kinds ? i : 0;
}

}  // namespace

const char* refusal_text(CRefusal why) { return refusal_texts[index(why)].text; }
const char* refusal_name(CRefusal why) { return refusal_texts[index(why)].name; }

const char* drop_name(CDrop why) {
    const int i = static_cast<int>(why);
    return i >= 0 && i < drop_kinds ? drop_names[i] : "?";
}

// Raises at most one counter per ruling; a drop outside the known kinds raises none.
void CPullBook::book(const CRuling& r) {
    switch (r.kind) {
    case CRuling::acts: ++acted; break;
    case CRuling::refused: ++refused[index(r.refusal)]; break;
    case CRuling::dropped: {
        const int i = static_cast<int>(r.drop);
        if (i >= 0 && i < drop_kinds) ++dropped[i];
        break;
    }
    }
}

uint64_t CPullBook::refused_total() const {
    uint64_t n = 0;
    for (uint64_t k : refused) n += k;
    return n;
}

// Added to `acted` and refused_total(), this gives the pulls booked: 5 acted, 2 refused and 1
// dropped make 8.
uint64_t CPullBook::dropped_total() const {
    uint64_t n = 0;
    for (uint64_t k : dropped) n += k;
    return n;
}

}  // namespace CNetplay
