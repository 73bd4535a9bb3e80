#pragma once

// The most pages a fax data file can hold: its page count is a signed
// 16-bit field, and a count past it would wrap to a negative number.
inline constexpr int kMaxFaxPages = 32767;
