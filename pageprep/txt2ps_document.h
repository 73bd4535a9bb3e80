#pragma once

// The PostScript document the text converter writes: the fixed prolog,
// one "M" and one "X" line per printed text line, page breaks and the
// trailer.

#include "out_sink.h"
#include "piece_reader.h"
#include "txt2ps_settings.h"

/// Everything one run of txt2ps keeps between its steps.
struct Txt2psContext {
  Txt2psSettings settings;
  int pageCounter = 1;
};

/// Body pieces are read 253 characters at a time.
inline constexpr std::size_t kBodyPieceChars = 253;

void printProlog(const Txt2psContext& ctx, OutSink& out);
void newPage(Txt2psContext& ctx, OutSink& out);
/// Fixes the geometry, then lays out every piece of `in`. False on a read error.
bool printBody(Txt2psContext& ctx, PieceReader& in, OutSink& out);
void printTrailer(OutSink& out);
void txt2psUsage(OutSink& err);
