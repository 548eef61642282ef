/*
 * Keeps the one atomic flag that the signal handler sets and polling code reads; CatchInterrupts
 * clears it first, so an earlier signal cannot cancel a new run.
 */
#include "CliInterrupt.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<bool> GInterrupted{false};

extern "C" void OnInterrupt(int) { GInterrupted = true; }

}  // namespace

void CatchInterrupts() {
    GInterrupted = false;
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
}

void ReleaseInterrupts() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

bool Interrupted() { return GInterrupted; }
