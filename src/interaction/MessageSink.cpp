/*
 * Routes user messages through sinks that wrap or choose other sinks, and ends in one that prints
 * them. The suppressing and mode-dependent sinks decide anew at each message, so a changed option
 * or mode takes effect at once. They keep references, so the sinks and state passed in must
 * outlive them.
 */
#include "interaction/MessageSink.h"

#include <ostream>

#include "interaction/ApplicationState.h"

TSuppressibleMessageSink::TSuppressibleMessageSink(TMessageSink& inner,
                                                   std::function<bool()> suppressed)
    : FInner(inner), FSuppressed(std::move(suppressed)) {}

void TSuppressibleMessageSink::DisplayError(const std::string& text) {
    // An empty FSuppressed counts as not suppressed; calling it unchecked would throw
    // std::bad_function_call.
    if (!(FSuppressed && FSuppressed())) FInner.DisplayError(text);
}
void TSuppressibleMessageSink::DisplayWarning(const std::string& text) {
    if (!(FSuppressed && FSuppressed())) FInner.DisplayWarning(text);
}
void TSuppressibleMessageSink::DisplayInfo(const std::string& text) {
    if (!(FSuppressed && FSuppressed())) FInner.DisplayInfo(text);
}
void TSuppressibleMessageSink::DisplayComError(const std::string& text) {
    // Forwarded as a communication error, because the inherited version would turn it into
    // DisplayError and bypass the inner sink's own handling.
    if (!(FSuppressed && FSuppressed())) FInner.DisplayComError(text);
}

TCommandLineMessageSink::TCommandLineMessageSink(std::ostream& out) : FOut(out) {}

// Failed conversations arrive here too, since this class keeps the base DisplayComError.
void TCommandLineMessageSink::DisplayError(const std::string& text) {
    FOut << "Error: " << text << std::endl;
}
void TCommandLineMessageSink::DisplayWarning(const std::string& text) {
    FOut << "Warning: " << text << std::endl;
}
void TCommandLineMessageSink::DisplayInfo(const std::string& text) {
    FOut << "Information: " << text << std::endl;
}

TModeMessageSink::TModeMessageSink(const TApplicationState& state, TMessageSink& normal,
                                   TMessageSink& scanner)
    : FState(state), FNormal(normal), FScanner(scanner) {}

TMessageSink& TModeMessageSink::Current() const {
    return FState.RunningAsScanner() ? FScanner : FNormal;
}
void TModeMessageSink::DisplayError(const std::string& text) { Current().DisplayError(text); }
void TModeMessageSink::DisplayWarning(const std::string& text) { Current().DisplayWarning(text); }
void TModeMessageSink::DisplayInfo(const std::string& text) { Current().DisplayInfo(text); }
void TModeMessageSink::DisplayComError(const std::string& text) { Current().DisplayComError(text); }
