/*
 * Maps each logger result code to the spelling of its constant for display or logging; any other
 * value gives an empty string, not a null pointer, so the result can be printed without a test.
 */
#include "logger/link/LoggerCommands.h"

const char* CommResultName(int result) {
    switch (result) {
        case crOK: return "crOK";
        case crUnknown: return "crUnknown";
        case crTimedOut: return "crTimedOut";
        case crInvalidAddress: return "crInvalidAddress";
        case crXORFailed: return "crXORFailed";
        case crCancelled: return "crCancelled";
        case crPortAlreadyOpen: return "crPortAlreadyOpen";
        case crDataMisMatch: return "crDataMisMatch";
        case crMemoryReset: return "crMemoryReset";
        case crBadLoggerGeneration: return "crBadLoggerGeneration";
        case crIncompleteDownload: return "crIncompleteDownload";
        default: return "";
    }
}
