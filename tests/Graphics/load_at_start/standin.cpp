// A stand-in for the software GL driver, for the leak probes: a library
// that sets up a table once, under a pthread_once, keeps it for good and
// is unloaded before the program exits.
#include <pthread.h>

#include <cstdlib>
#include <cstring>

namespace {
pthread_once_t once = PTHREAD_ONCE_INIT;
void* table = nullptr;

void set_up_table() {
    table = std::realloc(nullptr, 128);
    if (table != nullptr) std::memset(table, 0xff, 128);
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int standin_set_up() {
    pthread_once(&once, set_up_table);
    return table != nullptr ? 0 : -1;
}
