/*
 * Checks how default file names are made from a logger's number, its description and a date, and
 * how a logger's newest site file is found again. A base name is built first, then suffixes are
 * tried until no related file holds the name; when they run out, the user is asked through
 * TFileNamePrompt. Site names look at four folders, transfer names only at their own files.
 * Descriptions come from header bytes, so the last test feeds in separators, control characters
 * and overlong text.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "projects/SiteFileNaming.h"
#include "support/ScratchFolder.h"

namespace {

const TDateTime kJan5 = EncodeDate(2024, 1, 5);
const TSiteNameLogger kBridge{7, "Bridge     "};

// Dir has to be declared before Folders, because members are initialised in declaration order and
// Folders is built from Dir.
struct TFolders {
    TScratchFolder Dir;
    TSiteNamingFolders Folders{Dir / "SITE", Dir / "CSV", Dir / "RAW", Dir / "NOTE"};
};

}  // namespace

TEST(SiteNaming, BaseNameAndSuffixes) {
    EXPECT_EQ(SiteBaseName(kBridge, kJan5), "Site_007_Bridge_Jan_05_2024");
    // The description loses its outer spaces and a sector adds its own part before the date.
    // Numbers are padded to three digits but not cut, as 1234 below shows.
    EXPECT_EQ(SiteBaseName({123, " Creek "}, EncodeDate(2023, 12, 31), 4),
              "Site_123_Creek_Sector_4_Dec_31_2023");
    EXPECT_EQ(SiteBaseName({1234, "X"}, kJan5), "Site_1234_X_Jan_05_2024");
    // Suffixes count like spreadsheet columns, with no zero digit: 26 single letters, then 26 * 26
    // pairs, so 27 is AA, 53 is BA and 26 + 676 = 702 is ZZ, the last one. Index 0 is the bare
    // name.
    const std::pair<int, const char*> suffixes[] = {{0, ""},   {1, "A"},   {26, "Z"},  {27, "AA"},
                                                    {28, "AB"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}};
    for (const auto& [index, text] : suffixes) EXPECT_EQ(SiteNameSuffix(index), text) << index;
}

TEST(SiteNaming, HeaderBytesGiveNumberAndName) {
    TSiteHeaderBytes h{};
    h[0] = 42;
    // The bytes 0, 127 and 9 each become a space and the name keeps its 11 characters; trimming is
    // left to SiteBaseName.
    const uint8_t name[11] = {'R', 'i', 'v', 0, 'e', 127, 'r', ' ', 9, ' ', ' '};
    std::copy(name, name + 11, h.begin() + 1);
    const TSiteNameLogger logger = SiteNameLoggerFromHeader(h);
    EXPECT_EQ(logger.UnitNumber, 42);
    EXPECT_EQ(logger.UnitDescription, "Riv e r    ");
}

TEST(SiteNaming, AnyMemberOfTheBaseTakesTheName) {
    struct Case {
        const char* existing;  // relative to the scratch folder
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "SITE/Site_007_Bridge_Jan_05_2024.lsf"},
        {"SITE/Site_007_Bridge_Jan_05_2024.lsf", "SITE/Site_007_Bridge_Jan_05_2024A.lsf"},
        {"CSV/Site_007_Bridge_Jan_05_2024.csv", "SITE/Site_007_Bridge_Jan_05_2024A.lsf"},
        {"RAW/Site_007_Bridge_Jan_05_2024.raw", "SITE/Site_007_Bridge_Jan_05_2024A.lsf"},
        {"NOTE/Site_007_Bridge_Jan_05_2024.pad", "SITE/Site_007_Bridge_Jan_05_2024A.lsf"},
        // Another extension in a member folder does not count.
        {"NOTE/Site_007_Bridge_Jan_05_2024.raw", "SITE/Site_007_Bridge_Jan_05_2024.lsf"},
    };
    for (const Case& c : cases) {
        // Fresh folders for each case, so a file written for one can't take a name in the next.
        TFolders f;
        if (c.existing) f.Dir.Write(c.existing, "x");
        EXPECT_EQ(DefaultSiteFileName(kBridge, f.Folders, kJan5, 0, {}), (f.Dir / c.expected).string())
            << (c.existing ? c.existing : "none");
    }
    // Suffixes run on through the taken ones, members of any folder mixed.
    TFolders f;
    f.Dir.Write("SITE/Site_007_Bridge_Jan_05_2024.lsf", "x");
    f.Dir.Write("RAW/Site_007_Bridge_Jan_05_2024A.raw", "x");
    // With the bare name and A already taken, this fills B to Z, which leaves AA as the first free
    // suffix.
    for (char c = 'B'; c <= 'Z'; ++c)
        f.Dir.Write(std::string("CSV/Site_007_Bridge_Jan_05_2024") + c + ".csv", "x");
    EXPECT_EQ(DefaultSiteFileName(kBridge, f.Folders, kJan5, 0, {}),
              (f.Dir / "SITE/Site_007_Bridge_Jan_05_2024AA.lsf").string());
}

TEST(SiteNaming, AllNamesTakenAsksTheUser) {
    TFolders f;
    const std::string base = "Site_007_Bridge_Jan_05_2024";
    // Takes all 703 names, the bare one and the 702 suffixes, so that the search has nothing left
    // and turns to the prompt.
    for (int i = 0; i <= 702; ++i) f.Dir.Touch("SITE/" + base + SiteNameSuffix(i) + ".lsf");

    std::vector<std::string> reports;
    // The first answer names an existing file and must be refused with a report and a second
    // question; the next one is free and is returned as given.
    std::vector<std::string> answers = {(f.Dir / "SITE" / (base + ".lsf")).string(),
                                        (f.Dir / "SITE/mine.lsf").string()};
    size_t asked = 0;
    TFileNamePrompt prompt;
    prompt.Report = [&](const std::string& m) { reports.push_back(m); };
    prompt.ChooseFile = [&](const fs::path& folder, const std::string& proposed,
                            const std::string& ext, std::string& chosen) {
        EXPECT_EQ(folder, f.Dir / "SITE");
        EXPECT_EQ(proposed, base);
        EXPECT_EQ(ext, "lsf");
        if (asked >= answers.size()) return false;
        chosen = answers[asked++];
        return true;
    };
    EXPECT_EQ(DefaultSiteFileName(kBridge, f.Folders, kJan5, 0, prompt), answers[1]);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0],
              "Orvane could not create a site file using its default naming structure, Please "
              "provide a site file name. The additional files will also be given this filename.");
    EXPECT_EQ(reports[1], "The file " + answers[0] + " already exists please choose a different file");

    // Cancelling gives an empty name.
    answers.clear();
    // With no answers left, ChooseFile returns false at once, which is how the prompt signals a
    // cancel.
    asked = 0;
    EXPECT_EQ(DefaultSiteFileName(kBridge, f.Folders, kJan5, 0, prompt), "");
}

TEST(SiteNaming, TransferNamesCheckOnlyTheirOwnFiles) {
    TScratchFolder dir;
    const std::string base = "Site_007_Bridge_Jan_05_2024";
    // A site file of the base does not take a transfer name.
    dir.Write("SITE/" + base + ".lsf", "x");
    EXPECT_EQ(DefaultCmtFileName(kBridge, dir.Path(), kJan5, {}),
              (dir / ("CMT/" + base + ".cmt")).string());
    dir.Write("CMT/" + base + ".cmt", "x");
    EXPECT_EQ(DefaultCmtFileName(kBridge, dir.Path(), kJan5, {}),
              (dir / ("CMT/" + base + "A.cmt")).string());
    // The sector form looks for "_Sector_1.cmt" and returns no extension.
    EXPECT_EQ(DefaultCmtFileNameForSectors(kBridge, dir.Path(), kJan5, {}),
              (dir / ("CMT/" + base)).string());
    dir.Write("CMT/" + base + "_Sector_1.cmt", "x");
    EXPECT_EQ(DefaultCmtFileNameForSectors(kBridge, dir.Path(), kJan5, {}),
              (dir / ("CMT/" + base + "A")).string());
}

TEST(SiteNaming, MostRecentSiteFileOfALogger) {
    TScratchFolder dir;
    const auto now = fs::file_time_type::clock::now();
    // Sets the modification time explicitly, since files written in quick succession could share
    // one. The decoys are made newer than the expected file, so a filter that let one through
    // would return it.
    auto put = [&](const std::string& name, int minutesAgo) {
        const fs::path p = dir.Write("SITE/" + name, "x");
        fs::last_write_time(p, now - std::chrono::minutes(minutesAgo));
        return p.string();
    };
    put("Site_007_Bridge_Jan_05_2024.lsf", 30);
    const std::string newest = put("Site_007_Bridge_Feb_01_2024A.lsf", 10);
    put("Site_007_Bridge_Mar_01_2024.LSF.bak", 1);  // not a site file
    put("Site_008_Bridge_Mar_01_2024.lsf", 1);      // another logger
    put("Site_007_Creek_Mar_01_2024.lsf", 1);       // another name
    put("notes.txt", 0);
    EXPECT_EQ(FindMostRecentSiteFile(kBridge, dir / "SITE"), newest);
    EXPECT_EQ(FindMostRecentSiteFile({9, "None"}, dir / "SITE"), "");
    EXPECT_EQ(FindMostRecentSiteFile(kBridge, dir / "missing"), "");
    // In scanner mode the scanner's site file wins when it exists.
    const std::string scanner = put("scan.lsf", 100);
    // The scanner's file is the oldest and doesn't carry the logger's name, yet it wins; a path
    // that doesn't exist falls back to the normal search.
    EXPECT_EQ(FindMostRecentSiteFile(kBridge, dir / "SITE", scanner), scanner);
    EXPECT_EQ(FindMostRecentSiteFile(kBridge, dir / "SITE", (dir / "gone.lsf").string()), newest);
}

TEST(SiteNaming, SingleLoggerEditionUsesMyLoggerData) {
    TProjectEnvironment env;
    env.DocumentsFolder = "/home/u/Documents";
    env.Edition = peSingleLogger;
    const TSiteNamingFolders f = SiteNamingFolders(env, "/p");
    for (const fs::path& p : {f.Site, f.Csv, f.Raw, f.Note})
        EXPECT_EQ(p, fs::path("/home/u/Documents/My Logger Data"));
    env.Edition = peFull;
    const TSiteNamingFolders g = SiteNamingFolders(env, "/p");
    EXPECT_EQ(g.Site, fs::path("/p/SITE"));
    EXPECT_EQ(g.Note, fs::path("/p/NOTE"));
}

// A logger's description is whatever the logger sends: every default name made
// from it stays a single file in its own folder, can be written, and is found
// again as the logger's newest site file. Safe descriptions keep their names.
TEST(SiteNaming, HostileDescriptionsStayInTheirFolders) {
    struct Case {
        std::string Description;
        std::string Expected;  // base name; empty: only checked to be safe
    };
    // Separators, NUL, line breaks and DEL turn into underscores, while dots stay. Trimming comes
    // first: the leading \x01 disappears, but the trailing \x7f becomes an underscore next to the
    // one before the date. The literal is split because the d of "dle" would otherwise be read as
    // part of \x1f. The NUL case needs its length of 5 to keep what follows the NUL.
    const Case cases[] = {
        {"/../../../Z", "Site_007__.._.._.._Z_Jan_05_2024"},
        {"..", "Site_007_.._Jan_05_2024"},
        {".", "Site_007_._Jan_05_2024"},
        {"a/b", "Site_007_a_b_Jan_05_2024"},
        {"a\\b", "Site_007_a_b_Jan_05_2024"},
        {std::string("nul\0x", 5), "Site_007_nul_x_Jan_05_2024"},
        {"new\nline", "Site_007_new_line_Jan_05_2024"},
        {"\x01" "mid\x1f" "dle\x7f", "Site_007_mid_dle__Jan_05_2024"},
        {"", "Site_007__Jan_05_2024"},
        {"...dots", "Site_007_...dots_Jan_05_2024"},
        {std::string(300, 'L'), ""},
        {"/" + std::string(299, '.'), ""},
        {"Bridge", "Site_007_Bridge_Jan_05_2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Description));
        TFolders f;
        const TSiteNameLogger logger{7, c.Description};
        const fs::path site = DefaultSiteFileName(logger, f.Folders, kJan5, 0, {});
        EXPECT_EQ(site.parent_path(), f.Dir / "SITE");
        const std::string base = ExtractFileNameNoExt(site.string());
        if (!c.Expected.empty()) EXPECT_EQ(base, c.Expected);
        EXPECT_EQ(SiteBaseName(logger, kJan5, 0), base);
        // The longest member name of the base fits in a folder.
        const fs::path sectors = DefaultCmtFileNameForSectors(logger, f.Dir.Path(), kJan5, {});
        EXPECT_EQ(sectors.parent_path(), f.Dir / "CMT");
        // Adds the longest suffix, ZZ, and the longest ending, 18 bytes together, so an overlong
        // description must be cut early enough to leave room for both.
        EXPECT_LE((sectors.filename().string() + "ZZ_All_Sectors.zip").size(), MaxFileNameBytes);
        EXPECT_EQ(fs::path(DefaultCmtFileName(logger, f.Dir.Path(), kJan5, {})).parent_path(), f.Dir / "CMT");

        fs::create_directories(site.parent_path());
        ASSERT_NO_THROW(WriteFileAtomic(site, std::string("x")));
        // Works only if the search cleans and shortens the description in the same way as the
        // naming does; a change to one has to be made in the other.
        EXPECT_EQ(FindMostRecentSiteFile(logger, f.Dir / "SITE"), site.string());
        // Nothing was written beside the project's folders.
        for (const auto& entry : fs::recursive_directory_iterator(f.Dir.Path()))
            if (entry.is_regular_file()) EXPECT_EQ(entry.path(), site);
    }
}
