// Host state and senders. The connection itself (hosting, joining, the wire
// messages) is not built yet: net_up stays false, so every sender returns
// at once, as a sender does while no match is connected.
#include "Netplay/netplay.hpp"

namespace CNetplay {

bool player_is_host = false;
bool net_up = false;

bool is_server() { return player_is_host; }

void serverSend(int /*which*/, int /*what*/) {}

void syncAllForAll() {}

void syncOneForAll(int /*who*/, int /*time*/) {}

void inputSend(int /*who*/) {}

void shotSend(int /*who*/, int /*what*/) {}

void hitscanSend(int /*who*/, int /*what*/, CVector /*destination*/, int /*target*/, int /*overheat*/) {}

}  // namespace CNetplay
