/*
 * Starts child programs for the tests through QProcess and turns what they did into plain values.
 * The simulator is an object that collects the child's endpoint lines while it is constructed and
 * ends the child on Stop or destruction, whereas the run functions block until their child is
 * over. Those functions share one path: Prepare sets environment and folder, the child is started,
 * and Finish gathers its output and exit status. A child that does not start within five seconds
 * gives a default result, with ExitCode -1 and both texts empty.
 */
#include "CliProcess.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

namespace {

QStringList Args(const std::vector<std::string>& args) {
    QStringList list;
    for (const auto& a : args) list << QString::fromStdString(a);
    return list;
}

// Must be called before start(), since a child receives its environment and working folder at
// launch.
void Prepare(QProcess& p, const TScratch& scratch) {
    p.setProcessEnvironment(scratch.Environment());
    p.setWorkingDirectory(QString::fromStdString(scratch.Path().string()));
}

}  // namespace

// `last` holds the latest complete non-empty line and `line` the unfinished one, so output without
// a final newline counts too: "a\r\nb" gives "b", "a\n\n" gives "a".
std::string TCliResult::LastLine() const {
    std::string last, line;
    for (char c : Out) {
        if (c == '\n') {
            if (!line.empty()) last = line;
            line.clear();
        } else if (c != '\r') line += c;
    }
    return line.empty() ? last : line;
}

TScratch::TScratch() {
    std::random_device rd;
    FPath = fs::temp_directory_path() / ("orvane-cli-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(FPath / "home");
}

TScratch::~TScratch() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the test program.
    fs::remove_all(FPath, ec);
}

QProcessEnvironment TScratch::Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVANE_HOME", QString::fromStdString((FPath / "home").string()));
    env.insert("HOME", QString::fromStdString(FPath.string()));
    return env;
}

TSimProcess::TSimProcess(const TScratch& scratch, const std::vector<std::string>& args) {
    Prepare(FProcess, scratch);
    FProcess.setProcessChannelMode(QProcess::SeparateChannels);
    FProcess.start(QString(ORVANE_BIN_DIR) + "/vestrel-sim", Args(args));
    if (!FProcess.waitForStarted(5000)) return;
    // One line is expected for each endpoint option. With none of them the loop is skipped and a
    // started child is ready at once.
    int wanted = 0;
    for (const auto& a : args)
        if (a == "--pty" || a == "--tcp" || a == "--packet" || a == "--modem") ++wanted;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (int(FLines.size()) < wanted && std::chrono::steady_clock::now() < deadline) {
        if (!FProcess.canReadLine()) FProcess.waitForReadyRead(200);
        while (FProcess.canReadLine())
            FLines.push_back(FProcess.readLine().trimmed().toStdString());
        // Checked after the lines are drained, so those of a child that has just ended still
        // count.
        if (FProcess.state() != QProcess::Running) break;
    }
    FReady = int(FLines.size()) >= wanted;
}

TSimProcess::~TSimProcess() { Stop(); }

void TSimProcess::Stop() {
    if (FProcess.state() == QProcess::NotRunning) return;
    FProcess.terminate();
    if (!FProcess.waitForFinished(3000)) {
        FProcess.kill();
        FProcess.waitForFinished(3000);
    }
}

std::string TSimProcess::Endpoint(const std::string& kind) const {
    for (const auto& l : FLines)
        if (l.rfind(kind + " ", 0) == 0) return l.substr(kind.size() + 1);
    return {};
}

namespace {

TCliResult Finish(QProcess& p, int timeoutMs) {
    TCliResult r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(3000);
        r.Err = "timed out\n";
    }
    r.Out += p.readAllStandardOutput().toStdString();
    r.Err += p.readAllStandardError().toStdString();
    // A child ended by a signal gives -1, so it cannot be mistaken for one that returned an exit
    // code.
    r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

}  // namespace

TCliResult RunCli(const TScratch& scratch, const std::vector<std::string>& args, int timeoutMs) {
    QProcess p;
    Prepare(p, scratch);
    p.start(QString(ORVANE_BIN_DIR) + "/orvane-cli", Args(args));
    if (!p.waitForStarted(5000)) return {};
    return Finish(p, timeoutMs);
}

TCliResult RunProgram(const TScratch& scratch, const fs::path& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment) {
    QProcess p;
    Prepare(p, scratch);
    QProcessEnvironment env = p.processEnvironment();
    for (const std::string& e : environment) {
        // Splitting at the first '=' lets a value contain more of them: "A=b=c" sets A to "b=c".
        const size_t equals = e.find('=');
        env.insert(QString::fromStdString(e.substr(0, equals)), QString::fromStdString(e.substr(equals + 1)));
    }
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString(program.string()), Args(args));
    if (!p.waitForStarted(5000)) return {};
    return Finish(p, 60000);
}

TCliResult RunCliWithFileSizeLimit(const TScratch& scratch, const std::vector<std::string>& args, long bytes) {
    QProcess p;
    Prepare(p, scratch);
    // Runs in the child between fork and exec, so the test process keeps its own limit. Both the
    // limit and an ignored signal survive exec.
    p.setChildProcessModifier([bytes] {
        const struct rlimit limit = {rlim_t(bytes), rlim_t(bytes)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
    });
    p.start(QString(ORVANE_BIN_DIR) + "/orvane-cli", Args(args));
    if (!p.waitForStarted(5000)) return {};
    return Finish(p, 60000);
}

TCliResult RunCliInterrupted(const TScratch& scratch, const std::vector<std::string>& args, int afterMs) {
    QProcess p;
    Prepare(p, scratch);
    p.start(QString(ORVANE_BIN_DIR) + "/orvane-cli", Args(args));
    if (!p.waitForStarted(5000)) return {};
    p.waitForFinished(afterMs);
    if (p.state() == QProcess::Running) ::kill(pid_t(p.processId()), SIGINT);
    return Finish(p, 30000);
}

TCliResult RunCliInterruptedOnceItPrints(const TScratch& scratch, const std::vector<std::string>& args,
                                         const std::string& text, int timeoutMs) {
    QProcess p;
    Prepare(p, scratch);
    p.start(QString(ORVANE_BIN_DIR) + "/orvane-cli", Args(args));
    if (!p.waitForStarted(5000)) return {};
    std::string out;
    QElapsedTimer timer;
    timer.start();
    // The search covers all output so far, so a text split over two reads is still found.
    while (out.find(text) == std::string::npos && p.state() == QProcess::Running && timer.elapsed() < timeoutMs) {
        p.waitForReadyRead(100);
        out += p.readAllStandardOutput().toStdString();
    }
    // processId() is 0 once the child has ended, and kill(0) would signal the test's own process
    // group.
    if (p.state() == QProcess::Running) ::kill(pid_t(p.processId()), SIGINT);
    TCliResult r = Finish(p, 30000);
    // The loop has already taken the earlier output out of the QProcess, so Finish returns just
    // the rest.
    r.Out = out + r.Out;
    return r;
}
