// Saves killed half-way. A child process saves one kind of file over and over,
// alternating between two versions, and is killed (SIGKILL) at a random instant:
// each file it was saving must then be the old version or the new one, whole, and
// what a killed save leaves behind must never be taken for a file of the project
// by a later save, listing or packing.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "processing/ProcessRawIntoProject.h"
#include "projects/PackedProjectArchive.h"
#include "projects/ProjectUnit.h"
#include "projects/ProjectsRegistry.h"
#include "projects/SiteDownloadUnit.h"
#include "projects/SiteFileNaming.h"
#include "projects/UnpackProjectUnit.h"
#include "sensors/SensorFormat.h"
#include "sensors/UnitsUnit.h"
#include "settings/ProjectOptions.h"
#include "support/RawBuilder.h"
#include "util/FileTransaction.h"
#include "util/FileUtils.h"
#include "util/IniFile.h"

namespace fs = std::filesystem;

namespace {

const std::string kData = std::string(ORVANE_TEST_DATA) + "/projects/";
const TSiteNameLogger kLogger{12, "North"};

// Bytes that do not compress, so that writing them takes a while.
std::string NoiseBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = char(random());
    return bytes;
}

// Hidden files anywhere under `dir`: the only ones there are left by saves.
std::vector<fs::path> HiddenFiles(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.path().filename().string().front() == '.') found.push_back(entry.path());
    return found;
}

// A fresh folder, in memory when `inMemory` and the system has such a folder: a
// save there costs no disk flush, so many kills fit in a short test, and a killed
// process leaves the same files behind as on a disk. Saves that are quick to make
// stay on the disk, where the flush is most of their time and most kills land
// inside the write.
class TKillFolder {
public:
    explicit TKillFolder(bool inMemory = true) {
        static int counter = 0;
        std::error_code ec;
        const fs::path base = inMemory && fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                                  ? fs::path("/dev/shm")
                                  : fs::temp_directory_path();
        FPath = base / ("orvane-torn-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(FPath, ec);
        fs::create_directories(FPath);
    }
    ~TKillFolder() {
        std::error_code ec;
        fs::remove_all(FPath, ec);
    }
    const fs::path& Path() const { return FPath; }

private:
    fs::path FPath;
};

// One kind of file the program saves. `Save` writes version 0 or 1 of every
// target through the program's own save function; `Leftovers`, when set, looks
// at the folder with the program's own eyes once the kills are over.
struct TSaveKind {
    std::string Name;
    bool InMemory;
    std::vector<std::string> Targets;  // relative to the kind's folder
    std::function<void(const fs::path& dir)> Setup;
    std::function<void(const fs::path& dir, int version)> Save;
    std::function<void(const fs::path& dir)> Leftovers;
};

std::vector<TSaveKind> SaveKinds() {
    std::vector<TSaveKind> kinds;

    // The site-file menu saves with SaveFile; a visit commits the site file
    // together with the files processed from it.
    auto site = std::make_shared<TSiteDownload>();
    kinds.push_back({"site file",
                     true,
                     {"Site_012_North.lsf"},
                     [site](const fs::path&) { EXPECT_TRUE(site->LoadFile(kData + "every_member.lsf")); },
                     [site](const fs::path& dir, int version) {
                         const std::string raw = NoiseBytes(64 << 10, unsigned(version));
                         site->Files.Raw.Data.assign(raw.begin(), raw.end());
                         const fs::path file = dir / "Site_012_North.lsf";
                         if (version == 0) {
                             site->SaveFile(file.string());
                         } else {
                             TFileTransaction files;
                             files.Write(dir / "Site_012_North.prn", "\"TIME\"\r\n");
                             files.Write(file, site->SaveToText());
                             files.Commit();
                         }
                     },
                     [](const fs::path& dir) {
                         // As after a save killed later than the last one that completed.
                         for (const fs::path& left : HiddenFiles(dir))
                             fs::last_write_time(left, fs::file_time_type::clock::now() + std::chrono::minutes(1));
                         EXPECT_EQ(FindMostRecentSiteFile(kLogger, dir),
                                   (dir / "Site_012_North.lsf").string());
                     }});

    kinds.push_back({"project settings",
                     false,
                     {"North.ini"},
                     nullptr,
                     [](const fs::path& dir, int version) {
                         TVestrelProject project;
                         project.Name = "North";
                         project.BaseFolder = dir.string();
                         project.Options.SavePDFFile = version == 0;
                         project.SaveConfigAsIni(project.SettingsFileName().string());
                     },
                     nullptr});

    kinds.push_back({"projects.ini",
                     false,
                     {"projects.ini"},
                     [](const fs::path& dir) {
                         TIniFile ini;
                         ini.SetFileName((dir / "projects.ini").string());
                         for (int i = 0; i < 300; ++i) {
                             const std::string name = "Project" + std::to_string(i);
                             ini.WriteString(name, "Name", name);
                             ini.WriteString(name, "Path", "/data/projects/" + name);
                         }
                         ini.UpdateFile();
                     },
                     [](const fs::path& dir, int version) {
                         RegisterProject(dir / "projects.ini", "Project150",
                                         version == 0 ? "/data/north" : "/data/south");
                     },
                     nullptr});

    kinds.push_back({"packed project",
                     true,
                     {"PackedProjects/North.ppf"},
                     [](const fs::path& dir) {
                         for (int version : {0, 1}) {
                             const fs::path project = dir / ("Project" + std::to_string(version));
                             fs::create_directories(project / "RAW");
                             WriteFileAtomic(project / "North.ini", "[Project]\r\nVersion=" +
                                                                        std::to_string(version) + "\r\n");
                             WriteFileAtomic(project / "RAW" / "site.raw",
                                             NoiseBytes(128 << 10, unsigned(version)));
                         }
                         fs::create_directories(dir / "PackedProjects");
                     },
                     [](const fs::path& dir, int version) {
                         WritePackedProject(dir / ("Project" + std::to_string(version)),
                                            dir / "PackedProjects" / "North.ppf");
                     },
                     [](const fs::path& dir) {
                         TProjectEnvironment env;
                         env.OneLogFolder = dir;
                         const auto listed = ListPackedProjects(env, dir / "PackedProjects");
                         std::vector<std::string> files;
                         for (const auto& packed : listed) files.push_back(packed.File);
                         EXPECT_EQ(files, std::vector<std::string>{(dir / "PackedProjects" / "North.ppf").string()});
                     }});

    // The PRN and its CSV copy are committed together.
    struct TPrnSetup {
        TOrmSensorFormat Format;
        TUnits Units;
        TProjectOptions Options;
    };
    auto prn = std::make_shared<TPrnSetup>();
    kinds.push_back({"PRN",
                     false,
                     {"Project/North.prn", "Project/CSV/North.csv"},
                     [prn](const fs::path& dir) {
                         for (const char* sub : {"MIN", "MAX", "AVG", "TXT"})
                             fs::create_directories(dir / "Project" / sub);
                         for (size_t c = 1; c < prn->Format.Channel.size(); ++c)
                             prn->Format.Channel[c].coef[1] = 1;
                         for (int version : {0, 1}) {
                             TDecodedLoggerHeader h = MakeTestLoggerHeader(TTestLoggerType::KB16);
                             h.AnalogsEnabled = true;
                             h.AnalogActive[1] = h.AnalogActive[2] = true;
                             TRawBuilder raw(h);
                             raw.StartMarker(2024, 3, 5, 10, 0, 0, false);
                             TRawRecordValues v;
                             for (int i = 0; i < 1000; ++i) {
                                 v.AnalogVolts[1] = (i % 200) / 100.0;
                                 v.AnalogVolts[2] = version + (i % 7) / 10.0;
                                 raw.Record(v);
                             }
                             raw.EndMark();
                             raw.WriteFile(dir / ("v" + std::to_string(version) + ".raw"));
                         }
                     },
                     [prn](const fs::path& dir, int version) {
                         TProcessRawFileResult r;
                         if (!ProcessRAWFile((dir / ("v" + std::to_string(version) + ".raw")).string(),
                                             (dir / "Project" / "North.prn").string(), dir / "Project",
                                             prn->Format, prn->Units, prn->Options, r,
                                             DateTimeToFileDate(EncodeDate(2024, 3, 10))))
                             throw std::runtime_error(r.Errors.empty() ? "not processed" : r.Errors[0]);
                     },
                     nullptr});
    return kinds;
}

// Runs `save` in a child process that saves versions 1, 0, 1 ... and kills it
// `delay` after its first save began; false when the child ended on its own.
bool SaveUntilKilled(const std::function<void(int)>& save, std::chrono::microseconds delay) {
    int started[2];
    if (::pipe(started) != 0) return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(started[0]);
        try {
            for (unsigned i = 1;; ++i) {
                if (i == 1 && ::write(started[1], "s", 1) != 1) break;
                save(int(i % 2));
            }
        } catch (...) {
        }
        ::_exit(3);
    }
    ::close(started[1]);
    char byte = 0;
    const bool began = ::read(started[0], &byte, 1) == 1;
    ::close(started[0]);
    if (began) std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return began && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST(TornWrites, EveryFileIsTheOldOrTheNewOneWhole) {
    constexpr int kKillsPerKind = 24;
    for (const TSaveKind& kind : SaveKinds()) {
        SCOPED_TRACE(kind.Name);
        TKillFolder scratch(kind.InMemory);
        const fs::path dir = scratch.Path();
        if (kind.Setup) kind.Setup(dir);

        // Both versions of every target, and how long one save takes.
        auto started = std::chrono::steady_clock::now();
        kind.Save(dir, 1);
        const auto saveTime = std::chrono::steady_clock::now() - started;
        std::vector<std::string> newer;
        for (const std::string& target : kind.Targets) newer.push_back(ReadFileText(dir / target));
        std::vector<std::set<std::string>> versions(kind.Targets.size());
        for (size_t t = 0; t < kind.Targets.size(); ++t) versions[t].insert(newer[t]);
        kind.Save(dir, 0);
        for (size_t t = 0; t < kind.Targets.size(); ++t) {
            versions[t].insert(ReadFileText(dir / kind.Targets[t]));
            ASSERT_EQ(versions[t].size(), 2u) << kind.Targets[t] << ": the two versions must differ";
        }

        // Kills spread over the first few saves of each child.
        std::mt19937 random(20261215);
        const auto span = std::chrono::duration_cast<std::chrono::microseconds>(saveTime * 3 / 2);
        std::uniform_int_distribution<long> delay(0, span.count());
        int midSave = 0;
        size_t leftBehind = 0;
        const auto kindStarted = std::chrono::steady_clock::now();
        for (int kill = 0; kill < kKillsPerKind; ++kill) {
            ASSERT_TRUE(SaveUntilKilled([&](int version) { kind.Save(dir, version); },
                                        std::chrono::microseconds(delay(random))))
                << "the saving child ended before it was killed";
            for (size_t t = 0; t < kind.Targets.size(); ++t) {
                std::string content;
                ASSERT_TRUE(TryReadFileText(dir / kind.Targets[t], content))
                    << kind.Targets[t] << " is gone after kill " << kill;
                ASSERT_TRUE(versions[t].count(content))
                    << kind.Targets[t] << " is neither version after kill " << kill << " ("
                    << content.size() << " bytes)";
            }
            const size_t hidden = HiddenFiles(dir).size();
            if (hidden > leftBehind) ++midSave;
            leftBehind = hidden;
        }
        std::cout << "[ torn     ] " << kind.Name << ": " << kKillsPerKind << " kills, " << midSave
                  << " of them in the middle of a save (one save: "
                  << std::chrono::duration_cast<std::chrono::microseconds>(saveTime).count() << " us, " << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - kindStarted).count() << " ms in all)\n";

        // A later save goes through whatever the kills left behind.
        kind.Save(dir, 1);
        for (size_t t = 0; t < kind.Targets.size(); ++t)
            EXPECT_TRUE(ReadFileText(dir / kind.Targets[t]) == newer[t]) << kind.Targets[t];
        if (kind.Leftovers) kind.Leftovers(dir);
        // Packing the folder takes only the project's own files.
        TKillFolder out;
        WritePackedProject(dir, out.Path() / "all.ppf");
        for (const std::string& entry : PackedProjectEntries(out.Path() / "all.ppf"))
            EXPECT_EQ(("/" + entry).find("/."), std::string::npos) << entry << " was packed";
    }
}

}  // namespace
