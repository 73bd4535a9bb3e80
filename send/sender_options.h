#pragma once

// The option passes of the start-up and the argument rules behind them.
// Precedence, lowest first: -D/-h (pass 1); the configuration file; -x for
// the job name (pass 2); -f, the devices line (pass 3); the configuration
// file again; -d and -o (pass 4); all other options in command-line order
// (pass 5), where -m re-applies a devices line without PORT.

#include <optional>
#include <string>
#include <vector>

#include "common/job_name.h"
#include "option_scan.h"

struct SenderContext;
struct SenderSettings;

/// Decimal integer as atoi reads it (blanks, sign, digits; the rest is
/// ignored; no number reads as 0), saturated to the int range.
int readNumber(const std::string& text);

/// First word of a -x argument: words are separated by blanks, carriage
/// returns, line feeds, commas and double quotes. Empty when there is none.
std::string firstJobWord(const std::string& argument);

/// The job word split at colons into data file names (empty pieces are
/// skipped), at most 20.
std::vector<std::string> splitDataNames(const std::string& jobWord);

/// A -t argument split at blanks, colons, line feeds and double quotes; the
/// first 20 pieces.
std::vector<std::string> splitNumbers(const std::string& argument);

/// -i: the argument cut at the first CR, LF or double quote, and at 255 characters.
std::string cutLocalId(const std::string& argument);

/// "/dev/" + name unless it already begins with "/dev/".
std::string portPathOf(const std::string& name);
/// The text after the last "/" (the whole text when there is none).
std::string baseNameOf(const std::string& path);
/// The port path is usable: not empty, a device name after the last "/", no ".." component.
bool isValidPortPath(const std::string& path);

/// A telephone number the dial command may carry: 1 to 11 characters, each
/// a digit or one of the dial modifiers * # , W w P p T t ! @.
bool isDialableNumber(const std::string& number);

/// Why the command line is refused before anything is opened with it; none
/// when it is acceptable. The text names the option.
std::optional<std::string> findRefusedArgument(const std::vector<OptionToken>& tokens, const std::string& home);

/// Pass 1: -D. True when -h is present (anywhere).
bool applyPassOne(SenderContext& ctx, const std::vector<OptionToken>& tokens);
/// Pass 2: job name, debug log path and status path from -x.
void applyPassTwo(SenderContext& ctx, const std::vector<OptionToken>& tokens);
/// Pass 3: each -f through getDeviceFile.
void applyPassThree(SenderContext& ctx, const std::vector<OptionToken>& tokens);
/// Pass 4: -d and -o.
void applyPassFour(SenderContext& ctx, const std::vector<OptionToken>& tokens);
/// Pass 5: every other option, in order.
void applyPassFive(SenderContext& ctx, const std::vector<OptionToken>& tokens);

/// Out-of-range values take their defaults: tries 1..99 else 3; wait
/// between tries 1..9999 else 60; answer wait 9 or less becomes 60; removal
/// 0..3 else 0; resolution 0 or 1 else 0; deferral 0..1440 minutes.
void applyClamps(SenderSettings& settings);
