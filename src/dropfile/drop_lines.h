// The numbered lines of a text drop file, read and written back. A reader takes the lines by
// number and keeps the trimmed text of each in the record's lineText; the writer builds the file
// again line by line, putting back the lines the door does not interpret and writing a number the
// door did not change in the words the BBS wrote it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/text_helpers.h"
#include "dropfile/door_context.h"
#include "dropfile/drop_file.h"

// The lines of a drop file, numbered from 1; lines past the end read as empty.
class DropLines {
 public:
  // Up to maxLines lines of the file's bytes (which end at CR LF, a lone LF or a Ctrl-Z).
  DropLines(std::string_view bytes, size_t maxLines);

  size_t Count() const { return lines_.size(); }
  std::string_view Raw(size_t n) const;
  std::string Text(size_t n) const { return Trim(Raw(n)); }
  int16_t Int16(size_t n) const { return ToInt16(Raw(n)); }
  int32_t Int32(size_t n) const { return ToInt32(Raw(n)); }
  // True exactly when the trimmed line is "Y".
  bool YesFlag(size_t n) const { return Text(n) == "Y"; }
  // True when the trimmed line is "TRUE" in any case.
  bool TrueFlag(size_t n) const { return Upper(Text(n)) == "TRUE"; }

  // A file that ends before the line with the caller's minutes left is cut short or garbled: it
  // is refused before anything is taken from it, so that it is never written back as if it were
  // whole. The problem names the file (its path) and its line counts.
  std::optional<DropFileProblem> CutShort(const std::string& path, size_t minutesLine) const;

  // Keeps the trimmed text of lines 1 to maxLines in ctx.lineText, for the writer, and the number
  // of lines the file had in ctx.dropFileLines.
  void KeepIn(DoorContext& ctx) const;

 private:
  std::vector<std::string> lines_;
  size_t maxLines_;
};

// A drop file written back line by line from the record, each line ending in CR LF.
class DropLinesWriter {
 public:
  // At most maxLines lines are written; the ones after that are left out.
  explicit DropLinesWriter(const DoorContext& ctx, size_t maxLines = SIZE_MAX)
      : ctx_(ctx), linesLeft_(maxLines) {}

  void Line(std::string_view text);
  // A number the door did not change goes back in the words the BBS wrote it on line n (a value
  // held at the limit of its field, a leading zero or sign); a changed one as its decimal.
  template <typename Field>
  void Number(size_t n, Field value) {
    Line(NumberText(n, value));
  }
  // The same, but a changed number gets a blank in the sign position when it is not negative.
  template <typename Field>
  void SignedNumber(size_t n, Field value) {
    if (Unchanged(n, value)) return Line(ctx_.lineText[n]);
    Line(value < 0 ? Decimal(value) : " " + Decimal(value));
  }
  void YesNo(bool flag) { Line(flag ? "Y" : "N"); }
  // Line n as the reader kept it.
  void Pass(size_t n) { Line(ctx_.lineText[n]); }

  const std::string& Bytes() const { return bytes_; }

 private:
  template <typename Field>
  bool Unchanged(size_t n, Field value) const {
    static_assert(std::is_same_v<Field, int16_t> || std::is_same_v<Field, int32_t>);
    const std::string& read = ctx_.lineText[n];
    if constexpr (std::is_same_v<Field, int16_t>)
      return ToInt16(read) == value;
    else
      return ToInt32(read) == value;
  }
  template <typename Field>
  std::string NumberText(size_t n, Field value) const {
    return Unchanged(n, value) ? ctx_.lineText[n] : Decimal(value);
  }

  const DoorContext& ctx_;
  size_t linesLeft_;
  std::string bytes_;
};
