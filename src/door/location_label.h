// Location labels: a failure is logged in TESSEL.ERR "in Line" with the label of the last
// labelled step the program passed. The door numbers its own steps here; the game keeps its own
// list (game/game_steps.h) whose numbers repeat some of these, so a label kept by the session also
// says whose list it comes from, and the report of a fatal error asks that owner what it means.
#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>

// The door's own steps.
enum class DoorLabel : int16_t {
  kNone = 0,
  kConfiguration = 10,  // the configuration file and the door's options
  kReadCallinfoBbs = 20,
  kReadDoorSys = 30,  // also the DOOR.SYS beside USERINFO.DAT
  kReadDorinfoDef = 40,
  kReadGtuserBbs = 45,
  kReadPcboardSys = 50,   // with PCBOARD.DAT and the PCBoard users file
  kWritePcboardSys = 55,  // and the users file
  kReadUsersSys = 60,     // with PCBOARD.SYS, PCBOARD.DAT and the users file
  kWriteUsersSys = 65,    // and PCBOARD.SYS and the users file
  kScreenFile = 70,
  kReadTribbsSys = 73,
  kReadUserinfoDat = 75,
  kReadDoor32Sys = 78,
  kCallerLine = 90,  // opening the caller line
  kReadSfdoorsDat = 120,
  kWriteDoorSys = 130,
  kWriteCallinfoBbs = 135,
  kWriteDorinfoDef = 140,
  kWriteSfdoorsDat = 145,
  kWriteUserinfoDat = 150,
  kWriteTribbsSys = 155,
};

enum class LabelOwner : uint8_t { kDoor, kGame };

constexpr LabelOwner OwnerOf(DoorLabel) {
  return LabelOwner::kDoor;
}

// A list of labels: an enum of 16-bit numbers whose owner OwnerOf names.
template <typename List>
concept LabelList = std::is_enum_v<List> && std::same_as<std::underlying_type_t<List>, int16_t> &&
    requires(List label) {
  { OwnerOf(label) } -> std::same_as<LabelOwner>;
};

// The label of the last labelled step passed: its number, as the log shows it, and its owner.
struct LocationLabel {
  LabelOwner owner = LabelOwner::kDoor;
  int16_t number = 0;

  constexpr LocationLabel() = default;
  // Not explicit: a step is labelled as `door.errorTrap.label = DoorLabel::kScreenFile;`.
  template <LabelList List>
  constexpr LocationLabel(List label)
      : owner(OwnerOf(label)), number(static_cast<int16_t>(label)) {}
};
