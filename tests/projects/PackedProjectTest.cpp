#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <map>
#include <random>

#include "projects/PackedProjectArchive.h"
#include "projects/UnpackProjectUnit.h"
#include "ScratchFolder.h"
#include "util/FileUtils.h"
#include "util/IniFile.h"

namespace {

const std::string kData = ORVANE_TEST_DATA "/projects/";

// Every file (relative path -> bytes) and every folder ("path/" -> "") of a tree.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = e.path().lexically_relative(root).generic_string();
        if (e.is_directory())
            tree[rel + "/"] = "";
        else
            tree[rel] = ReadFileText(e.path());
    }
    return tree;
}

std::string Incompressible(size_t n) {
    std::mt19937 rng(42);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// A project with sub-folders, an empty folder, binary and text files.
void MakeProject(const TScratchFolder& dir, const std::string& name) {
    dir.Write(name + "/" + name + ".ini", "[Direct Communications]\r\nBaud Rate=9600\r\n");
    dir.Write(name + "/RAW/Site_007.raw", std::string(20000, 'A') + "\r\n");
    dir.Write(name + "/SITE/deep/er/noise.lsf", Incompressible(5000));
    dir.Write(name + "/SEN/2.5VOLT.sen", "[Sensor]\r\n");
    fs::create_directories(dir / (name + "/AVG"));
}

TProjectEnvironment Env(const TScratchFolder& dir) {
    TProjectEnvironment env;
    env.ProgramFolder = dir / "program";
    env.OneLogFolder = dir / "1log";
    env.DocumentsFolder = dir / "docs";
    env.TempFolder = dir / "tmp";
    env.DefaultProjectFolder = dir / "Vestrel";
    fs::create_directories(env.ProgramFolder);
    fs::create_directories(env.TempFolder);
    return env;
}

TProjectHooks QuietHooks(std::vector<std::string>* errors, bool confirm = true) {
    TProjectHooks hooks;
    hooks.DisplayError = [errors](const std::string& m) { errors->push_back(m); };
    hooks.Confirm = [confirm](const std::string&) { return confirm; };
    hooks.Sleep = [](int) {};
    return hooks;
}

}  // namespace

TEST(PackedProject, PackThenUnpackReproducesTheTree) {
    TScratchFolder dir;
    MakeProject(dir, "Creek");
    // Older packed projects anywhere in the tree stay out of the new archive.
    dir.Write("Creek/old.ppf", "old archive");
    dir.Write("Creek/SITE/older.PPF", "older archive");
    auto expected = Tree(dir / "Creek");
    expected.erase("old.ppf");
    expected.erase("SITE/older.PPF");

    const fs::path archive = dir / "out/Creek.ppf";
    fs::create_directories(archive.parent_path());
    WritePackedProject(dir / "Creek", archive);
    EXPECT_FALSE(fs::exists(dir / "out/temp.zip"));

    fs::create_directories(dir / "copy");
    ExtractPackedProject(archive, dir / "copy");
    EXPECT_EQ(Tree(dir / "copy"), expected);

    // Entries are relative, use "/" and the repetitive file is deflated while the
    // noise is stored.
    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &err);
    ASSERT_NE(za, nullptr);
    zip_stat_t st;
    ASSERT_EQ(zip_stat(za, "RAW/Site_007.raw", 0, &st), 0);
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
    ASSERT_EQ(zip_stat(za, "SITE/deep/er/noise.lsf", 0, &st), 0);
    EXPECT_LE(st.comp_size, st.size + 16);
    zip_discard(za);

    // The archive opens in the common zip tools.
    if (std::system("command -v unzip >/dev/null 2>&1") == 0) {
        const std::string cmd = "unzip -tq '" + archive.string() + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
}

TEST(PackedProject, ArchiveOfACommonToolUnpacks) {
    TScratchFolder dir;
    fs::create_directories(dir / "into");
    ExtractPackedProject(kData + "made_by_zip_tool.ppf", dir / "into");
    EXPECT_EQ(ReadFileText(dir / "into/Creek.ini"), "[Direct Communications]\r\nBaud Rate=9600\r\n");
    EXPECT_EQ(ReadFileText(dir / "into/SITE/a.lsf"), std::string("\x00\x01\x02" "binary", 9));
    EXPECT_EQ(ReadFileText(dir / "into/SEN/probe.sen"), "sensor");
    EXPECT_TRUE(fs::is_directory(dir / "into/TXT/empty"));
}

TEST(PackedProject, HostileEntriesAreRefusedWholly) {
    const char* archives[] = {"hostile_dotdot.ppf", "hostile_absolute.ppf",
                              "hostile_backslash.ppf", "hostile_drive.ppf"};
    for (const char* name : archives) {
        TScratchFolder dir;
        fs::create_directories(dir / "a/b");
        try {
            ExtractPackedProject(kData + name, dir / "a/b");
            ADD_FAILURE() << name << " was extracted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("outside"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("escaped.txt"), std::string::npos) << e.what();
        }
        // Not even the harmless entry before it was written.
        EXPECT_TRUE(fs::is_empty(dir / "a/b")) << name;
        EXPECT_FALSE(fs::exists(dir / "a/escaped.txt")) << name;
        EXPECT_FALSE(fs::exists(dir / "escaped.txt")) << name;
    }
    EXPECT_FALSE(fs::exists("/tmp/orvane-escaped.txt"));
}

TEST(PackedProject, EntryNames) {
    struct Case {
        const char* name;
        const char* relative;  // nullptr: refused
    };
    const Case cases[] = {
        {"a/b.txt", "a/b.txt"},  {"a\\b.txt", "a/b.txt"}, {"./a//b", "a/b"},
        {"a/", "a"},             {"..", nullptr},         {"a/../../b", nullptr},
        {"a/..", nullptr},       {"/abs", nullptr},       {"\\abs", nullptr},
        {"c:rel", nullptr},      {"", nullptr},           {"a..b/c", "a..b/c"},
    };
    for (const Case& c : cases) {
        fs::path rel;
        const bool ok = SafeEntryPath(c.name, rel);
        EXPECT_EQ(ok, c.relative != nullptr) << c.name;
        if (ok && c.relative) {
            EXPECT_EQ(rel.generic_string(), c.relative) << c.name;
        }
    }
}

TEST(PackedProject, NotAnArchiveIsReported) {
    TScratchFolder dir;
    const fs::path bogus = dir.Write("bogus.ppf", "this is not a zip file at all");
    EXPECT_THROW(ExtractPackedProject(bogus, dir.Path()), std::runtime_error);
    EXPECT_THROW(ExtractPackedProject(dir / "missing.ppf", dir.Path()), std::runtime_error);
}

TEST(PackedProject, PackFlowRemovesRegValuesAndReportsAMissingFolder) {
    TScratchFolder dir;
    const TProjectEnvironment env = Env(dir);
    std::vector<std::string> errors;
    const TProjectHooks hooks = QuietHooks(&errors);
    MakeProject(dir, "Creek");
    dir.Write("Creek/RegValues.txt", "old settings");
    TPackDialog seen;
    // Cancelled dialog: nothing written, RegValues.txt gone all the same.
    EXPECT_FALSE(PackProject("Creek", (dir / "Creek/").string(), env, hooks,
                             [&](const TPackDialog& d, std::string&) {
                                 seen = d;
                                 return false;
                             }));
    EXPECT_FALSE(fs::exists(dir / "Creek/RegValues.txt"));
    EXPECT_TRUE(fs::is_directory(env.PackedProjectsFolder()));
    EXPECT_EQ(seen.InitialFolder, env.PackedProjectsFolder());
    EXPECT_EQ(seen.ProposedName, "Creek");
    EXPECT_EQ(seen.DefaultExt, "ppf");

    // An existing archive of the chosen name is replaced.
    const fs::path target = dir.Write("1log/PackedProjects/Creek.ppf", "stale");
    EXPECT_TRUE(PackProject("Creek", (dir / "Creek").string(), env, hooks,
                            [&](const TPackDialog&, std::string& chosen) {
                                chosen = target.string();
                                return true;
                            }));
    EXPECT_NE(ReadFileText(target), "stale");
    EXPECT_FALSE(fs::exists(target.parent_path() / "temp.zip"));
    EXPECT_TRUE(errors.empty());

    EXPECT_FALSE(PackProject("Gone", (dir / "Gone").string(), env, hooks,
                             [](const TPackDialog&, std::string&) { return true; }));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "The directory " + (dir / "Gone").string() + " does not exist");
}

TEST(PackedProject, Proposals) {
    TProjectEnvironment env;
    env.OneLogFolder = "/home/u/1log";
    EXPECT_EQ(ProposedProjectName("/x/y/Site.2024.ppf"), "Site");
    EXPECT_EQ(ProposedProjectName("C:\\packed\\Creek.ppf"), "Creek");
    EXPECT_EQ(ProposedProjectFolder(env, "Site"), "/home/u/1log/Site");
    EXPECT_EQ(ReplaceLastFolderComponent("/home/u/1log/MyNewProject", "Creek"), "/home/u/1log/Creek");
    EXPECT_EQ(ReplaceLastFolderComponent("C:\\1log\\MyNewProject", "Creek"), "C:\\1log\\Creek");
    EXPECT_EQ(FolderLastComponent("/home/u/picked/Brook/"), "Brook");
    EXPECT_EQ(DefaultNewProjectFolder(env), "/home/u/1log/MyNewProject");

    // The load-project-files window: every packed project of a folder, the name
    // without the extension only.
    TScratchFolder dir;
    dir.Write("b.ppf", "");
    dir.Write("Site.2024.PPF", "");
    dir.Write("notes.txt", "");
    const auto list = ListPackedProjects(env, dir.Path());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Name, "Site.2024");
    EXPECT_EQ(list[0].Folder, "/home/u/1log/Site.2024");
    EXPECT_EQ(list[1].File, (dir / "b.ppf").string());
}

TEST(PackedProject, UnpackRegistersActivatesAndAddsTheSampleSensor) {
    TScratchFolder dir;
    const TProjectEnvironment env = Env(dir);
    dir.Write("program/Samples/2.5VOLT.sen", "sample sensor");
    std::vector<std::string> errors;
    TProjectManager manager(env, QuietHooks(&errors));
    MakeProject(dir, "Creek");
    fs::remove(dir / "Creek/SEN/2.5VOLT.sen");
    dir.Write("Creek/RegValues.txt", "from an older version");
    fs::remove(dir / "Creek/Creek.ini");
    const fs::path archive = dir / "Creek.2024.ppf";
    WritePackedProject(dir / "Creek", archive);

    const std::string name = ProposedProjectName(archive.string());
    const std::string folder = (dir / "1log" / name).string();
    fs::create_directories(dir / "1log");
    for (int round = 0; round < 2; ++round) {
        const TUnpackResult r = UnpackProject(manager, archive.string(), name, folder);
        ASSERT_TRUE(r.Done) << (errors.empty() ? "" : errors.back());
        EXPECT_TRUE(r.Activation.Activated);
        EXPECT_TRUE(r.ShowProjectOptions);
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(manager.ActiveProject, "Creek");
    EXPECT_EQ(manager.ActiveProjectPath, folder);
    EXPECT_FALSE(manager.UnpackingProject);
    // Unpacked twice under one name: one section.
    const auto registered = ReadRegisteredProjects(env.ProjectsIniPath());
    EXPECT_EQ(std::count(registered.begin(), registered.end(), TRegisteredProject{"Creek", folder}), 1);
    EXPECT_EQ(ReadFileText(fs::path(folder) / "SEN/2.5VOLT.sen"), "sample sensor");
    EXPECT_EQ(ReadFileText(fs::path(folder) / "RAW/Site_007.raw"), std::string(20000, 'A') + "\r\n");
    // An archive of an older version gets an empty settings file.
    EXPECT_TRUE(fs::exists(fs::path(folder) / "Creek.ini"));
}

TEST(PackedProject, UnpackIntoAFolderThatCannotBeMade) {
    TScratchFolder dir;
    const TProjectEnvironment env = Env(dir);
    std::vector<std::string> errors;
    MakeProject(dir, "Creek");
    const fs::path archive = dir / "Creek.ppf";
    WritePackedProject(dir / "Creek", archive);

    // Only one level is created: a missing parent fails.
    TProjectManager manager(env, QuietHooks(&errors));
    const std::string folder = (dir / "no1log/Site").string();
    TUnpackResult r = UnpackProject(manager, archive.string(), "Site", folder);
    EXPECT_FALSE(r.Done);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "There was an error trying to create " + folder);
    EXPECT_FALSE(fs::exists(env.ProjectsIniPath()));

    // Declining to create the folder stops quietly.
    TProjectManager declining(env, QuietHooks(&errors, false));
    r = UnpackProject(declining, archive.string(), "Site", (dir / "Site").string());
    EXPECT_TRUE(r.Cancelled);
    EXPECT_FALSE(fs::exists(dir / "Site"));

    // A hostile archive registers nothing.
    fs::create_directories(dir / "H");
    r = UnpackProject(manager, kData + "hostile_dotdot.ppf", "H", (dir / "H").string());
    EXPECT_FALSE(r.Done);
    EXPECT_FALSE(fs::exists(env.ProjectsIniPath()));
    EXPECT_TRUE(fs::is_empty(dir / "H"));
}
