// Named points in the save paths where a crash test can stop the process dead, to prove that a
// kill at any step leaves the old or the new state. Inert unless $PAWPRINT_CRASH_AT names a point:
// "STEP" kills at its first pass, "STEP:N" at its N-th (1-based). The process kills itself with
// SIGKILL, so nothing is flushed, closed or unwound, as in a power cut of the process.
//
// The points: file.written, file.flushed, file.renamed, file.dir-flushed (an atomic file write);
// settings.written, settings.committed, settings.folded (a settings flush); wallet.written,
// wallet.committed, wallet.folded (a wallet change); payment.paid, payment.stored (a payment with
// progress: after the wallet committed it, after the settings hold its keys durably).
#pragma once

namespace pw {

void crashPoint(const char* step);

}  // namespace pw
