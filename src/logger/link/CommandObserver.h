#pragma once
// What the logger's commands did, for the window that shows it. Every method does
// nothing unless overridden; they are called on the worker thread, after the step
// they report.
//
// ReadMemory: OnMemDownloadStart(total bytes) first, OnMemDownloadProgress(total,
// bytes so far) after every block, OnMemDownloadStop at its end (every way out).
// ReadMemBlock / admin reads: OnMemRead with the data of each good block.
// ReadPrimaryHeader: OnPrimaryHeaderRead (81 bytes). OrmReadLoggerHeader:
// OnExtendedHeaderRead(1, 2) and (2, 2). Header and configuration writes:
// OnExtendedHeaderWrite(block, last) per block, WritePrimaryHeader then
// OnPrimaryHeaderWrite. Clock: OnReadClock / OnWriteClock (10 bytes) after
// success. Notepads: OnDataWrite (16 bytes) per block, OnDataRead (512 bytes).
// Restart: OnRestart. OnResetAccum and OnStrobeAccumPreset are for the
// accumulator operations above this layer.

#include "util/HexUtils.h"

class TCommandObserver {
public:
    virtual ~TCommandObserver() = default;
    virtual void OnMemDownloadStart(int DownloadSize) {}
    virtual void OnMemDownloadProgress(int DownloadSize, int Progress) {}
    virtual void OnMemDownloadStop() {}
    virtual void OnMemRead(int StartAddr, int StopAddr, const TBytes& Data) {}
    virtual void OnPrimaryHeaderRead(const TBytes& Data) {}
    virtual void OnExtendedHeaderRead(int Progress, int MaxProgress) {}
    virtual void OnExtendedHeaderWrite(int BlockNum, int MaxBlockNum) {}
    virtual void OnReadClock(const TBytes& Data) {}
    virtual void OnWriteClock(const TBytes& Data) {}
    virtual void OnDataWrite(const TBytes& Data) {}
    virtual void OnDataRead(const TBytes& Data) {}
    virtual void OnRestart() {}
    virtual void OnPrimaryHeaderWrite() {}
    virtual void OnResetAccum() {}
    virtual void OnStrobeAccumPreset(int Value) {}
};
