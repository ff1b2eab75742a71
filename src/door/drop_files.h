// The drop-file kinds the session reads and writes, one row a kind (the table is in
// drop_files.cpp). A row names the kind, the labels its reading and its writing are logged under,
// and the file work of each: for a kind that is one text file, the work shared by all of them over
// the kind's pure reader and writer of dropfile/; the PCBoard kinds and USERINFO.DAT, which are
// read with other files, have work of their own. A new kind is its pure reader and writer and one
// row.
#pragma once

#include <span>
#include <string_view>

#include "door/location_label.h"
#include "dropfile/configuration.h"
#include "dropfile/door_context.h"

class Door;
struct DropFileKindRow;

// The file work of reading a kind into door.ctx, or of writing it back from there.
using DropFileWork = void (*)(Door& door, const DropFileKindRow& row);

struct DropFileKindRow {
  DropFileKind kind;
  std::string_view name;  // the file as the sysop knows it: "DORINFOx.DEF"
  DoorLabel readLabel;
  DropFileWork read;
  DoorLabel writeLabel = DoorLabel::kNone;
  DropFileWork write = nullptr;  // nullptr: no BBS reads the file back, so it stays as it is
  // What the kind takes from the configuration file's own lines before its file is read.
  void (*fromConfiguration)(const Configuration& config, DoorContext& ctx) = nullptr;
};

// Every kind, in the order the door lists them to the sysop.
std::span<const DropFileKindRow> DropFileKinds();
// The row of a kind; nullptr for None or any other value that names no kind.
const DropFileKindRow* FindDropFileKind(DropFileKind kind);
