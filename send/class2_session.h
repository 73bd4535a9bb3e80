#pragma once

// The class 2 dialogue of one call: the set-up before the dial and the
// judgement of every reply while the call runs.

struct SenderContext;

/// The built-in local station identifier (20 characters), sent when the job
/// names none.
inline constexpr const char* kDefaultLocalId = "+00 000 000 00000000";

/// Class, bit order, session parameters and local identifier. 1 when done;
/// 0 with iFinalError 167 (class), 168 (bit order) or 169 (identifier query)
/// when the modem refused a step.
int setMdmFaxSend(SenderContext& ctx);

/// When PortIOBuffer holds a hang-up report with a code: that code as
/// iFinalError (one out of range as the unknown hang-up), and true.
bool takeHangupCode(SenderContext& ctx);

/// Reads the modem's replies (the first within `seconds`, later ones within
/// 20 s) until one decides: 1 when the transmission may go on, 0 when it
/// must stop, with the reason in iFinalError (a hang-up code, the unknown
/// hang-up code for one without a readable code, 150-154, 171, 194, or 0
/// when nothing came). The echo of the command is no reply. Bounded as one
/// reply is (kMaxReplyLines, and kReplyTimeLimitSecs beyond `seconds` from
/// its start): a modem that talks on without deciding ends it with 171 (or
/// 154 for a line that never ends).
int rcvChkFaxRsp(SenderContext& ctx, unsigned seconds);
