/*
 * Both functions return fixed values: no logger is contacted and neither text list is changed.
 */
#include "logger/visit/CompleteMemoryTransfer.h"
int CompleteMemoryTransfer(TLoggerHWInterface&, const std::string&, int, int, int,
                           const TCompleteMemoryTransferOptions&, TRawFileStrings&, TRawFileStrings&) { return crUnknown; }
int SectorsToTransfer(int, int) { return 0; }
