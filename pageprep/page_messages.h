/*
 * Keeps the tools' output texts as printf formats. Each "%s" is filled by the caller with a path
 * or with the strerror text of the failure, and a text with no trailing line feed leaves the line
 * open.
 */
#pragma once

// The page preparation tools' texts (txt2ps, coverfill, psescape), byte
// for byte.

namespace pagemsg {

// txt2ps
inline constexpr char kTxt2psUsage[] =
    "\nUSAGE: txt2ps [opts] ascii_pathname\n"
    "\nwhere opts can be:\n"
    "\t-ol   l=Landscape orientation (default Portrait)\n"
    "\t-tn   n=tabstops (default 8)\n"
    "\t-lnn  nn=page_len (default 55)\n"
    "\t-pnn  nn=pitch (default 12)\n"
    "\t-inn  nn=lines per inch (default 6)\n"
    "\t-snn  nn=font_size  >=4 and <= 24 (default 12)\n"
    "\t-fnn  f=font - not yet implemented (default Courier)\n"
    "\t-w[nn]Wrap lines longer than nn (default 80/Truncate)\n"
    "\tAll values are computed from the FontSize value (-s) which\n"
    "\tdefaults to 12.  If orientation (-ol) is specified then the\n"
    "\tpage height and width are adjusted appropriately.  Output is\n"
    "\talways to the 'stdout'.\n"
    "\tCopyright (c) Dravimont Systems Inc.  All rights reserved.\n";
// Takes one %s and ends without a line feed.
inline constexpr char kTxt2psCantOpen[] = "txt2ps: Can't open %s for input.";
inline constexpr char kTxt2psCantWrap[] = "\ntxt2ps: Can't wrap %s (%s)\n";
inline constexpr char kTxt2psCantRead[] = "\ntxt2ps: Can't read %s (%s)\n";
// Takes the strerror text of the failed write.
inline constexpr char kTxt2psCantWrite[] = "\ntxt2ps: Can't write the document (%s)\n";

// coverfill, all on the standard output
inline constexpr char kCoverfillUsage[] = "\nUSAGE: coverfill faxfile [template | -count]\n";
// Its one %s is the template path, or kCoverfillDefaultTemplate when PFHOME is unset; it ends
// without a line feed.
inline constexpr char kCoverfillCantOpen[] = "\ncoverfill: Can't open '%s' for input!";
// The default template named in kCoverfillCantOpen when PFHOME is unset.
inline constexpr char kCoverfillDefaultTemplate[] = "$PFHOME/covers/Cover.ps";
// Takes the strerror text of the page sink's error.
inline constexpr char kCoverfillCantWrite[] = "\ncoverfill: Can't write the cover page (%s)\n";
// Takes the template path, then the strerror text of the read error.
inline constexpr char kCoverfillCantRead[] = "\ncoverfill: Can't read '%s' (%s)\n";

// psescape
inline constexpr char kPsescapeCantRead[] = "\npsescape: Can't read the input (%s)\n";
// Takes the strerror text of the output sink's error.
inline constexpr char kPsescapeCantWrite[] = "\npsescape: Can't write the output (%s)\n";

}  // namespace pagemsg
