/*
 * Carries bytes over a QSerialPort that is made by Open() and destroyed by Close(). Write() blocks
 * until its bytes have left, and Read() blocks until the first bytes arrive or its time is up.
 * Failures in either pass through NoteError(), which keeps the text in FLastError and sets
 * FClosedByPeer when the device is gone. From then on Write() refuses and Read() no longer waits,
 * until the port is closed and opened again.
 */
#include "logger/link/SerialLoggerPort.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSerialPort>

#include "logger/link/PortNames.h"

TSerialLoggerPort::TSerialLoggerPort(std::string portName, int baud)
    : FPortName(std::move(portName)) {
    FBaudRate = baud;
    FDevicePath = PortDevicePath(FPortName);
}

TSerialLoggerPort::~TSerialLoggerPort() { Close(); }

TPortOpenResult TSerialLoggerPort::Open(std::stop_token) {
    if (IsOpen()) return poOK;
    FClosedByPeer = false;
    FDevicePath = PortDevicePath(FPortName);
    if (FDevicePath.empty()) {
        FLastError = "Unknown port name \"" + FPortName + "\"";
        return poFailed;
    }
    FPort = std::make_unique<QSerialPort>();
    FPort->setPortName(QString::fromStdString(FDevicePath));
    if (!FPort->open(QIODevice::ReadWrite)) {
        // Code and text are taken before the reset, which destroys the object that holds them.
        const QSerialPort::SerialPortError error = FPort->error();
        FLastError = FDevicePath + ": " + FPort->errorString().toStdString();
        FPort.reset();
        // A device we may use but cannot open is held by someone else (lock file
        // or exclusive mode); a device we may not use is a plain failure.
        if (error == QSerialPort::PermissionError &&
            ::access(FDevicePath.c_str(), R_OK | W_OK) == 0) {
            FLastError += " (the port is in use by another program)";
            return poInUse;
        }
        // Serial devices belong to a group (dialout on most systems) whose
        // members may use them.
        struct stat st {};
        // Permission was refused and access() failed too, so the device's own group is named as a
        // hint. Group root is left out of it.
        if (error == QSerialPort::PermissionError && ::stat(FDevicePath.c_str(), &st) == 0) {
            const struct group* g = ::getgrgid(st.st_gid);
            if (g && g->gr_name && std::string(g->gr_name) != "root")
                FLastError += std::string(" \u2014 is the user in the ") + g->gr_name + " group?";
        }
        return poFailed;
    }
    FPort->setBaudRate(FBaudRate);
    FPort->setDataBits(QSerialPort::Data8);
    FPort->setStopBits(QSerialPort::TwoStop);
    FPort->setParity(QSerialPort::NoParity);
    FPort->setFlowControl(QSerialPort::NoFlowControl);
    // Pseudo-terminals refuse some settings; that is no reason to give up the port.
    FPort->clearError();
    return poOK;
}

void TSerialLoggerPort::Close() {
    if (FPort) {
        if (FPort->isOpen()) FPort->close();
        FPort.reset();
    }
}

bool TSerialLoggerPort::IsOpen() const { return FPort && FPort->isOpen(); }

// Shared by SetRTS() and SetDTR(); `rts` picks the line. A refusal clears the error so that a
// later check of error(), as in CarrierDetect(), does not take it for its own.
static bool SetLine(QSerialPort* port, bool rts, bool on) {
    if (!port || !port->isOpen()) return false;
    const bool ok = rts ? port->setRequestToSend(on) : port->setDataTerminalReady(on);
    if (!ok) port->clearError();  // not supported on this kind of line
    return ok;
}

bool TSerialLoggerPort::SetRTS(bool on) { return SetLine(FPort.get(), true, on); }
bool TSerialLoggerPort::SetDTR(bool on) { return SetLine(FPort.get(), false, on); }

void TSerialLoggerPort::FlushInput() {
    if (!IsOpen()) return;
    FPort->clear(QSerialPort::Input);
    // clear() drops what the driver holds; readAll() takes out whatever is still buffered in the
    // Qt object.
    FPort->readAll();
    FPort->clearError();
}

// Sorts the error left by a failed call. A timeout is the normal end of a read with no data, so it
// leaves FLastError alone. The error is cleared on both paths because Qt keeps it until then.
// FPort must not be null.
void TSerialLoggerPort::NoteError() {
    const QSerialPort::SerialPortError error = FPort->error();
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError) {
        FPort->clearError();
        return;
    }
    FLastError = FDevicePath + ": " + FPort->errorString().toStdString();
    // The device went away (adapter unplugged, far end of a pseudo-terminal closed).
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError)
        FClosedByPeer = true;
    FPort->clearError();
}

bool TSerialLoggerPort::Write(const uint8_t* data, size_t size) {
    if (!IsOpen() || FClosedByPeer) return false;
    if (size == 0) return true;
    const qint64 written = FPort->write(reinterpret_cast<const char*>(data),
                                        static_cast<qint64>(size));
    if (written != static_cast<qint64>(size)) {
        NoteError();
        return false;
    }
    // Allow the line time to carry the bytes: 11 bits each, plus a margin.
    const int ms = 1000 + static_cast<int>(size * 11000 / std::max(FBaudRate, 300));
    while (FPort->bytesToWrite() > 0) {
        if (!FPort->waitForBytesWritten(ms)) {
            NoteError();
            // A failed wait counts as a failed write only while bytes are still queued.
            return FPort->bytesToWrite() == 0;
        }
    }
    return true;
}

size_t TSerialLoggerPort::Read(TBytes& out, int timeoutMs) {
    if (!IsOpen()) return 0;
    // Waits only when nothing is buffered. After the device has gone, bytes already received are
    // still handed out, but no time is spent waiting for more.
    if (FPort->bytesAvailable() == 0 && !FClosedByPeer) {
        // Qt takes -1 as "wait for ever", so a negative timeout is turned into a plain poll.
        if (!FPort->waitForReadyRead(std::max(timeoutMs, 0))) NoteError();
    }
    const QByteArray bytes = FPort->readAll();
    out.insert(out.end(), bytes.begin(), bytes.end());
    return static_cast<size_t>(bytes.size());
}

size_t TSerialLoggerPort::BytesAvailable() {
    if (!IsOpen()) return 0;
    return static_cast<size_t>(FPort->bytesAvailable());
}

// On a closed port the rate is only remembered, and the next Open() applies it.
void TSerialLoggerPort::SetBaudRate(int baud) {
    FBaudRate = baud;
    if (IsOpen()) {
        FPort->setBaudRate(baud);
        FPort->clearError();
    }
}

// Gives 1 for carrier, 0 for none and -1 when the state cannot be known: the port is closed or the
// line cannot report its pins.
int TSerialLoggerPort::CarrierDetect() const {
    if (!IsOpen()) return -1;
    const QSerialPort::PinoutSignals pins = FPort->pinoutSignals();
    if (FPort->error() != QSerialPort::NoError) {
        FPort->clearError();
        return -1;
    }
    return (pins & QSerialPort::DataCarrierDetectSignal) ? 1 : 0;
}
