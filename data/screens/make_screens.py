#!/usr/bin/env python3
"""Draws the door's ANSI screen files (QT01.DAT, 0009.DAT, 0002.DAT, HELP.DAT, 0006.DAT,
0005.DAT) in the PC character set. Run it from anywhere; it writes the files into data/.

The game prints its own texts over these screens, so each screen leaves those cells free:
  QT01.DAT  rows 16-17 from column 3 (BBS and sysop name, or "*DEMO*" at column 8), on green
  0009.DAT  row 4 columns 12-35 and 59-69, row 7 columns 13-29, row 11 columns 13-20; the
            menu choice is typed at row 22 column 43; row 23 is left empty
  0002.DAT  row 4 (the question, up to 80 columns), rows 8-11 columns 6-34 (the answers),
            row 19 columns 5-26 and 42-59 (score and status), row 21 (the answer prompt),
            rows 22-23 (the notices that end a visit)
Everything is drawn in rows 1-23 and columns 1-79, placed with cursor positioning, so no
screen depends on the terminal wrapping at column 80. Each file ends with a colour reset and a
Ctrl-Z end mark.
"""

import os

ROWS, COLS = 23, 79
ESC = "\x1b"
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY = range(8)
DARKGREY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE = range(8, 16)

OUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


class Canvas:
    """Rows 1-23, columns 1-79 of cells (character, foreground, background, blink)."""

    def __init__(self):
        self.cells = {}

    def put(self, row, col, text, fg=GREY, bg=BLACK, blink=False):
        for i, ch in enumerate(text):
            c = col + i
            assert 1 <= row <= ROWS and 1 <= c <= COLS, (row, c, text)
            self.cells[(row, c)] = (ch, fg, bg, blink)

    def fill(self, row, col, width, height, fg=GREY, bg=BLACK, ch=" "):
        for r in range(row, row + height):
            self.put(r, col, ch * width, fg, bg)

    def box(self, row, col, width, height, fg, bg, double=False, title="", title_fg=None):
        h, v, tl, tr, bl, br = ("═", "║", "╔", "╗", "╚", "╝") if double else (
            "─", "│", "┌", "┐", "└", "┘")
        self.put(row, col, tl + h * (width - 2) + tr, fg, bg)
        for r in range(row + 1, row + height - 1):
            self.put(r, col, v, fg, bg)
            self.put(r, col + width - 1, v, fg, bg)
        self.put(row + height - 1, col, bl + h * (width - 2) + br, fg, bg)
        if title:
            self.put(row, col + 2, " " + title + " ", title_fg or fg, bg)

    def centre(self, row, text, fg=GREY, bg=BLACK, left=1, right=COLS):
        self.put(row, left + (right - left + 1 - len(text)) // 2, text, fg, bg)

    def empty(self, row, col, width):
        """Asserts that a span the game prints over is blank."""
        for c in range(col, col + width):
            cell = self.cells.get((row, c))
            assert cell is None or cell[0] == " ", (row, c, cell)

    def ansi(self):
        """The drawn rows, each placed with a cursor position, colours set on every change."""
        out = [ESC + "[0m"]
        current = None
        for row in range(1, ROWS + 1):
            cols = [c for (r, c) in self.cells if r == row]
            if not cols:
                continue
            first, last = min(cols), max(cols)
            out.append("%s[%d;%dH" % (ESC, row, first))
            for col in range(first, last + 1):
                ch, fg, bg, blink = self.cells.get((row, col), (" ", GREY, BLACK, False))
                attr = (fg, bg, blink)
                if attr != current:
                    out.append(sgr(fg, bg, blink))
                    current = attr
                out.append(ch)
        out.append(ESC + "[0m")
        return "".join(out)


# PC colour numbers (blue 1, red 4) in the order of the ANSI colour codes (red 1, blue 4).
ANSI_ORDER = (0, 4, 2, 6, 1, 5, 3, 7)


def sgr(fg, bg, blink=False):
    codes = ["0"]
    if fg >= 8:
        codes.append("1")
    if blink:
        codes.append("5")
    codes += ["3%d" % ANSI_ORDER[fg & 7], "4%d" % ANSI_ORDER[bg]]
    return ESC + "[" + ";".join(codes) + "m"


# A 5 x 5 block font; each "#" is one cell, or two side by side when drawn wide.
FONT = {
    "A": [" ### ", "#   #", "#####", "#   #", "#   #"],
    "E": ["#####", "#    ", "#### ", "#    ", "#####"],
    "H": ["#   #", "#   #", "#####", "#   #", "#   #"],
    "I": ["###", " # ", " # ", " # ", "###"],
    "K": ["#   #", "#  # ", "###  ", "#  # ", "#   #"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#####"],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", " ### "],
    "R": ["#### ", "#   #", "#### ", "#  # ", "#   #"],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  "],
    "U": ["#   #", "#   #", "#   #", "#   #", " ### "],
    "V": ["#   #", "#   #", "#   #", " # # ", "  #  "],
    "Y": ["#   #", " # # ", "  #  ", "  #  ", "  #  "],
    " ": ["  ", "  ", "  ", "  ", "  "],
}


def word_width(word, wide=False, gap=1):
    scale = 2 if wide else 1
    return sum(len(FONT[ch][0]) * scale + gap * scale for ch in word) - gap * scale


def big_word(canvas, row, col, word, fg, shadow=None, bg=BLACK, wide=False, gap=1):
    """Block letters, with a one-cell shadow below and to the right when a shadow colour is given."""
    scale = 2 if wide else 1
    cells = []
    x = col
    for ch in word:
        glyph = FONT[ch]
        for r, line in enumerate(glyph):
            for c, bit in enumerate(line):
                if bit == "#":
                    for s in range(scale):
                        cells.append((row + r, x + c * scale + s))
        x += len(glyph[0]) * scale + gap * scale
    if shadow is not None:
        for r, c in cells:
            canvas.put(r + 1, c + 1, "█", shadow, bg)
    for r, c in cells:
        canvas.put(r, c, "█", fg, bg)


def title_screen():
    c = Canvas()
    c.box(1, 1, 79, 22, LBLUE, BLACK, double=True)
    big_word(c, 2, (81 - word_width("KELVAR", True)) // 2, "KELVAR", YELLOW, RED, wide=True)
    big_word(c, 9, (81 - word_width("TRIVIA", True)) // 2, "TRIVIA", LCYAN, BLUE, wide=True)
    # The game prints the BBS and sysop names on rows 16-17 in its own colours; a frame on black
    # holds them.
    c.box(15, 2, 51, 4, LGREEN, BLACK, title="Brought to you by", title_fg=WHITE)
    c.put(15, 57, "░▒▓ A trivia door ▓▒░", LMAGENTA)
    c.centre(16, "Version 1.0", WHITE, left=53, right=78)
    c.centre(17, "Four answers, one right", GREY, left=53, right=78)
    c.put(19, 3, "─" * 75, BLUE)
    c.centre(20, "Answer A, B, C or D  ·  10 points for every right answer", LCYAN)
    c.centre(21, "The best ten scores go on the Top Ten bulletin", GREY)
    # The name lines: the game prints them on the green band.
    c.empty(16, 3, 49)
    c.empty(17, 3, 49)
    c.empty(23, 1, 79)
    return c


def menu_screen():
    c = Canvas()
    # Left: the choices. The game prints the welcome and two of the choices in its own colours;
    # the frame and the screen's own texts are on black.
    c.box(2, 8, 34, 12, WHITE, BLACK, double=True)
    c.put(5, 9, "─" * 32, WHITE)
    c.put(5, 8, "╟", WHITE)
    c.put(5, 41, "╢", WHITE)
    c.put(9, 13, "E = EXIT", LGREEN, MAGENTA)
    c.put(7, 31, "(play)", GREY)
    c.put(9, 31, "(leave)", GREY)
    c.put(11, 31, "(how to)", GREY)
    for row, col, width in ((4, 12, 24), (7, 13, 17), (11, 13, 8)):
        c.empty(row, col, width)
    # Right: the version plate; the game prints the version at row 4 column 59.
    c.box(2, 50, 29, 5, WHITE, BLACK)
    c.centre(3, "KELVAR TRIVIA", YELLOW, left=51, right=77)
    c.centre(5, "the trivia door", LCYAN, left=51, right=77)
    c.empty(4, 51, 27)
    # A band of question marks.
    for i, col in enumerate(range(4, 77, 6)):
        c.put(16, col, "?", (YELLOW, LMAGENTA, LCYAN, LGREEN)[i % 4])
    c.put(17, 3, "▄" * 75, BLUE)
    # The prompt: the choice is typed at row 22, column 43, on the frame's lower edge, so that
    # row 23 stays free for the door's notices.
    c.box(20, 8, 55, 3, LMAGENTA, BLACK)
    c.centre(21, "Type your choice and press Enter", GREY, left=9, right=61)
    c.put(22, 13, " Your choice (1, E or H) ══» ", YELLOW)
    c.put(22, 41, " " * 21, LMAGENTA)
    c.empty(22, 41, 21)
    c.empty(23, 1, 79)
    return c


def question_screen():
    c = Canvas()
    c.fill(1, 1, 79, 1, bg=BLUE)
    c.put(1, 3, "KELVAR TRIVIA", YELLOW, BLUE)
    c.put(1, 55, "Pick the right answer!", WHITE, BLUE)
    # The question is printed on row 4, up to 80 columns: only rules above and below it.
    c.put(3, 1, "─" * 79, MAGENTA)
    c.put(3, 3, " Question ", LMAGENTA)
    c.put(5, 1, "─" * 79, MAGENTA)
    # Answers at rows 8-11, columns 6-34.
    c.box(7, 3, 34, 6, LGREEN, BLACK, title="Answers", title_fg=LGREEN)
    for row in range(8, 12):
        c.empty(row, 4, 32)
    c.box(7, 40, 39, 6, CYAN, BLACK, title="Keys", title_fg=LCYAN)
    c.put(8, 42, "A-D", YELLOW)
    c.put(8, 47, "answer", GREY)
    c.put(8, 61, "R", YELLOW)
    c.put(8, 64, "redraw", GREY)
    c.put(9, 42, "V", YELLOW)
    c.put(9, 47, "top ten", GREY)
    c.put(9, 61, "H", YELLOW)
    c.put(9, 64, "help", GREY)
    c.put(10, 42, "Q", YELLOW)
    c.put(10, 47, "main menu", GREY)
    c.put(10, 61, "E", YELLOW)
    c.put(10, 64, "exit", GREY)
    c.put(11, 42, "then press Enter", CYAN)
    c.put(14, 3, "░▒▓" + "▀" * 69 + "▓▒░", BLUE)
    c.centre(15, "Ten points for every right answer", CYAN)
    # Score and status on row 19.
    c.box(18, 2, 77, 3, LBLUE, BLACK, double=True)
    c.put(18, 37, "╦", LBLUE)
    c.put(19, 37, "║", LBLUE)
    c.put(20, 37, "╩", LBLUE)
    c.empty(19, 3, 34)
    c.empty(19, 38, 40)
    c.empty(21, 1, 79)
    # Rows 22 and 23: the notices that end a visit at the answer prompt.
    c.empty(22, 1, 79)
    c.empty(23, 1, 79)
    c.empty(4, 1, 79)
    return c


def closing_top():
    """0006.DAT: the top half of the closing screen; 0005.DAT draws the bottom half below it."""
    c = Canvas()
    c.put(2, 5, "╔" + "═" * 69 + "╗", LBLUE)
    for row in range(3, 12):
        c.put(row, 5, "║", LBLUE)
        c.put(row, 75, "║", LBLUE)
    width = word_width("THANK YOU", gap=2)
    big_word(c, 4, (81 - width) // 2, "THANK YOU", YELLOW, gap=2)
    c.put(9, (81 - width) // 2, "▀" * width, RED)
    c.centre(11, "for playing", WHITE)
    return c


def closing_bottom():
    c = Canvas()
    for row in range(12, 21):
        c.put(row, 5, "║", LBLUE)
        c.put(row, 75, "║", LBLUE)
    c.put(21, 5, "╚" + "═" * 69 + "╝", LBLUE)
    c.centre(13, "K E L V A R    T R I V I A", LCYAN)
    c.centre(14, "░▒▓" + "▀" * 34 + "▓▒░", BLUE)
    c.centre(16, "Your score has been weighed against the Top Ten.", LGREEN)
    c.centre(17, "The Top Ten list goes out as a bulletin on the board.", GREY)
    c.centre(19, "Come back soon: your next question is waiting.", YELLOW)
    return c


# Shown whole from the main menu on a cleared screen, so it holds 21 lines: the cursor ends on
# row 22 and the Enter prompt on row 23 scrolls nothing. The question screen pages the same text.
HELP_LINES = [
    (YELLOW, "══════════════════════════ KELVAR TRIVIA  HELP ══════════════════════════"),
    (WHITE, " A multiple-choice quiz: every question has four answers, A to D, one right."),
    (GREY, ""),
    (LCYAN, " HOW A GAME GOES"),
    (GREY, " Pick 1 at the main menu. Type the letter of your answer and press Enter:"),
    (GREY, " a right answer scores 10 points and CORRECT flashes; a wrong one shows WRONG."),
    (GREY, " The questions come in turn. Your score and place are kept, so the next visit"),
    (GREY, " carries on where you stopped; after the last question comes the first."),
    (GREY, ""),
    (LCYAN, " KEYS ON THE QUESTION SCREEN (each followed by Enter)"),
    (YELLOW, "   A B C D  answer           R  the screen again       V  the Top Ten"),
    (YELLOW, "   H        this help        Q  back to the main menu  E  leave the door"),
    (GREY, "   Q and E keep your score."),
    (LCYAN, " KEYS AT THE MAIN MENU"),
    (YELLOW, "   1        play             H  this help              E  leave the door"),
    (GREY, ""),
    (LCYAN, " THE TOP TEN AND THE MONTH"),
    (GREY, " Leave with E and your score is weighed against the ten best; the list goes"),
    (GREY, " out as a bulletin. Each new month everyone starts again at question 1. Five"),
    (GREY, " idle minutes, or the end of your time on the board, send you back to it."),
    (LGREEN, " Good luck!"),
]
HELP_ROWS = 21


def help_text():
    """Plain lines with colour only (no cursor movement), so that it can be shown page by page."""
    assert len(HELP_LINES) <= HELP_ROWS, len(HELP_LINES)
    lines = []
    for fg, text in HELP_LINES:
        assert len(text) <= 79, text
        lines.append(sgr(fg, BLACK) + text if text else "")
    lines[-1] += ESC + "[0m"
    return "\r\n".join(lines) + "\r\n"


def write(name, text):
    data = text.encode("cp437") + b"\x1a"
    with open(os.path.join(OUT_DIR, name), "wb") as f:
        f.write(data)


def main():
    write("QT01.DAT", title_screen().ansi())
    write("0009.DAT", menu_screen().ansi())
    write("0002.DAT", question_screen().ansi())
    write("0006.DAT", closing_top().ansi())
    write("0005.DAT", closing_bottom().ansi())
    write("HELP.DAT", help_text())


if __name__ == "__main__":
    main()
