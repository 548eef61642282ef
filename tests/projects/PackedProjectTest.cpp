/*
 * Packs project folders into zip archives and unpacks them again inside scratch folders, then
 * compares the resulting trees, error texts and registered projects with what is expected. The
 * archive functions are called directly to check contents, entry names and size limits, while
 * PackProject and UnpackProject are driven through an environment rooted in the scratch folder and
 * hooks that collect error messages in a vector. Archives are packed from a small sample project,
 * read ready-made from the test data folder, or built entry by entry and then given false sizes.
 * Refused archives are checked mainly by what is left on disk: the target must look as it did
 * before the call, and the projects ini must not appear.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <limits>
#include <map>
#include <random>

#include "projects/PackedProjectArchive.h"
#include "projects/UnpackProjectUnit.h"
#include "support/ScratchFolder.h"
#include "ZipFixtures.h"
#include "util/FileUtils.h"
#include "util/IniFile.h"

namespace {

// The macro must expand to a string literal, because it is joined to the next literal at compile
// time. The trailing slash lets tests append a bare file name.
const std::string kData = ORVANE_TEST_DATA "/projects/";

// Every file (relative path -> bytes) and every folder ("path/" -> "") of a tree.
std::map<std::string, std::string> Tree(const fs::path& root) {
    // Directory iteration has no fixed order; the sorted map makes two trees comparable with ==
    // and shows missing, extra and changed entries alike.
    std::map<std::string, std::string> tree;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        // Keys are relative to the root, so trees below two different folders compare equal when
        // their contents match.
        const std::string rel = e.path().lexically_relative(root).generic_string();
        // The added slash keeps an empty folder "AVG/" distinct from an empty file "AVG", which
        // would otherwise both map to an empty string.
        if (e.is_directory())
            tree[rel + "/"] = "";
        else
            tree[rel] = ReadFileText(e.path());
    }
    return tree;
}

// The fixed seed gives the same bytes on every run. One generator output is cut down to one char,
// which leaves noise that deflate cannot usefully shrink.
std::string Incompressible(size_t n) {
    std::mt19937 rng(42);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// A project with sub-folders, an empty folder, binary and text files.
void MakeProject(const TScratchFolder& dir, const std::string& name) {
    // The settings file carries the project's name, so "Creek" gives Creek/Creek.ini; the unpack
    // tests look for it under that rule.
    dir.Write(name + "/" + name + ".ini", "[Direct Communications]\r\nBaud Rate=9600\r\n");
    // 20002 bytes, nearly all the same letter, so compression clearly pays off for this file.
    dir.Write(name + "/RAW/Site_007.raw", std::string(20000, 'A') + "\r\n");
    dir.Write(name + "/SITE/deep/er/noise.lsf", Incompressible(5000));
    dir.Write(name + "/SEN/2.5VOLT.sen", "[Sensor]\r\n");
    // Nothing is written into AVG, so it survives a round trip only if the archive records folders
    // as entries of their own.
    fs::create_directories(dir / (name + "/AVG"));
}

// Keeps the folders of the environment below the scratch folder. Only the program and temp folders
// are created; 1log is left out, so a test that unpacks into it has to make it first.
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

// The hooks keep the raw pointer, so the vector must outlive them and a manager built from them.
// The answer to Confirm is fixed when the hooks are made, and Sleep returns at once so that no
// test waits.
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
    // The upper-case extension one folder down shows that the exclusion ignores case and reaches
    // below the top level.
    dir.Write("Creek/SITE/older.PPF", "older archive");
    // Taken before packing, then reduced by the two archives, so the expectation does not depend
    // on anything the packer does.
    auto expected = Tree(dir / "Creek");
    expected.erase("old.ppf");
    expected.erase("SITE/older.PPF");

    const fs::path archive = dir / "out/Creek.ppf";
    fs::create_directories(archive.parent_path());
    WritePackedProject(dir / "Creek", archive);
    // The temporary name beside the archive must be gone once packing has succeeded.
    EXPECT_FALSE(fs::exists(dir / "out/temp.zip"));

    fs::create_directories(dir / "copy");
    ExtractPackedProject(archive, dir / "copy");
    EXPECT_EQ(Tree(dir / "copy"), expected);

    // Entries are relative, use "/" and the repetitive file is deflated while the
    // noise is stored.
    int err = 0;
    // On failure zip_open returns null, so the check after it has to end the test before zip_stat
    // is given the handle.
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &err);
    ASSERT_NE(za, nullptr);
    zip_stat_t st;
    // With flags 0 the name must match exactly. Finding it therefore proves that the entry has no
    // leading folder and uses forward slashes.
    ASSERT_EQ(zip_stat(za, "RAW/Site_007.raw", 0, &st), 0);
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
    ASSERT_EQ(zip_stat(za, "SITE/deep/er/noise.lsf", 0, &st), 0);
    // Looks at the size rather than the method: 5000 bytes of noise may take at most 5016 in the
    // archive.
    EXPECT_LE(st.comp_size, st.size + 16);
    // Closes the archive without writing anything back.
    zip_discard(za);

    // The archive opens in the common zip tools.
    if (std::system("command -v unzip >/dev/null 2>&1") == 0) {
        // The -t option checks the entries without extracting them. This part runs only where
        // unzip is installed, so the test does not depend on it.
        const std::string cmd = "unzip -tq '" + archive.string() + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
}

TEST(PackedProject, ArchiveOfACommonToolUnpacks) {
    TScratchFolder dir;
    fs::create_directories(dir / "into");
    ExtractPackedProject(kData + "made_by_zip_tool.ppf", dir / "into");
    EXPECT_EQ(ReadFileText(dir / "into/Creek.ini"), "[Direct Communications]\r\nBaud Rate=9600\r\n");
    // The length is needed because the data starts with a zero byte, where a plain C string would
    // end: three bytes plus the six of "binary" make 9. The literal is split because the "b" would
    // otherwise be read as another hex digit of \x02.
    EXPECT_EQ(ReadFileText(dir / "into/SITE/a.lsf"), std::string("\x00\x01\x02" "binary", 9));
    EXPECT_EQ(ReadFileText(dir / "into/SEN/probe.sen"), "sensor");
    // A folder without files in it must be created from its own entry.
    EXPECT_TRUE(fs::is_directory(dir / "into/TXT/empty"));
}

TEST(PackedProject, HostileEntriesAreRefusedWholly) {
    const char* archives[] = {"hostile_dotdot.ppf", "hostile_absolute.ppf",
                              "hostile_backslash.ppf", "hostile_drive.ppf"};
    for (const char* name : archives) {
        TScratchFolder dir;
        // The target lies two levels down, so an entry that climbs one or two levels would land at
        // a place inside the scratch folder that is checked below.
        fs::create_directories(dir / "a/b");
        try {
            ExtractPackedProject(kData + name, dir / "a/b");
            // Records the failure without throwing, so the checks below and the remaining archives
            // still run.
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
    // This path lies outside the scratch folder, so a file left there by an earlier run would fail
    // the check too.
    EXPECT_FALSE(fs::exists("/tmp/orvane-escaped.txt"));
}

TEST(PackedProject, EntryNames) {
    struct Case {
        const char* name;
        const char* relative;  // nullptr: refused
    };
    // Backslashes count as separators, and empty or "." parts are dropped, so "./a//b" becomes
    // "a/b". A ".." part is refused even in "a/..", which would land on the target folder itself,
    // while "a..b" passes because the dots are only part of a name. Control characters, including
    // 0x7f, are refused, but UTF-8 bytes above that pass.
    const Case cases[] = {
        {"a/b.txt", "a/b.txt"},  {"a\\b.txt", "a/b.txt"}, {"./a//b", "a/b"},
        {"a/", "a"},             {"..", nullptr},         {"a/../../b", nullptr},
        {"a/..", nullptr},       {"/abs", nullptr},       {"\\abs", nullptr},
        {"c:rel", nullptr},      {"", nullptr},           {"a..b/c", "a..b/c"},
        {"a\nb", nullptr},       {"SITE/x\r", nullptr},   {"tab\tx", nullptr},
        {"del\x7f", nullptr},    {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const Case& c : cases) {
        fs::path rel;
        const bool ok = SafeEntryPath(c.name, rel);
        EXPECT_EQ(ok, c.relative != nullptr) << c.name;
        // The path is compared only when the name was both accepted and expected to be; a wrong
        // verdict has already been recorded by the check above.
        if (ok && c.relative) {
            EXPECT_EQ(rel.generic_string(), c.relative) << c.name;
        }
    }
}

TEST(PackedProject, NotAnArchiveIsReported) {
    TScratchFolder dir;
    const fs::path bogus = dir.Write("bogus.ppf", "this is not a zip file at all");
    // Unreadable content and an absent file give the same exception type, which is also the one
    // caught for refused entries in the other tests.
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
                                 // Copies the proposal out, because the dialog data is checked
                                 // after PackProject has returned.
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
    // Returning true accepts the dialog, and the path put into chosen is where the archive goes.
    EXPECT_TRUE(PackProject("Creek", (dir / "Creek").string(), env, hooks,
                            [&](const TPackDialog&, std::string& chosen) {
                                chosen = target.string();
                                return true;
                            }));
    EXPECT_NE(ReadFileText(target), "stale");
    EXPECT_FALSE(fs::exists(target.parent_path() / "temp.zip"));
    EXPECT_TRUE(errors.empty());

    // The dialog would accept, yet the missing folder makes the call return false and report
    // exactly one error.
    EXPECT_FALSE(PackProject("Gone", (dir / "Gone").string(), env, hooks,
                             [](const TPackDialog&, std::string&) { return true; }));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "The directory " + (dir / "Gone").string() + " does not exist");
}

TEST(PackedProject, Proposals) {
    TProjectEnvironment env;
    env.OneLogFolder = "/home/u/1log";
    // The proposed name ends at the first dot, so "Site.2024.ppf" gives "Site". The list further
    // down removes just the extension and keeps "Site.2024".
    EXPECT_EQ(ProposedProjectName("/x/y/Site.2024.ppf"), "Site");
    // Backslashes separate folders here on every platform, so a Windows path yields its last part
    // as well.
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
    // The extension matches in either case and notes.txt is left out. "Site.2024" is expected
    // before "b", as in byte order; a sort that ignored case would turn the two around.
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
    // With the sensor file missing from the archive, the copy found after unpacking can only come
    // from the program's Samples folder.
    fs::remove(dir / "Creek/SEN/2.5VOLT.sen");
    dir.Write("Creek/RegValues.txt", "from an older version");
    fs::remove(dir / "Creek/Creek.ini");
    const fs::path archive = dir / "Creek.2024.ppf";
    WritePackedProject(dir / "Creek", archive);

    // "Creek.2024.ppf" yields "Creek", which becomes both the project name and the last part of
    // the folder.
    const std::string name = ProposedProjectName(archive.string());
    const std::string folder = (dir / "1log" / name).string();
    fs::create_directories(dir / "1log");
    // The second round unpacks over the folder and the registration left by the first, and must
    // succeed just the same.
    for (int round = 0; round < 2; ++round) {
        const TUnpackResult r = UnpackProject(manager, archive.string(), name, folder);
        // The message is built only when the check fails, and a failure may come without an error
        // text, so back() is guarded against an empty vector.
        ASSERT_TRUE(r.Done) << (errors.empty() ? "" : errors.back());
        EXPECT_TRUE(r.Activation.Activated);
        EXPECT_TRUE(r.ShowProjectOptions);
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(manager.ActiveProject, "Creek");
    EXPECT_EQ(manager.ActiveProjectPath, folder);
    // The flag must be down again once the unpack is over.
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
    // The parent no1log is never created, so making the last folder fails even though the hook
    // confirms.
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
    // The folder already exists, so it is the extraction that fails here and not the creation of
    // the folder. The valid name "H" rules out a refusal of the name.
    r = UnpackProject(manager, kData + "hostile_dotdot.ppf", "H", (dir / "H").string());
    EXPECT_FALSE(r.Done);
    EXPECT_FALSE(fs::exists(env.ProjectsIniPath()));
    EXPECT_TRUE(fs::is_empty(dir / "H"));
}

TEST(PackedProject, UnpackedSizeIsLimitedBeforeAnythingIsWritten) {
    TScratchFolder dir;
    const fs::path archive = dir / "Big.ppf";
    MakeZip(archive, {{"Big.ini", "x"}, {"RAW/zeros.raw", std::string(1 << 20, '\0')},
                      {"RAW/b.raw", std::string(999, '\0')}});
    // The sum of the three entries: 1 + 1048576 + 999 = 1049576 bytes.
    const uint64_t total = (1 << 20) + 1000;
    // A file already in the target shows that a refused archive changes nothing there.
    dir.Write("into/keep.txt", "old");
    struct Case {
        uint64_t Limit;
        bool Extracted;
    };
    // The limit is inclusive: one byte less than the total is refused, the exact total passes. The
    // passing case must stay last, because it fills the folder that the refused cases expect to
    // hold just keep.txt.
    for (const Case& c : {Case{total - 1, false}, Case{1000, false}, Case{total, true}}) {
        try {
            // The last argument is the text that tells the user which setting to change; it has to
            // turn up in the message.
            ExtractPackedProject(archive, dir / "into", c.Limit, "\"Max Unpacked MB\" somewhere");
            EXPECT_TRUE(c.Extracted) << c.Limit;
            EXPECT_EQ(fs::file_size(dir / "into/RAW/zeros.raw"), 1u << 20);
        } catch (const std::runtime_error& e) {
            EXPECT_FALSE(c.Extracted) << c.Limit << ": " << e.what();
            const std::string m = e.what();
            EXPECT_NE(m.find("\"Max Unpacked MB\" somewhere"), std::string::npos) << m;
            EXPECT_NE(m.find("Nothing was extracted"), std::string::npos) << m;
            EXPECT_EQ(Tree(dir / "into"), (std::map<std::string, std::string>{{"keep.txt", "old"}}));
        }
    }

    // Sizes beyond the free space of the file system are refused whatever the limit.
    const uint64_t available = fs::space(dir.Path()).available;
    // Dividing rounds down, so one more entry already exceeds the free space and a second leaves a
    // margin if space is freed meanwhile. With 10000000000 bytes free the quotient is 2, and 4
    // entries declare 17179869176 bytes.
    const uint64_t count = available / 0xFFFFFFFEu + 2;
    // More than 5000 entries are needed from roughly 21 TB of free space. Skipping returns from
    // the test here, after the limit checks above have run.
    if (count > 5000) GTEST_SKIP() << "too much free space to declare";
    std::vector<TZipFixtureEntry> entries;
    for (uint64_t i = 0; i < count; ++i) entries.push_back({"f" + std::to_string(i), "tiny"});
    const fs::path huge = dir / "Huge.ppf";
    MakeZip(huge, entries);
    // Just the declared sizes are raised; the stored content stays at four bytes per entry, so the
    // fixture itself needs little space.
    for (const auto& e : entries) PatchDeclaredSize(huge, e.Name, 0xFFFFFFFEu);
    fs::create_directories(dir / "huge");
    try {
        // The highest possible limit leaves the free space as the reason to refuse.
        ExtractPackedProject(huge, dir / "huge", std::numeric_limits<uint64_t>::max());
        ADD_FAILURE() << "an archive larger than the free space was extracted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("are free in"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_empty(dir / "huge"));
}

TEST(PackedProject, AnEntryThatInflatesBeyondItsSizeUndoesTheWholeUnpack) {
    TScratchFolder dir;
    const fs::path archive = dir / "Liar.ppf";
    // Entries stand before and after the false one: keep.txt would replace an existing file,
    // SITE/new.lsf would join an existing folder, and RAW and TXT would be new folders. Undoing
    // the unpack has to cover these different cases.
    MakeZip(archive, {{"keep.txt", "new"}, {"SITE/new.lsf", "site"},
                      {"RAW/zeros.raw", std::string(4 << 20, '\0')}, {"TXT/after.prn", "after"}});
    // The entry really holds 4194304 bytes. Declaring 1000 gets it past the size checks made
    // beforehand, so the mismatch shows only while it is being inflated.
    PatchDeclaredSize(archive, "RAW/zeros.raw", 1000);
    dir.Write("into/keep.txt", "old");
    dir.Write("into/SITE/other.lsf", "other");
    const auto before = Tree(dir / "into");
    try {
        ExtractPackedProject(archive, dir / "into");
        ADD_FAILURE() << "extracted";
    } catch (const std::runtime_error& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("RAW/zeros.raw"), std::string::npos) << m;
        EXPECT_NE(m.find("inflates beyond the 1000 bytes it declared"), std::string::npos) << m;
        EXPECT_EQ(m.find('\n'), std::string::npos) << m;
    }
    // The files that were there are untouched, and no temporary or new folder is left.
    EXPECT_EQ(Tree(dir / "into"), before);
}

TEST(PackedProject, SymbolicLinkAndClimbingEntriesStayInside) {
    struct Case {
        const char* What;
        // The third member of an entry, where given, marks it as a symbolic link whose content is
        // the target.
        std::vector<TZipFixtureEntry> Entries;
        bool Extracted;
    };
    // Links pointing outside do not make an archive fail, since they come out as text files. The
    // second case is refused because its second entry needs "link" as a folder while the first has
    // taken that name for a file.
    const Case cases[] = {
        {"links", {{"up", "../../outside", true}, {"abs", "/etc", true}}, true},
        {"a file through a link", {{"link", "..", true}, {"link/escaped.txt", "x"}}, false},
        {"climbing name", {{"ok.txt", "x"}, {"a/../../escaped.txt", "x"}}, false},
        {"absolute name", {{"ok.txt", "x"}, {"/tmp/orvane-escaped.txt", "x"}}, false},
        {"line break", {{"ok.txt", "x"}, {"SITE/a\n[Evil].lsf", "x"}}, false},
    };
    for (const Case& c : cases) {
        TScratchFolder dir;
        MakeZip(dir / "x.ppf", c.Entries);
        fs::create_directories(dir / "a/b");
        bool extracted = true;
        try {
            ExtractPackedProject(dir / "x.ppf", dir / "a/b");
        } catch (const std::runtime_error& e) {
            extracted = false;
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << c.What << ": " << e.what();
        }
        EXPECT_EQ(extracted, c.Extracted) << c.What;
        if (!extracted) EXPECT_TRUE(fs::is_empty(dir / "a/b")) << c.What;
        // A link entry is written as a plain file holding its target text.
        for (const auto& e : fs::recursive_directory_iterator(dir / "a/b"))
            EXPECT_FALSE(e.is_symlink()) << c.What << ": " << e.path();
        // The "links" case is the one expected to extract, so the file "up" can be read here.
        if (extracted) EXPECT_EQ(ReadFileText(dir / "a/b/up"), "../../outside");
        EXPECT_FALSE(fs::exists(dir / "a/escaped.txt")) << c.What;
        EXPECT_FALSE(fs::exists(dir / "escaped.txt")) << c.What;
        EXPECT_FALSE(fs::exists("/tmp/orvane-escaped.txt")) << c.What;
    }
}

TEST(PackedProject, UnpackRefusesNamesThatAreNotOneFolderName) {
    TScratchFolder dir;
    const TProjectEnvironment env = Env(dir);
    MakeProject(dir, "Creek");
    const fs::path archive = dir / "Creek.ppf";
    WritePackedProject(dir / "Creek", archive);
    fs::create_directories(dir / "1log");
    const std::string hostile[] = {"../../escaped", "../escaped", (dir / "escaped").string(),
                                   "sub/escaped", "sub\\escaped", "..", ".", "",
                                   "x\n[Evil]\nPath=/tmp", "x\r", std::string("bell\x07"),
                                   "del\x7f"};
    for (const std::string& name : hostile) {
        // A new vector for each name keeps the counts exact: one error after the unpack, two after
        // the attempt to create a project.
        std::vector<std::string> errors;
        TProjectManager manager(env, QuietHooks(&errors));
        // The folder is a usable one with an existing parent, so the name alone can cause the
        // refusal.
        const TUnpackResult r = UnpackProject(manager, archive.string(), name, (dir / "1log/Into").string());
        EXPECT_FALSE(r.Done) << name;
        ASSERT_EQ(errors.size(), 1u) << name;
        EXPECT_NE(errors[0].find("cannot be a project name"), std::string::npos) << errors[0];
        // Names holding line breaks must not carry them into the message, which has to stay on one
        // line.
        EXPECT_EQ(errors[0].find('\n'), std::string::npos) << errors[0];
        // A new project of that name is refused the same way.
        EXPECT_FALSE(manager.CreateNewProject(name, (dir / "1log/New").string())) << name;
        EXPECT_EQ(errors.size(), 2u) << name;
        EXPECT_FALSE(fs::exists(dir / "1log/Into")) << name;
        EXPECT_FALSE(fs::exists(dir / "1log/New")) << name;
        EXPECT_FALSE(fs::exists(env.ProjectsIniPath())) << name;
        // The settings file is named after the project, so "../../escaped" below 1log/Into would
        // end up as escaped.ini in the scratch folder.
        EXPECT_FALSE(fs::exists(dir / "escaped.ini")) << name;
        EXPECT_FALSE(fs::exists(dir / "escaped")) << name;
    }
    // Spaces, inner dots, brackets and UTF-8 letters are allowed; an empty refusal text means the
    // name is accepted.
    for (const char* name : {"Creek", "Site 2024", "a.b", "caf\xc3\xa9", "[x]"})
        EXPECT_EQ(ProjectNameRefusal(name), "") << name;
}

TEST(PackedProject, TheUnpackLimitIsASettingOfTheProgramFolder) {
    TScratchFolder dir;
    const TProjectEnvironment env = Env(dir);
    // No registry.ini exists yet, so the default applies.
    EXPECT_EQ(MaxUnpackedBytes(env), DefaultMaxUnpackedBytes);
    // 4096 MB is 2 to the power of 32 bytes, which does not fit into 32 bits, hence the cast
    // before the shift.
    EXPECT_EQ(DefaultMaxUnpackedBytes, uint64_t(4096) << 20);
    struct Case {
        const char* Value;
        uint64_t Bytes;
    };
    // The setting may raise the limit above the default, as 10240 does. Zero, negative and
    // non-numeric values fall back to the default instead of meaning no space or no limit.
    for (const Case& c : {Case{"1", 1u << 20}, Case{"10240", uint64_t(10240) << 20},
                          Case{"0", DefaultMaxUnpackedBytes}, Case{"-3", DefaultMaxUnpackedBytes},
                          Case{"lots", DefaultMaxUnpackedBytes}}) {
        // The file is rewritten for each case while env stays the same, so the setting has to be
        // read afresh on each call.
        dir.Write("program/registry.ini",
                  std::string("[Packed Projects]\r\nMax Unpacked MB=") + c.Value + "\r\n");
        EXPECT_EQ(MaxUnpackedBytes(env), c.Bytes) << c.Value;
    }

    // The unpack flow applies it, and a folder it made for the refused archive goes again.
    dir.Write("program/registry.ini", "[Packed Projects]\r\nMax Unpacked MB=1\r\n");
    // Two megabytes of zeros make a tiny archive, but its declared size is twice the limit of 1
    // MB.
    MakeZip(dir / "Big.ppf", {{"RAW/zeros.raw", std::string(2 << 20, '\0')}});
    std::vector<std::string> errors;
    TProjectManager manager(env, QuietHooks(&errors));
    fs::create_directories(dir / "1log");
    const TUnpackResult r = UnpackProject(manager, (dir / "Big.ppf").string(), "Big",
                                          (dir / "1log/Big").string());
    EXPECT_FALSE(r.Done);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("more than the 1 MB allowed"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(MaxUnpackedSetting), std::string::npos) << errors[0];
    EXPECT_FALSE(fs::exists(dir / "1log/Big"));
    EXPECT_FALSE(fs::exists(env.ProjectsIniPath()));
}

// The settings packed with a project come along under the new name, with the
// paths that pointed into the packing machine's project folder moved to the new
// place; no copy holding the old paths is left behind.
TEST(PackedProject, UnpackCarriesTheSettingsToTheNewPlace) {
    struct Case {
        const char* Name;      // unpacked under this name
        std::string OldFolder; // as the packing machine wrote it
        char Sep;
    };
    TScratchFolder dir;
    // Covers a new name, an unchanged name, and a Windows path with backslashes. The old folders
    // are never created on disk, since the project itself is made in another scratch folder; the
    // paths can only be moved by comparing text.
    const Case cases[] = {{"Brook", (dir / "Creek").string(), '/'},
                          {"Creek", (dir / "Creek").string(), '/'},
                          {"Brook", "C:\\1log\\Creek", '\\'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " from " + c.OldFolder);
        TScratchFolder work;
        const TProjectEnvironment env = Env(work);
        const std::string old = c.OldFolder + c.Sep;
        MakeProject(work, "Creek");
        work.Write("Creek/FMT/std.fmt", "[Format]\r\n");
        // Replaces the settings written by MakeProject. Of the paths below the old folder only
        // FMT/std.fmt is packed; the other two are expected to be moved although their files do
        // not exist.
        work.Write("Creek/Creek.ini",
                   "[Direct Communications]\r\nBaud Rate=9600\r\n"
                   "[Data Processing]\r\nDefault Format File=" + old + "FMT" + c.Sep + "std.fmt\r\n"
                   "Custom Unit Library=" + old + "CustomUnits.xml\r\n"
                   "Outside=/srv/shared/units.xml\r\n"
                   "[Modem Communications]\r\nDefault Phone Book=" + old + "Phonebook.ini\r\n");
        const fs::path archive = work / "Creek.ppf";
        WritePackedProject(work / "Creek", archive);

        std::vector<std::string> errors;
        TProjectManager manager(env, QuietHooks(&errors));
        fs::create_directories(work / "1log");
        const fs::path folder = work / "1log" / c.Name;
        const TUnpackResult r = UnpackProject(manager, archive.string(), c.Name, folder.string());
        ASSERT_TRUE(r.Done) << (errors.empty() ? "" : errors.back());
        EXPECT_TRUE(errors.empty()) << errors.front();

        // The settings must be found under the new name, so Creek.ini from the archive becomes
        // Brook.ini when unpacked as "Brook".
        const TIniFile ini((folder / (std::string(c.Name) + ".ini")).string());
        EXPECT_EQ(ini.ReadInteger("Direct Communications", "Baud Rate", 0), 9600);
        // The part after the old folder takes on the local separator too:
        // "C:\1log\Creek\FMT\std.fmt" ends as FMT/std.fmt below the new folder.
        EXPECT_EQ(ini.ReadString("Data Processing", "Default Format File", ""),
                  (folder / "FMT/std.fmt").string());
        EXPECT_EQ(ini.ReadString("Data Processing", "Custom Unit Library", ""),
                  (folder / "CustomUnits.xml").string());
        // A path that does not start with the old project folder stays as it was.
        EXPECT_EQ(ini.ReadString("Data Processing", "Outside", ""), "/srv/shared/units.xml");
        EXPECT_EQ(ini.ReadString("Modem Communications", "Default Phone Book", ""),
                  (folder / "Phonebook.ini").string());
        // Under an unchanged name Creek.ini is the live settings file, so its absence is checked
        // only after a rename.
        if (std::string(c.Name) != "Creek") EXPECT_FALSE(fs::exists(folder / "Creek.ini"));
        // The activation read them.
        EXPECT_EQ(manager.CurrentProject.ComSettings.Direct.BaudRate, 9600);
        EXPECT_EQ(manager.CurrentProject.Options.DefaultFormatFile, (folder / "FMT/std.fmt").string());
    }
}
