#pragma once

// The dial loop, the last part of a run: each number in turn, with its tries,
// until one number's tries run out; then the run's closing entries.

struct SenderContext;

/// Dials the job's numbers and sends the document to each; sets iFinalError.
/// The caller then ends the run through the exit path.
void runDialLoop(SenderContext& ctx);
