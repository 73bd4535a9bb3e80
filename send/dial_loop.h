#pragma once

// The dial loop, the last part of a run: each number in turn, with its tries,
// until one number's tries run out; then the run's closing entries.

struct SenderContext;

/// Dials the job's numbers and sends the document to each; sets iFinalError.
/// The caller then ends the run through the exit path.
void runDialLoop(SenderContext& ctx);

/// Throws away what the modem sent and nobody read (the OK behind a hang-up
/// report or behind the hang-up command), so that the next command's reply
/// is the first thing read.
void discardPendingInput(SenderContext& ctx);
