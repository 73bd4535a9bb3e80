/*
 * Writes the PostScript document in three calls. printProlog emits the fixed prolog with the font
 * size spliced in, then the first page's setup. printBody fixes the geometry, writes each input
 * piece as a move and a string shown to a fixed width, and calls newPage when the page is full or
 * a form feed appears. printTrailer closes the last page. Txt2psContext carries the settings and
 * the page counter that newPage advances.
 */
#include "txt2ps_document.h"

#include <cassert>

#include <string>

#include "page_messages.h"
#include "txt2ps_text.h"

namespace {

// Ends inside DEFINEFONTS, just after FINDFONT, so that printProlog can put the font size there
// before kPrologSetup scales the font by it.
constexpr const char kPrologHead[] =
    "%!PS-Adobe-3.0\n"
    "%%Creator: Pelmar Fax\n"
    "%%Title: Pelmar Fax Document\n"
    "%%CreationDate: Thu Nov  4 17:05:27 1993\n"
    "%%For: fax\n"
    "%%Pages: 1\n"
    "%%DocumentNeededResources: font Courier\n"
    "%%Copyright: (c) Dravimont Systems Inc.\n"
    "%%EndComments\n"
    "%%BeginProlog\n"
    "/L { lineto } bind def\n"
    "/R { rlineto } bind def\n"
    "/M { moveto } bind def\n"
    "/GS { gsave } bind def\n"
    "/GR { grestore } bind def\n"
    "/GRAY { setgray } bind def\n"
    "/AXscale { 72 300 div } bind def\n"
    "/DOSETUP {\n"
    "    AXscale dup scale\n"
    "    1 setlinecap\n"
    "    1 setlinewidth\n"
    "    0 setlinejoin\n"
    "    [] 0 setdash\n"
    "} bind def\n"
    "/DOLANDSCAPE {\n"
    "    90 rotate\n"
    "    0 -2550 translate\n"
    "} bind def\n"
    "/AXredict 14 dict def\n"
    "/X {\n"
    "    AXredict begin\n"
    "    exch /str exch def\n"
    "    str stringwidth pop sub\n"
    "    str length div 0 str ashow\n"
    "    end\n"
    "} bind def\n"
    "/FINDFONT {\n"
    "    1 dict begin\n"
    "    /fkey exch def\n"
    "    FontDirectory fkey known\n"
    "    { fkey findfont }\n"
    "    { /Courier findfont }\n"
    "    ifelse\n"
    "    end\n"
    "} bind def\n"
    "/POINTSCALEFONT { AXscale div scalefont } bind def\n"
    "/DOTSCALEFONT { scalefont } bind def\n"
    "/SETFONT { setfont } bind def\n"
    "/DEFINEFONTS {\n"
    "    /AXFont68 /Courier FINDFONT ";

constexpr const char kPrologSetup[] =
    " POINTSCALEFONT def\n"
    "} def\n"
    "%%EndProlog\n"
    "%%BeginSetup\n"
    "%%IncludeResource: font Courier\n"
    "DEFINEFONTS\n"
    "%%EndSetup\n";

// Writes "x y L" followed by `after`, which is a blank between corners or a line feed after the
// last one.
void lineTo(OutSink& out, int x, int y, const char* after) {
  out.putInt(x);
  out.put(' ');
  out.putInt(y);
  out.put(" L");
  out.put(after);
}

// Page setup shared by the first and the later pages; `startY` is where
// the current point starts (2961 on the first page, 2968 after).
void pageSetup(const Txt2psSettings& s, int startY, OutSink& out) {
  out.put("%%BeginPageSetup\nsave /AXPageSave exch def\nDOSETUP\n");
  if (s.landscape) out.put("DOLANDSCAPE\n");
  out.put("%%EndPageSetup\n150 ");
  out.putInt(startY);
  out.put(" M\nGS\nnewpath\n");
  if (s.landscape) {
    // The whole landscape page; the portrait path below would clip every
    // column past the portrait width.
    out.put("0 0 M\n");
    // With the landscape sizes from setOrientation, the path starts at (0,0) and runs through
    // (3300,0), (3300,2550) and (0,2550).
    lineTo(out, s.pageWidth, 0, " ");
    lineTo(out, s.pageWidth, s.pageHeight, " ");
    lineTo(out, 0, s.pageHeight, "\n");
  } else {
    out.put("0 5100 M\n");
    lineTo(out, s.pageHeight, s.pageWidth, " ");
    lineTo(out, s.pageHeight, 0, " ");
    lineTo(out, 0, 0, "\n");
  }
  out.put("clip\n150 ");
  out.putInt(startY);
  out.put(" M\nAXFont68 SETFONT\n");
}

}  // namespace

void printProlog(const Txt2psContext& ctx, OutSink& out) {
  out.put(kPrologHead);
  out.putInt(ctx.settings.fontSize);
  out.put(kPrologSetup);
  out.put("%%Page: 1 1\n");
  pageSetup(ctx.settings, 2961, out);
  out.put("0 GRAY\n");
}

void newPage(Txt2psContext& ctx, OutSink& out) {
  // The counter is advanced before it is written, so the second page is announced as "%%Page: 2
  // 2", after the previous page has been closed and shown.
  ++ctx.pageCounter;
  out.put("%%PageTrailer\nAXPageSave restore\nshowpage\n%%Page: ");
  out.putInt(ctx.pageCounter);
  out.put(" ");
  out.putInt(ctx.pageCounter);
  out.put("\n");
  pageSetup(ctx.settings, 2968, out);
}

bool printBody(Txt2psContext& ctx, PieceReader& in, OutSink& out) {
  Txt2psSettings& s = ctx.settings;
  fixGeometry(s);
  int line = 1;
  std::string piece;
  while (in.next(kBodyPieceChars, piece)) {
    // A form feed anywhere in the piece forces a page break before the piece is printed.
    if (piece.find('\f') != std::string::npos) line = s.linesPerPage + 1;
    if (line > s.linesPerPage) {
      newPage(ctx, out);
      line = 0;
    }
    // A bare line feed takes a line but writes nothing.
    if (piece == "\n") {
      ++line;
      continue;
    }
    assert(!piece.empty());  // the reader gives no empty piece
    std::string_view text(piece);
    if (text.back() == '\n') text.remove_suffix(1);  // a piece holds at most one, at its end
    ExpandedLine e = expandLine(text, s.tabWidth);
    // A line that expands to no columns writes nothing but still takes its line below.
    if (e.columns > 0) {
      out.put("90 ");
      out.putInt(s.pageHeight - (s.spacing * line + 150));
      out.put(" M\n(");
      out.put(e.text);
      out.put(") ");
      // This is the width that X spreads the string over: for 10 columns at advance 30 it is 300.
      // The product is computed in long long so that it cannot overflow int.
      out.putInt(static_cast<long long>(e.columns) * s.advance);
      out.put(" X\n");
    }
    ++line;
  }
  return !in.failed();
}

// GR matches the GS written by the last page setup.
void printTrailer(OutSink& out) { out.put("GR\n%%PageTrailer\nAXPageSave restore\nshowpage\n%%Trailer\n%%EOF\n"); }

void txt2psUsage(OutSink& err) { err.put(pagemsg::kTxt2psUsage); }
