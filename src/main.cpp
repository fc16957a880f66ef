#include <cstdio>

#include "Basic/primitives.hpp"

int main() {
    CVector::compute_luts();
    std::puts("Zentrova: the game loop is not built yet.");
    return 1;
}
