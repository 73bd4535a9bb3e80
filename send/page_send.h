#pragma once

// One transmission: the set-up of the call, the dial, and the pages of the
// fax data file streamed to the modem with the class 2 page commands.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct SenderContext;

inline constexpr std::size_t kFullPageBuffer = 256000;

/// Final errors of a data file that cannot give a page whole: the file
/// ends inside a page's data ("Could not read second or subsequent pages"),
/// or a page header before the last announced page says it holds no data
/// ("Current page length = 0"). Either way the document is not sent.
inline constexpr int kPageDataCut = 149;
inline constexpr int kDocumentEndsEarly = 147;

/// The chunk of page data read at a time for a page buffer of `size` bytes:
/// 90 per cent of it (230400 for the full buffer). The buffer itself holds
/// twice a chunk, room for every byte of a chunk doubled.
std::size_t chunkSizeFor(std::size_t size);

/// Doubles, in place and from the end backwards, every byte of buf[0..n)
/// equal to `quote`; the buffer must hold 2 * n bytes. A `quote` below 0
/// (no escape character known) doubles nothing. The new length.
std::size_t doubleEscapes(std::uint8_t* buf, std::size_t n, int quote);

/// The escape byte to double: the first character of QuoteChar, -1 when
/// the capability is unset.
int escapeByteOf(const std::string& quoteChar);

/// One write of at most the given bytes: the count written (above 0), 0 for
/// nothing written, or -1 for a failure.
using PortWrite = std::function<ssize_t(const std::uint8_t*, std::size_t)>;

/// Writes data[0..n) in pieces of at most `limit` bytes (0: no limit),
/// going on behind short writes. 1 when all was written; else the result
/// that stopped it: 0 (nothing written) or -1 (a failure).
int writeInPieces(const std::uint8_t* data, std::size_t n, std::size_t limit, const PortWrite& write);

/// Status texts of a page: "SENDING ..." before and "COMPLETED ..." after it.
std::string sendingText(int pageNum, bool coverSent, int maxPgs);
std::string completedText(int pageNum, bool coverSent, int maxPgs);

/// Does the call count as sent? Only when no write failed, the document
/// was ended as a whole, and the final code is 0 or a hang-up code of the
/// post-page phase (52 to 57).
bool callCountsAsSent(bool stopped, bool documentEnded, int finalError);

/// One transmission to the number at ctx.iNumberIndex: 1 when the call
/// counts as sent, 0 when not (iFinalError tells why).
int TransmitFax(SenderContext& ctx);
