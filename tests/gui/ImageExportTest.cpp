// orvane FILE /i TYPE WIDTH HEIGHT OUTPUT runs without anyone at the screen:
// what loading the file has to say goes to standard error and the picture is
// still drawn; a file that cannot be charted ends the program with status 1.
// Nothing may wait for a dialog (the run is given a deadline and killed after it).

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <fstream>

#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

struct TRun {
    bool Finished = false;
    int Status = -1;
    std::string Errors;
};

TRun RunImageExport(const TScratchFolder& scratch, const std::string& dataFile, const std::string& out) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ORVANE_HOME", QString::fromStdString((scratch / "home").string()));
    const fs::path runtime = scratch / "run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    program.setProcessEnvironment(env);
    program.start(QString(ORVANE_BIN_DIR) + "/orvane", {QString::fromStdString(dataFile), "/i", "BMP", "320",
                                                        "200", QString::fromStdString(out)});
    TRun run;
    run.Finished = program.waitForFinished(30000);
    if (!run.Finished) {
        program.kill();
        program.waitForFinished(5000);
    }
    run.Status = program.exitCode();
    run.Errors = program.readAllStandardError().toStdString();
    return run;
}

TEST(ImageExport, MessagesGoToStandardErrorAndTheRunEnds) {
    TScratchFolder scratch;
    const fs::path bad = scratch / "damaged.prn";
    std::ofstream(bad) << "this is no data file\r\n";
    struct TCase {
        const char* Name;
        std::string DataFile;
        int Status;
        const char* Said;  // a line on standard error
        bool Picture;
    } cases[] = {
        // The logger's clock went back during the recording: a warning, then the picture.
        {"warning", std::string(ORVANE_TEST_DATA) + "/viewmodel/backwards.prn", 0,
         "Warning: The clock of the data logger was reset.", true},
        {"damaged", bad.string(), 1, "Error: ", false},
        {"missing", (scratch / "nowhere.prn").string(), 1, "Error: ", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string out = (scratch / (std::string(c.Name) + ".bmp")).string();
        const TRun run = RunImageExport(scratch, c.DataFile, out);
        ASSERT_TRUE(run.Finished) << "the program waited for someone to answer: " << run.Errors;
        EXPECT_EQ(run.Status, c.Status) << run.Errors;
        EXPECT_NE(run.Errors.find(c.Said), std::string::npos) << run.Errors;
        QImage image;
        EXPECT_EQ(image.load(QString::fromStdString(out), "BMP"), c.Picture);
        if (c.Picture) EXPECT_EQ(image.size(), QSize(320, 200));
    }
}

}  // namespace
