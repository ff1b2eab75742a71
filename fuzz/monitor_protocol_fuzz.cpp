// The monitor's messages as untrusted input, both ways. Whatever either parser accepts is written
// back to the very same bytes. Then a door's monitor socket serves a monitor that sends the input
// cut into packets (each a length byte and that many bytes), with the screen changing between
// them: the door hands out only local keys (never F5), and everything it sends back is a report.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/monitor_protocol.h"
#include "fuzz_support.h"
#include "os/monitor_socket.h"

namespace {

void CheckParsers(std::string_view bytes) {
  if (std::optional<MonitorRequest> request = ParseMonitorRequest(bytes)) {
    const auto* hello = std::get_if<MonitorHello>(&*request);
    if (hello == nullptr || hello->version == kMonitorProtocolVersion)
      FuzzCheck(EncodeMonitorRequest(*request) == bytes, "a request reads back to other bytes");
  }
  if (std::optional<DoorReport> report = ParseDoorReport(bytes)) {
    const auto* welcome = std::get_if<DoorWelcome>(&*report);
    if (welcome == nullptr || welcome->version == kMonitorProtocolVersion)
      FuzzCheck(EncodeDoorReport(*report) == bytes, "a report reads back to other bytes");
  }
}

void CheckReports(MonitorLink& link) {
  DoorReport report;
  MonitorLink::Got got;
  while ((got = link.Receive(report)) == MonitorLink::Got::kReport) {
    FuzzCheck(ParseDoorReport(EncodeDoorReport(report)).has_value(),
              "the door sent a report that does not read back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckParsers(std::string_view(reinterpret_cast<const char*>(data), size));

  // One run directory in the scratch door directory for every input; each input gets a fresh
  // socket in it.
  static const std::string run = [] {
    FuzzBegin();
    return FuzzDoor().files.DoorDirectory() + "/.kelvar";
  }();
  MonitorServer server([](const std::string&) {});
  FuzzCheck(server.Open(run, 1), "the monitor socket cannot be offered");
  RunDirectory dir;
  std::string problem;
  MonitorLink link;
  FuzzCheck(
      dir.OpenExisting(run, problem) && link.Connect(dir, MonitorSocketName(1, getpid()), problem),
      "the monitor cannot connect");

  FuzzedDataProvider input(data, size);
  TextScreen screen;
  while (input.remaining_bytes() > 0) {
    std::string packet = input.ConsumeBytesAsString(input.ConsumeIntegral<uint8_t>());
    send(link.Fd(), packet.data(), packet.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    screen.PutChar(static_cast<uint8_t>(packet.empty() ? ' ' : packet[0]));
    server.Publish(screen);
    server.Service();
    for (std::string key = server.NextKey(); !key.empty(); key = server.NextKey()) {
      FuzzCheck(IsLocalKey(key), "the door took a key no keyboard gives");
      FuzzCheck(key != std::string("\0\x3f", 2), "the door took F5 from a monitor");
    }
    CheckReports(link);
  }
  server.Close();
  return 0;
}
