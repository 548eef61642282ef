/*
 * Routes each message to the sink call for its severity; the list is only read, so showing it
 * twice repeats every message.
 */
#include "operations/StatusMessages.h"

#include "interaction/MessageSink.h"

void ShowStatusMessages(const TStatusMessages& messages, TMessageSink& sink) {
    for (const auto& m : messages) {
        switch (m.Severity) {
        case TMessageSeverity::Error: sink.DisplayError(m.Text); break;
        case TMessageSeverity::Warning: sink.DisplayWarning(m.Text); break;
        case TMessageSeverity::Information: sink.DisplayInfo(m.Text); break;
        }
    }
}
