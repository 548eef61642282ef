/*
 * Finds which folder the paths in an unpacked settings text were written for and rewrites them to
 * point into the new folder. CarryPackedSettings drives the work: it picks the settings file among
 * the extracted ones, lets PackedProjectBaseFolder work out the old folder from the stored values,
 * and passes that folder to MoveSettingsPaths. The extracted files must already lie in the new
 * folder, because the old folder is recognised by testing which path endings exist there. Both
 * separators are accepted throughout, so settings written on Windows can be read here.
 */
#include "projects/PackedProjectSettings.h"

#include "projects/ProjectFolders.h"
#include "settings/ProjectConfigIni.h"
#include "util/FileUtils.h"
#include "util/IniFile.h"
#include "util/StringUtils.h"

#include <cctype>
#include <map>

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// "/x...", "\x..." or "C:\x...".
bool IsAbsoluteText(const std::string& s) {
    if (!s.empty() && IsSeparator(s[0])) return true;
    // A drive letter counts only with a separator behind it, so "C:x" is not absolute. The cast is
    // needed because isalpha is undefined for negative char values.
    return s.size() >= 3 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':' &&
           IsSeparator(s[2]);
}

// Start offsets of the path's components.
std::vector<size_t> ComponentStarts(const std::string& s) {
    std::vector<size_t> starts;
    // A run of separators yields one start: "C:\1log\Creek\FMT\x.fmt" gives 0, 3, 8, 14 and 18.
    for (size_t i = 0; i < s.size(); ++i)
        if (!IsSeparator(s[i]) && (i == 0 || IsSeparator(s[i - 1]))) starts.push_back(i);
    return starts;
}

// The folder text without its trailing separators.
std::string WithoutTrailingSeparators(std::string s) {
    while (s.size() > 1 && IsSeparator(s.back())) s.pop_back();
    return s;
}

// On this system a backslash is an ordinary file name character, so the rest must use "/" before
// it is joined to a folder.
std::string SlashRest(std::string rest) {
    for (char& c : rest)
        if (c == '\\') c = '/';
    return rest;
}

// Every value of every section, with where it stands.
struct TValueAt {
    std::string Section, Key, Value;
};
// The values are copied out first, so MoveSettingsPaths can write to the same INI object while it
// walks the list.
std::vector<TValueAt> Values(const TIniFile& ini) {
    std::vector<TValueAt> values;
    for (const std::string& section : ini.ReadSections())
        for (const std::string& key : ini.ReadSection(section))
            values.push_back({section, key, ini.ReadString(section, key, "")});
    return values;
}

// One known section is enough. This tells a settings file from other INI files in the folder, such
// as a phone book.
bool HoldsProjectSettings(const TIniFile& ini) {
    for (const char* section : {SectionDefaultLoggerGeneration, SectionDirect, SectionGen2Direct,
                                SectionModem, SectionGen2Modem, SectionSocket, SectionGen2Socket,
                                SectionPacket, SectionGen2Packet, SectionDataProcessing,
                                SectionAudio})
        if (ini.SectionExists(section)) return true;
    return false;
}

}  // namespace

// Each absolute value votes for one old folder and the folder with the most votes wins; on a tie
// the earlier one stays. With FMT/x.fmt in the new folder, "C:\1log\Creek\FMT\x.fmt" fails at
// starts 3 and 8, matches at 14 and votes for "C:\1log\Creek".
std::string PackedProjectBaseFolder(const std::string& settingsText, const fs::path& newFolder) {
    TIniFile ini;
    ini.LoadFromText(settingsText);
    std::map<std::string, int> votes;
    std::string best;
    std::error_code ec;
    for (const TValueAt& v : Values(ini)) {
        if (!IsAbsoluteText(v.Value)) continue;
        const std::vector<size_t> starts = ComponentStarts(v.Value);
        std::string found;
        // The longest rest naming something of the new folder; a rest starting with
        // a sub-folder of the project tree counts when the file itself is missing.
        for (size_t i = 1; i < starts.size() && found.empty(); ++i) {
            const std::string rest = v.Value.substr(starts[i]);
            if (fs::exists(ResolveStoredPath((newFolder / SlashRest(rest)).string()), ec))
                found = v.Value.substr(0, starts[i]);
        }
        // The last component is left out, since a tree folder name counts here only with something
        // below it. The length drops the one separator: 18 - 14 - 1 = 3 gives "FMT".
        for (size_t i = 1; i + 1 < starts.size() && found.empty(); ++i) {
            const std::string first = v.Value.substr(starts[i], starts[i + 1] - starts[i] - 1);
            for (const std::string& tree : ProjectTreeFolders)
                if (SameText(first, tree) && fs::is_directory(newFolder / tree, ec))
                    found = v.Value.substr(0, starts[i]);
        }
        if (found.empty()) continue;
        found = WithoutTrailingSeparators(found);
        if (++votes[found] > (best.empty() ? 0 : votes[best])) best = found;
    }
    return best;
}

std::string MoveSettingsPaths(const std::string& settingsText, const std::string& oldFolder,
                              const fs::path& newFolder) {
    TIniFile ini;
    ini.LoadFromText(settingsText);
    const std::string old = WithoutTrailingSeparators(oldFolder);
    // An empty prefix would match every value, and empty values would be turned into the new
    // folder.
    if (old.empty()) return settingsText;
    const std::string target = newFolder.string();
    for (const TValueAt& v : Values(ini)) {
        if (v.Value.size() < old.size()) continue;
        bool same = true;
        for (size_t i = 0; i < old.size() && same; ++i) {
            const char a = v.Value[i], b = old[i];
            same = (IsSeparator(a) && IsSeparator(b)) ||
                   std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
        }
        if (!same) continue;
        // The character after the prefix decides: with "C:\1log\Creek" as old folder,
        // "c:/1log/creek/FMT/x.fmt" is moved, while "C:\1log\Creek2\x.fmt" has a "2" there and
        // stays.
        if (v.Value.size() == old.size()) {
            ini.WriteString(v.Section, v.Key, target);
        } else if (IsSeparator(v.Value[old.size()])) {
            // All separators are skipped, because joining a rest that starts with "/" would
            // replace the new folder instead of extending it.
            size_t from = old.size();
            while (from < v.Value.size() && IsSeparator(v.Value[from])) ++from;
            ini.WriteString(v.Section, v.Key, (newFolder / SlashRest(v.Value.substr(from))).string());
        }
    }
    return ini.SaveToText();
}

bool CarryPackedSettings(const fs::path& folder, const std::string& projectName,
                         const std::vector<fs::path>& extracted) {
    const fs::path own = ProjectSettingsFile(folder, projectName);
    std::error_code ec;
    fs::path packed;
    std::vector<fs::path> others;
    for (const fs::path& file : extracted) {
        if (!EndsText(".ini", file.filename().string()) ||
            !fs::equivalent(file.parent_path(), folder, ec))
            continue;
        // The file named after the project wins at once, whatever sections it holds and whatever
        // was collected before.
        if (fs::equivalent(file, own, ec)) {
            packed = file;
            break;
        }
        TIniFile ini;
        std::string text;
        if (!TryReadFileText(file, text)) continue;
        ini.LoadFromText(text);
        if (HoldsProjectSettings(ini)) others.push_back(file);
    }
    // Several settings files of other names: none of them is clearly this project's.
    if (packed.empty() && others.size() == 1) packed = others.front();
    if (packed.empty()) return false;

    // The text is read in full before the write, since the packed file and the target may be the
    // same file.
    const std::string text = ReadFileText(packed);
    const std::string base = PackedProjectBaseFolder(text, folder);
    WriteFileAtomic(own, base.empty() ? text : MoveSettingsPaths(text, base, folder));
    // Compared after the write, when the target exists, so that the file just written is not
    // removed as the packed copy.
    if (!fs::equivalent(packed, own, ec)) fs::remove(packed, ec);
    return true;
}
