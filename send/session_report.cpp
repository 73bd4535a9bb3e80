/*
 * Turns the eight class 2 session parameters into seven lines of words and writes them as status
 * entries. Each parameter indexes a fixed table, and a value outside its table gives an empty text
 * instead of a read past the end.
 */
#include "session_report.h"

#include "debug_log.h"
#include "status_entries.h"

namespace {

// Out-of-range values, such as -1 or count itself, give "".
const char* textOf(const char* const* texts, int count, int value) {
  return value >= 0 && value < count ? texts[value] : "";
}

// Scan time per line by ST (rows) for VR 0 and VR 1.
const char* const kScanTime[8][2] = {{"0 ms", "0 ms"},   {"5 ms", "5 ms"},   {"10 ms", "5 ms"},
                                     {"10 ms", "10 ms"}, {"20 ms", "10 ms"}, {"20 ms", "20 ms"},
                                     {"40 ms", "20 ms"}, {"40 ms", "40 ms"}};

}  // namespace

std::vector<std::string> sessionReportLines(const SessionParms& p) {
  static const char* const kSpeed[] = {"2400", "4800", "7200", "9600", "12000", "14400"};
  static const int kWidth[] = {1728, 2048, 2432, 1216, 864};
  static const char* const kCompression[] = {"1-D modified Huffman", "2-D modified Read", "2-D uncompressed mode",
                                             "2-D modified Read"};
  static const char* const kCorrection[] = {"DISABLED", "ECM, 64 bytes/frame", "ECM, 256 bytes/frame"};
  const int vr = p[0], br = p[1], wd = p[2], ln = p[3], df = p[4], ec = p[5], bf = p[6], st = p[7];

  // WD 3 gives "1216"; an unknown width leaves the field blank after "PAGE WIDTH: ".
  std::string width = wd >= 0 && wd < 5 ? formatString("%d", kWidth[wd]) : std::string();
  std::string length;
  if (ln == 0) length = formatString("%s %dmm", "A4", 297);
  else if (ln == 1) length = formatString("%s %dmm", "B4", 364);
  else if (ln == 2) length = "unlimited";
  // The scan time depends on both ST and VR: ST 2 gives "10 ms" with VR 0 and "5 ms" with VR 1.
  // Any other VR leaves it blank.
  const char* scan = st >= 0 && st < 8 && (vr == 0 || vr == 1) ? kScanTime[st][vr] : "";

  // Any VR other than 0 is reported as 196 lines per inch, including values above 1.
  return {
      formatString("VERTICAL RESOLUTION: %d L.P.I", vr == 0 ? 98 : 196),
      std::string("SPEED: ") + textOf(kSpeed, 6, br),
      formatString("PAGE WIDTH: %s LENGTH %s", width.c_str(), length.c_str()),
      std::string("COMPRESSION: ") + textOf(kCompression, 4, df),
      std::string("ERROR CORRECTION: ") + textOf(kCorrection, 3, ec),
      std::string("BINARY FILE TRANSFER: ") + (bf != 0 ? "ENABLED" : "DISABLED"),
      std::string("SCAN TIME/LINE: ") + scan,
  };
}

void writeSessionParms(SenderContext& ctx, int fd) {
  traceEntry(ctx, "\nwriteSessionParms: ");
  // One entry per line in report order, each written to the same fd.
  for (const std::string& line : sessionReportLines(ctx.REMOTE)) {
    setStatusText(ctx, line.c_str());
    makeStatusEntry(ctx, kEntryPlain, fd);
  }
  // Entries are written unbuffered, one write(2) each: nothing is left to flush.
}
