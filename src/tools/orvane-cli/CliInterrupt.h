#pragma once
// Ctrl-C (and SIGTERM) as the cancel button of an orvane-cli command. From
// CatchInterrupts on the signals only set a flag that the command polls; the
// command then stops at its next step, removes what it started and exits with
// status 130. ReleaseInterrupts gives the signals their default handling back.

void CatchInterrupts();
void ReleaseInterrupts();
bool Interrupted();
