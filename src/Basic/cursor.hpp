#pragma once
// A loop cursor over a body container that survives erasing the element it
// stands on.
//
// The passes over `figures` and `particles` walk their container with a
// cursor and increment it after each element:
//
//     for (global::it = figures.begin(); global::it != figures.end(); ++global::it)
//         if (done(*global::it)) erase_figure(&global::it);
//
// Erasing through the cursor leaves it standing *between* elements, just
// before the element that followed the erased one, so the loop's next
// increment reaches that element. Nothing is ever stepped back, so erasing
// the first or the last element, or emptying the container, is well defined.
// While the cursor stands between elements it designates none: it compares
// unequal to every position and must be incremented (or reassigned) before it
// is dereferenced again.

#include <iterator>

template <class Iter>
class body_cursor {
public:
    body_cursor() = default;
    body_cursor(Iter i) : pos_(i) {}  // NOLINT: a cursor is set from an iterator

    body_cursor& operator=(Iter i) {
        pos_ = i;
        between_ = false;
        return *this;
    }

    body_cursor& operator++() {
        if (between_)
            between_ = false;
        else
            ++pos_;
        return *this;
    }
    body_cursor operator++(int) {
        body_cursor old = *this;
        ++*this;
        return old;
    }

    decltype(auto) operator*() const { return *pos_; }

    friend bool operator==(const body_cursor& c, const Iter& i) { return !c.between_ && c.pos_ == i; }
    friend bool operator==(const body_cursor& a, const body_cursor& b) {
        return a.between_ == b.between_ && a.pos_ == b.pos_;
    }

    // The underlying position: the element under the cursor, or the element
    // that the next increment reaches while the cursor stands between elements.
    Iter base() const { return pos_; }
    bool between() const { return between_; }

    // Used by the erase functions: `next` is the element that followed the
    // erased one; the next increment lands on it.
    void stand_before(Iter next) {
        pos_ = next;
        between_ = true;
    }

private:
    Iter pos_{};
    bool between_ = false;
};

// Removes the element under the cursor from `c` and hands back the pointer it
// held (for the caller to delete). Returns nullptr and changes nothing when
// the cursor designates no element (at the end, or between elements).
template <class Container, class Iter>
typename Container::value_type erase_under_cursor(Container& c, body_cursor<Iter>* cur) {
    if (cur == nullptr || cur->between() || cur->base() == c.end()) return nullptr;
    auto body = *cur->base();
    cur->stand_before(c.erase(cur->base()));
    return body;
}
