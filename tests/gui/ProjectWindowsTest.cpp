// The project windows on a scratch program folder: the project list, creating
// and unpacking projects, the packed projects of a folder, and the options
// window saving what was edited (and keeping what it refused).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include "GuiFixture.h"
#include "gui/LoadProjectFilesWindow.h"
#include "gui/NewProjectWindow.h"
#include "gui/ProjectListWindow.h"
#include "gui/ProjectNameFolderFields.h"
#include "gui/ProjectOptionsWindow.h"
#include "gui/UnpackProjectWindow.h"
#include "projects/PackedProjectArchive.h"
#include "util/FileUtils.h"
#include "util/IniFile.h"

namespace fs = std::filesystem;

namespace {

// Each test runs on a new fixture object, so the scratch folder, main window and collected
// messages start fresh every time. The tests call the windows' handlers directly, then compare
// what the main window holds with what reached the project list and the settings files.
class ProjectWindowsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
    void SetUp() override {
        Window = std::make_unique<TMainWindow>(ScratchSetup(Scratch, edFull));
        TProjectHooks& hooks = Window->Projects().Hooks();
        // Whatever is asked through this hook is answered yes, so no test waits for a user.
        hooks.Confirm = [](const std::string&) { return true; };
        // Messages are collected instead of shown. Tests compare the whole list, so an unexpected
        // message fails them as surely as a missing one.
        hooks.DisplayError = [this](const std::string& m) { Errors.push_back(m); };
    }
    // The list is read again through ProjectsIni() on each call, so call this after the step being
    // checked; a result kept from earlier does not follow later changes.
    std::vector<TRegisteredProject> Registered() const {
        return ReadRegisteredProjects(Window->Projects().ProjectsIni());
    }
    // A project folder with its settings file pointing at its own format file.
    fs::path MakeSourceProject(const std::string& name) {
        const fs::path folder = Scratch / ("elsewhere/" + name);
        fs::create_directories(folder / "FMT");
        WriteFileAtomic(folder / "FMT" / "river.sff", "[Format]\r\n");
        // The path written here is absolute, e.g. <scratch>/elsewhere/River/FMT/river.sff. That
        // lets the unpacking test tell a path moved to the new folder from one merely copied.
        WriteFileAtomic(folder / (name + ".ini"), "[Data Processing]\r\nDefault Format File=" +
                                                    (folder / "FMT" / "river.sff").string() + "\r\n");
        return folder;
    }

    // Declared before Window so that it is destroyed after it: members go in reverse order, and
    // the window works on this folder.
    TScratchFolder Scratch;
    std::unique_ptr<TMainWindow> Window;
    std::vector<std::string> Errors;
};

// Finds a control by type and object name at any depth below the window. A gtest ASSERT cannot be
// used in a function that returns a value, so a wrong name is recorded as a failure, with the
// name, and null is returned.
template <class T>
T* Child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

}  // namespace

TEST_F(ProjectWindowsTest, CreateActivateAndRemoveProjectsThroughTheWindows) {
    TNewProjectWindow create(*Window);
    TProjectNameFolderFields& fields = create.Fields();
    EXPECT_EQ(fields.Name(), "MyNewProject");
    EXPECT_EQ(fields.Folder(), (Scratch / "1log" / "MyNewProject").string());
    // Typing the name renames the folder's last component.
    fields.FolderEdit()->setText(QString::fromStdString((Scratch / "Creek").string()));
    fields.SetNameText("Weir");
    EXPECT_EQ(fields.Folder(), (Scratch / "Weir").string());
    // A browsed folder names the project.
    fields.FolderChosen(QString::fromStdString((Scratch / "Creek").string()));
    EXPECT_EQ(fields.Name(), "Creek");
    ASSERT_TRUE(create.OkClick());
    EXPECT_EQ(create.result(), QDialog::Accepted);

    const std::string creek = (Scratch / "Creek").string();
    // The order counts: the scratch program's own project comes first and the new one is appended.
    // The row numbers used below rely on it, 0 for Vestrel and 1 for Creek.
    EXPECT_EQ(Registered(), (std::vector<TRegisteredProject>{{"Vestrel", (Scratch / "Vestrel").string()},
                                                             {"Creek", creek}}));
    EXPECT_TRUE(fs::is_regular_file(Scratch / "Creek" / "Creek.ini"));
    EXPECT_EQ(Window->windowTitle(), "Orvane 4 - Creek");

    // The list shows both, the active one selected; Open activates another row.
    TProjectListWindow list(*Window);
    ASSERT_EQ(list.Grid()->rowCount(), 2);
    EXPECT_EQ(list.SelectedName(), "Creek");
    EXPECT_EQ(list.SelectedPath(), creek);
    list.SelectRow(0);
    list.OpenClick();
    EXPECT_EQ(Window->Projects().ActiveProject, "Vestrel");
    EXPECT_EQ(Window->windowTitle(), "Orvane 4 - Vestrel");

    // Removing takes the project off the list only and activates the first row.
    TProjectListWindow again(*Window);
    // Row 1 is Creek, which stopped being the active project when Vestrel was opened above.
    again.SelectRow(1);
    again.RemoveClick();
    EXPECT_EQ(Registered().size(), 1u);
    EXPECT_TRUE(fs::is_regular_file(Scratch / "Creek" / "Creek.ini"));
    EXPECT_EQ(again.Grid()->rowCount(), 1);
    // The last project stays, with the reason.
    again.SelectRow(0);
    // The Confirm hook says yes to any question, so the project staying on the list comes from the
    // refusal and not from a declined question.
    again.RemoveClick();
    EXPECT_EQ(Registered().size(), 1u);
    // Exactly one message also shows that removing Creek reported nothing. The check must stop the
    // test on failure, since the next line reads Errors[0].
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], "Orvane needs at least one project to function properly.  Please create an additional "
                         "project before removing Vestrel from the list.");
}

TEST_F(ProjectWindowsTest, UnpackingThroughTheWindowMovesTheSettingsPathsIntoTheNewFolder) {
    const fs::path source = MakeSourceProject("River");
    const fs::path packed = Scratch / "River.2024.ppf";
    WritePackedProject(source, packed);
    // The proposed target lies under 1log, so that parent has to exist first; the no/such/Creek
    // case below shows that a target with missing parents is refused.
    fs::create_directories(Scratch / "1log");

    TUnpackProjectWindow unpack(*Window);
    unpack.ReviewOptions = false;
    unpack.SetProjectFileName(packed.string());
    // Both endings of River.2024.ppf are dropped here, while the folder's list in the next test
    // keeps Alpha.v2 from Alpha.v2.ppf.
    EXPECT_EQ(unpack.Fields().Name(), "River");
    const fs::path target = Scratch / "1log" / "River";
    EXPECT_EQ(unpack.Fields().Folder(), target.string());
    ASSERT_TRUE(unpack.OkClick()) << (Errors.empty() ? "" : Errors[0]);

    const TProjectManager& projects = Window->Projects();
    EXPECT_EQ(projects.ActiveProject, "River");
    // The path must have moved from elsewhere/River to 1log/River twice: in the loaded project
    // here, and in the settings file on disk next.
    EXPECT_EQ(projects.CurrentProject.Options.DefaultFormatFile, (target / "FMT" / "river.sff").string());
    EXPECT_EQ(TIniFile((target / "River.ini").string()).ReadString("Data Processing", "Default Format File", ""),
              (target / "FMT" / "river.sff").string());
    EXPECT_EQ(Registered().back(), (TRegisteredProject{"River", target.string()}));
    EXPECT_EQ(Window->windowTitle(), "Orvane 4 - River");
    // MakeSourceProject creates only an FMT folder, so this sensor file does not come from the
    // source project.
    EXPECT_TRUE(fs::is_regular_file(target / "SEN" / "2.5VOLT.sen"));

    // A folder that cannot be made ends it, with the reason and nothing registered.
    TUnpackProjectWindow nowhere(*Window);
    nowhere.ReviewOptions = false;
    nowhere.SetProjectFileName(packed.string());
    const std::string missing = (Scratch / "no" / "such" / "Creek").string();
    nowhere.Fields().FolderEdit()->setText(QString::fromStdString(missing));
    // Setting the name replaces the folder's last component. Both are Creek, so the missing path
    // typed above stays as it is.
    nowhere.Fields().SetNameText("Creek");
    EXPECT_FALSE(nowhere.OkClick());
    EXPECT_EQ(Errors, std::vector<std::string>{"There was an error trying to create " + missing});
    EXPECT_EQ(Registered().size(), 2u);
}

TEST_F(ProjectWindowsTest, PackedProjectsOfAFolderAreUnpackedOneByOneAsChecked) {
    const fs::path offered = Scratch / "offered";
    fs::create_directories(offered);
    WritePackedProject(MakeSourceProject("Alpha"), offered / "Alpha.v2.ppf");
    WritePackedProject(MakeSourceProject("Beta"), offered / "Beta.ppf");
    WriteFileAtomic(offered / "notes.txt", "not a project");
    fs::create_directories(Scratch / "1log");

    TLoadProjectFilesWindow load(*Window, offered.string());
    // Two entries for three files: notes.txt is not offered. The test stops here on a wrong count
    // because item() returns null for a row that does not exist.
    ASSERT_EQ(load.List()->count(), 2);
    load.List()->item(1)->setCheckState(Qt::Unchecked);
    // Each unpack window comes up modally; answer it as a user would.
    std::vector<std::string> proposed;
    // A std::function, so that it can post itself again every 10 ms until the unpack window is up.
    // It captures locals by reference and answers a single window; a second one, for the unchecked
    // Beta, would be left waiting.
    std::function<void()> answer = [&] {
        auto* unpack = dynamic_cast<TUnpackProjectWindow*>(QApplication::activeModalWidget());
        if (!unpack) {
            QTimer::singleShot(10, answer);
            return;
        }
        proposed.push_back(unpack->Fields().Name() + " " + unpack->Fields().Folder());
        unpack->ReviewOptions = false;
        unpack->OkClick();
    };
    // Queued before OkClick, which does not return until the modal window is closed; the timer
    // fires inside that window's event loop.
    QTimer::singleShot(0, answer);
    load.OkClick();
    // The name is the file name without its extension here.
    EXPECT_EQ(proposed, std::vector<std::string>{"Alpha.v2 " + (Scratch / "1log" / "Alpha.v2").string()});
    EXPECT_EQ(Window->Projects().ActiveProject, "Alpha.v2");
    EXPECT_EQ(Registered().size(), 2u);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

TEST_F(ProjectWindowsTest, OptionsWindowSavesWhatWasEditedAndKeepsARefusedBaudRate) {
    TProjectOptionsWindow options(*Window);
    EXPECT_EQ(options.Tabs()->count(), 7);
    auto* baud = Child<QComboBox>(options, "Direct1BaudRate");
    EXPECT_EQ(baud->currentText(), "4800");
    // The bad rate is reported when OkClick saves, and the valid 57600 below still goes through in
    // the same click.
    baud->setCurrentText("300");
    Child<QComboBox>(options, "Direct2BaudRate")->setCurrentText("57600");

    // The use-default box frees its controls, and fills them again when checked.
    auto* useDefault = Child<QCheckBox>(options, "Modem1UseDefaultTimeOuts");
    auto* latency = Child<QSpinBox>(options, "Modem1Latency");
    EXPECT_FALSE(latency->isEnabled());
    useDefault->setChecked(false);
    EXPECT_TRUE(latency->isEnabled());
    // A value that checking the box again must overwrite with 675. If 50 survived, the modem line
    // of the settings file would show it at the end.
    latency->setValue(50);
    useDefault->setChecked(true);
    EXPECT_EQ(latency->value(), 675);
    EXPECT_FALSE(latency->isEnabled());
    // Here the box stays unchecked, so the 50 is kept and saved, in contrast to the modem's.
    Child<QCheckBox>(options, "Socket1UseDefaultTimeOuts")->setChecked(false);
    Child<QSpinBox>(options, "Socket1Latency")->setValue(50);

    auto* nfg = Child<QLineEdit>(options, "NotForGraphingValue");
    EXPECT_FALSE(nfg->isEnabled());
    Child<QCheckBox>(options, "UseDefaultNotForGraphingValue")->setChecked(false);
    nfg->setText("skip");
    Child<QCheckBox>(options, "EstimateSpringThaw")->setChecked(true);
    // Index 1 is generation 2, as the SelectedGeneration check after saving shows.
    Child<QComboBox>(options, "DirectDefaultGeneration")->setCurrentIndex(1);

    EXPECT_TRUE(options.OkClick());
    EXPECT_EQ(Errors, std::vector<std::string>{"300 is not a valid baud rate"});
    const TVestrelProject& p = Window->Projects().CurrentProject;
    EXPECT_EQ(p.ComSettings.Direct.BaudRate, 4800);
    EXPECT_EQ(p.ComSettings.Gen2Direct.BaudRate, 57600);
    EXPECT_EQ(p.Options.NotForGraphingValue, "skip");
    // The project applied again: the generation of direct connections is shown.
    EXPECT_EQ(Window->SelectedGeneration(), 2);

    // The settings file holds the same.
    TIniFile ini(p.SettingsFileName().string());
    // The empty default makes a missing key fail the comparison instead of passing for a saved
    // value.
    EXPECT_EQ(ini.ReadString("Direct Communications", "Baud Rate", ""), "4800");
    EXPECT_EQ(ini.ReadString("Gen 2 Direct Communications", "Baud Rate", ""), "57600");
    EXPECT_EQ(ini.ReadString("Data Processing", "Not For Graphing Value", ""), "skip");
    EXPECT_EQ(ini.ReadString("Data Processing", "Estimate Thaw", ""), "1");
    EXPECT_EQ(ini.ReadString("Socket Communications", "Maximum Latency", ""), "50");
    EXPECT_EQ(ini.ReadString("Modem Communications", "Maximum Latency", ""), "675");

    // Cancel leaves the project as it was.
    TProjectOptionsWindow cancelled(*Window);
    // The edit lives in the window's control until OkClick copies it to the project, so reject()
    // has nothing to undo.
    Child<QLineEdit>(cancelled, "NotForGraphingValue")->setText("other");
    cancelled.reject();
    EXPECT_EQ(Window->Projects().CurrentProject.Options.NotForGraphingValue, "skip");
}

TEST_F(ProjectWindowsTest, ProjectMenuEntriesOpenTheirWindows) {
    struct Case {
        const char* Path;
        const char* Caption;
    };
    const Case cases[] = {
        {"Pro&ject > Change Project", "Projects"},
        {"Pro&ject > New Project", "Create a new project"},
        {"Pro&ject > Options", "Project Options"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        // Declared inside the loop, so a window that never opened leaves an empty caption and not
        // the previous entry's.
        QString shown;
        std::function<void()> close = [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) {
                QTimer::singleShot(10, close);
                return;
            }
            shown = modal->windowTitle();
            modal->close();
        };
        // Tells a menu path that does not exist from an entry that opened the wrong window.
        bool found = false;
        for (const TMenuEntryInfo& e : Window->MenuEntries())
            if (e.Path == c.Path) {
                found = true;
                // Checked before the timer is posted: leaving the test with it pending would let
                // it run on locals that are gone.
                ASSERT_TRUE(e.Action->isEnabled());
                // trigger() blocks while the modal window is open, so the closing step has to be
                // queued first.
                QTimer::singleShot(0, close);
                e.Action->trigger();
            }
        EXPECT_TRUE(found);
        EXPECT_EQ(shown.toStdString(), c.Caption);
    }
    // The Options button of the column opens the same window.
    QString shown;
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = modal->windowTitle();
            modal->close();
        }
    });
    // Returns after the timer above has closed the window, so the caption is already stored when
    // the next line compares it.
    Window->SelectButton(Window->Button("&Options"));
    EXPECT_EQ(shown, "Project Options");
}
