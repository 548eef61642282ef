/*
 * Moves a configuration list between disk and a decoded logger header. Loading passes four checks
 * in turn (file, text, line count, numbers), and the first to fail supplies the error text. Saving
 * joins the lines and leaves the replacing of the file to an atomic write.
 */
#include "operations/ConfigurationFile.h"

#include <filesystem>

#include "logger/records/ConfigurationList.h"
#include "operations/SetupPageModel.h"
#include "util/FileUtils.h"
#include "util/StringUtils.h"

bool LoadConfigurationFile(const std::string& path, TDecodedLoggerHeader& header, std::string& error) {
    std::error_code ec;
    // With an error_code the test returns false instead of throwing, so a folder or an unreachable
    // path also ends as "File not found".
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "File not found";
        return false;
    }
    std::string content;
    if (!TryReadFileText(path, content)) {
        error = "the file could not be read";
        return false;
    }
    const TDatStrList lines = SplitLines(content);
    if (int(lines.size()) < KB16DatListLength) {
        error = "a configuration list has at least " + std::to_string(KB16DatListLength) +
                " lines, this one " + std::to_string(lines.size());
        return false;
    }
    // A list that fails halfway spoils just this local; the caller's header is assigned after the
    // last check.
    TLoggerHeader bytes{};
    if (!OrmInsertDatFile(lines, bytes)) {
        error = "a line of the configuration list is not a number";
        return false;
    }
    header = ProgrammingHeaderOf(bytes);
    return true;
}

bool SaveConfigurationFile(const std::string& path, const std::vector<std::string>& list, std::string& error) {
    std::string content;
    // The last line gets its CR LF too; an empty list gives an empty text.
    for (const std::string& line : list) content += line + "\r\n";
    const TResult r = TryWriteFileAtomic(path, content);
    if (!r.ok()) {
        error = r.Message();
        return false;
    }
    return true;
}
