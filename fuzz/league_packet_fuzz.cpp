// Any bytes as a league packet arriving in the inbound. Whatever the reader takes is written back
// to the very same bytes (the checksum included), and a packet it refuses says why.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "league/league_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string why;
  std::optional<LeaguePacket> packet = ParseLeaguePacket(bytes, why);
  if (!packet) {
    FuzzCheck(!why.empty(), "a refused packet gives no reason");
    return 0;
  }
  FuzzCheck(packet->version == kLeaguePacketVersion, "a packet of another version was taken");
  FuzzCheck(FormatLeaguePacket(*packet) == bytes, "a packet reads back to other bytes");
  return 0;
}
