#include <string>

#include "Netplay/netplay.hpp"

namespace CNetplay {

// Seams: joining a hosted match and the processing of timed actions come
// with network joining.
void initClient(std::string) {}
void stopClient() {}
void clientActions() {}
void processIncomingActions() {}

}  // namespace CNetplay
