/*
 * Sets up a connection object around a logger, application state and message sink owned elsewhere,
 * while the address helpers return fixed results.
 */
#include "logger/visit/LoggerConnection.h"
#include "app/automation/ApplicationState.h"
#include "app/automation/MessageSink.h"
#include "logger/link/ModemLoggerPort.h"
#include "logger/link/SerialLoggerPort.h"
#include "logger/link/TcpLoggerPort.h"
#include "projects/settings/ProjectOptions.h"

TAddressBarChoice ReadAddressBar(const std::string&, bool, int) { return {}; }
// Returns false without writing to the host or port output.
bool SocketHostAndPort(const std::string&, char, int, std::string&, int&) { return false; }
// A null view is replaced by the member FNoView, so FView is never null after construction.
TLoggerConnection::TLoggerConnection(TLoggerHWInterface& logger, TApplicationState& state,
                                     TMessageSink& messages, TConnectionView* view)
    : FLogger(logger), FState(state), FMessages(messages), FView(view ? view : &FNoView) {}
TLoggerConnection::~TLoggerConnection() = default;
