// The sysop's terminal: draws the local screen on it with ncursesw, reads its keys in the form
// the door expects (os/key_decoder), and hands it to an interactive shell and back (os/shell).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/text_screen.h"

class LocalTerminal {
 public:
  // The terminal on these descriptors (the same one twice is fine); they stay open and owned by
  // the caller.
  LocalTerminal(int inFd, int outFd);
  ~LocalTerminal();
  LocalTerminal(const LocalTerminal&) = delete;
  LocalTerminal& operator=(const LocalTerminal&) = delete;

  // Enters curses mode; false (with a message on the terminal) when it cannot be driven.
  bool Start();
  // Draws the cells, cursor and cursor visibility that changed since the last call. On a terminal
  // shorter than the screen the status rows stay whole at the bottom, the top rows of the screen
  // are cut, and the terminal's top row holds a note (ShortNote, or the last DrawNote).
  void Render(const TextScreen& screen);
  // Writes a line of CP437 text (grey on black, cut at 80 columns) on the row below the screen,
  // or on a short terminal on its top row; false when the terminal has no such row.
  bool DrawNote(std::string_view text);
  // "This terminal has 24 rows, …" on a terminal shorter than the screen, else "".
  std::string ShortNote() const;
  // The next key, "" when none is waiting.
  std::string ReadKey();
  // True when a key was already taken from the terminal and not yet handed out.
  bool KeyPending() const { return pending_.has_value(); }
  void Beep();
  // Runs $SHELL (else /bin/sh) interactively on the terminal, waits for it and repaints.
  void RunShell(const TextScreen& screen);
  // Leaves curses mode and restores the terminal; safe to call more than once.
  void Stop();
  // Stops, leaving the last screen's text visible: a terminal with an alternate screen gets the
  // rows of the text area down to the last one in use as plain lines, as a DOS screen would
  // have kept them after the program ended.
  void StopShowing(const TextScreen& screen);

  int InputFd() const { return inFd_; }

 private:
  void DrawCell(int row, int col, const Cell& cell);
  // The screen's top rows a short terminal cannot show (0 when it shows all 25).
  int CutRows() const;
  void DrawTopNote();
  int ColorPair(int fg, int bg) const;
  // The next key event from curses: (code, functionKey), nullopt when none.
  std::optional<std::pair<int, bool>> NextEvent();
  // Reads past the rest of an escape sequence curses did not decode, after ESC and "[" (csi) or
  // "O"; false when it was no sequence (ESC O then nothing: Alt+O).
  bool SkipUndecodedSequence(bool csi);

  int inFd_;
  int outFd_;
  struct Curses;  // the curses screen and its streams
  Curses* curses_ = nullptr;
  bool sixteenColors_ = false;
  bool colors_ = false;
  TextScreen last_{};
  bool lastValid_ = false;
  int lastCut_ = 0;
  bool lastCursorShown_ = false;
  std::string note_;  // the note a short terminal's top row holds, "" for ShortNote
  std::optional<std::pair<int, bool>> pending_;
};
