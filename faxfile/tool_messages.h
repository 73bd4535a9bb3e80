/*
 * Every message is a constexpr char array, grouped by tool with the shared ones first. A text with
 * conversions is a printf format: its %d, %ld, %llu and %s fix how many arguments a caller passes
 * and of what type, so changing a conversion means changing each call that uses the text.
 */
#pragma once

// The fax file tools' texts (pclprint, bitswap, faxappend), byte for byte.

namespace faxmsg {

// Shared by pclprint and faxappend: program name, file name, system error.
inline constexpr char kCantOpenFile[] = "%s: can't open file %s: %s\n";
// pclprint's reason there for a FIFO, a device or anything but a regular file.
inline constexpr char kNotRegularFile[] = "not a regular file";

// pclprint
inline constexpr char kPclprintUsage[] =
    "Usage: %s [-nc] [-pnn-nn] filename\n"
    "          -n  No scale to 8x11 page at 300dpi\n"
    "          -c  No Coversheet print\n"
    "          -p  Page range - default is ALL\n";
// Its %s gets the argument that parsePclPrintArgs stored in bad.
inline constexpr char kPclprintInvalidArgument[] = "\npclprint: invalid argument '%s'\n";
// Printed with fputs, so it takes no arguments and must hold no conversions.
inline constexpr char kPclprintEndBeforeStart[] = "\npclprint: End page MUST be greater than start page\n";
// The file name, then the strerror text of the failed read.
inline constexpr char kPclprintCantRead[] = "\npclprint: can't read %s: %s\n";
// The file name, then strerror of errno as read after writeFaxHdrAt returns false.
inline constexpr char kPclprintCantMark[] = "\npclprint: can't mark %s as printed: %s\n";
// Its %d is pclprint's running page count, which leaves out a skipped cover page.
inline constexpr char kPclprintReversedPage[] =
    "\npclprint: page %d is stored in reversed bit order and will not print correctly\n";
// Its %s is strerror of the first failed write, which OutBuffer keeps.
inline constexpr char kPclprintCantWrite[] = "\npclprint: can't write the output: %s\n";

// bitswap
inline constexpr char kBitswapUsage[] =
    "\n** bitswap: USAGE: [-hfnq] bitswap pathname\n"
    "**\t-h  Strip headers\n\t-f  Fine resolution\n\t-s  Standard resolution\n\t-n  Take no action "
    "(debug)\n\t-q  Quote (escape) the DLEs\n\t-F Force changes\n";
// Only the file name; no error text follows.
inline constexpr char kBitswapCantOpenInput[] = "\n** bitswap: ERROR: Can't open input file %s\n";
inline constexpr char kBitswapCantOpenOutput[] = "\n** bitswap: ERROR: Can't open output file %s\n";
inline constexpr char kBitswapCantRead[] = "\n** bitswap: ERROR: Can't read input file %s: %s\n";
inline constexpr char kBitswapCantWrite[] = "\n** bitswap: ERROR: Can't write output file %s: %s\n";
inline constexpr char kBitswapCantReplace[] = "\n** bitswap: ERROR: Can't replace %s: %s\n";
inline constexpr char kBitswapNoPages[] = "\nbitswap: No pages in file %s.\n";
// Its %ld needs a long argument, unlike the %llu of the next text.
inline constexpr char kBitswapEmptyPage[] = "\nbitswap: Page #%d has value of %ld bytes\n";
inline constexpr char kBitswapPageTooLong[] = "\nbitswap: Page #%d has value of %llu bytes\n";
inline constexpr char kBitswapNotVostrel[] = "\nbitswap: '%s' Not a Vostrel file!";
// An int, a long and an int, in that order.
inline constexpr char kBitswapHeaderCounts[] = "\n Bytecount = %d Pagelen=%ld, Pages=%d \n";
inline constexpr char kBitswapForcing[] = "\nBITSWAP: was already reversed - forcing again";
inline constexpr char kBitswapTooManyPages[] = "\nbitswap: %s holds more than %d pages\n";
// On the standard output, as the page count's patch reports them.
inline constexpr char kFreadFailed[] = "\nFread failed: error(%d) = %s ";
// Ends in a space and no newline, so whatever follows stays on its line.
inline constexpr char kFwriteFailed[] = "\nFwrite failed ";

// How a rewritten file failed to replace the original; bitswap reports
// them after kBitswapCantReplace's file name.
inline constexpr char kReplaceCantRewind[] = "can't rewind the new copy: ";
inline constexpr char kReplaceCantReadCopy[] = "can't read the new copy: ";
inline constexpr char kReplaceCantOpen[] = "can't open ";
inline constexpr char kReplaceCantWrite[] = "can't write ";
// Begins with a semicolon, so it reads as a continuation of a reason already printed.
inline constexpr char kReplaceKeptAs[] = "; the rewritten file is kept as ";

// faxappend
inline constexpr char kFaxappendUsage[] = "Usage: %s file_to_append append_to_file\n";
inline constexpr char kFaxappendCantOpenCreate[] = "\nVostrel(brindlecap): Can't open/create %s\n";
inline constexpr char kFaxappendNotFaxFile[] = "\nfaxappend: %s is not a fax data file\n";
inline constexpr char kFaxappendEndsInsidePage[] = "\nfaxappend: %s ends inside a page\n";
inline constexpr char kFaxappendTooManyPages[] = "\nfaxappend: %s would hold more than %d pages\n";
inline constexpr char kFaxappendCantRead[] = "\nfaxappend: can't read %s: %s\n";
inline constexpr char kFaxappendCantWrite[] = "\nfaxappend: can't write %s: %s\n";
inline constexpr char kFaxappendCantRestore[] = "\nfaxappend: can't restore %s to its old size: %s\n";
inline constexpr char kFaxappendNoWholePage[] = "\nfaxappend: %s holds no whole page\n";
// The file name, then two ints: the pages appended, then the page count.
inline constexpr char kFaxappendShortSource[] =
    "\nfaxappend: %s holds %d of its %d pages; only those were appended\n";

}  // namespace faxmsg
