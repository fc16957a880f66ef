// libFuzzer entry: any bytes, decoded as the host and as a client decode
// them; what is accepted is encoded again and must fit one message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Netplay/wire.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (bool from_host : {false, true}) {
        CNetplay::CNetMessage m;
        if (CNetplay::decode(data, size, from_host, m) != nullptr) continue;
        CNetplay::CNetWriter w;
        CNetplay::encode(m, w);
        if (w.overflowed() || static_cast<size_t>(w.size()) > size) std::abort();
    }
    return 0;
}
