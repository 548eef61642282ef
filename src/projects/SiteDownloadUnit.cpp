/*
 * Turns one logger visit into the text of a site file and back. LoadFile maps the file, or reads
 * it into memory when that is not possible, and LoadFromText parses the text through
 * TSiteFileReader into locals before assigning them to the object. In the other direction
 * SaveToText builds the text in a TSiteFileWriter and SaveFile writes it out. Both directions
 * share the member tables, so a section name and its field are paired in one place; the older
 * members are read but not written back.
 */
#include "projects/SiteDownloadUnit.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "projects/SiteFileReader.h"
#include "util/DateTimeUtils.h"
#include "util/FileUtils.h"
#include "util/NumberText.h"

namespace {

// Sections of a site file that hold one embedded file each, in the order written.
struct TMemberSection {
    const char* Section;
    TSiteDownloadFile TSiteDownloadFiles::*Member;
    // Matters only for writing: when false, a member without bytes gets no section, and on reading
    // an absent section leaves the member empty.
    bool WrittenWhenEmpty;
};

const TMemberSection kLeadingMembers[] = {
    {"FMT File", &TSiteDownloadFiles::Fmt, true},
    {"DAT File", &TSiteDownloadFiles::Dat, true},
    {"SEN File", &TSiteDownloadFiles::Sen, true},
    {"Notepad File", &TSiteDownloadFiles::Pad, true},
};
const TMemberSection kTrailingMembers[] = {
    {"PRN File", &TSiteDownloadFiles::Prn, true},
    {"MIN File", &TSiteDownloadFiles::Min, false},
    {"MAX File", &TSiteDownloadFiles::Max, false},
    {"AVG File", &TSiteDownloadFiles::Avg, false},
    {"TBZ File", &TSiteDownloadFiles::Tbz, false},
    {"MON File", &TSiteDownloadFiles::Mon, false},
};
// Written by older versions; still read.
const TMemberSection kOlderMembers[] = {
    {"CSV File", &TSiteDownloadFiles::Csv, false},
    {"Chart File 2", &TSiteDownloadFiles::Dcf, false},
};

// LoadFromText accepts a text that holds at least one of these. A section added to the tables
// above belongs here too, or a file with just that section would be refused.
const char* const kKnownSections[] = {
    "Site File", "Program State", "Logger", "FMT File", "DAT File", "SEN File",
    "Notepad File", "RAW File", "PRN File", "MIN File", "MAX File", "AVG File",
    "TBZ File", "MON File", "Cell Modem", "CSV File", "Chart File 2", "Computer"};

// Builds the file text in one buffer: "[Section]", "Key=Value" lines, an empty line
// after each section, CR LF line ends.
class TSiteFileWriter {
public:
    explicit TSiteFileWriter(size_t expected) { FText.reserve(expected); }
    void Section(std::string_view name) {
        if (FOpen) FText += "\r\n";
        FText += '[';
        FText += name;
        FText += "]\r\n";
        FOpen = true;
    }
    void String(std::string_view key, std::string_view value) {
        FText += key;
        FText += '=';
        FText += value;
        FText += "\r\n";
    }
    // Hex digits are written straight into the buffer: the RAW member alone may
    // be megabytes, and a separate hex string would be built and copied again.
    void Binary(std::string_view key, const uint8_t* data, size_t size) {
        static const char kDigits[] = "0123456789ABCDEF";
        FText += key;
        FText += '=';
        const size_t at = FText.size();
        // Grows once to the final size, two digits per byte. The write pointer is taken after this
        // because growing may move the buffer.
        FText.resize(at + size * 2);
        char* out = FText.data() + at;
        for (size_t i = 0; i < size; ++i) {
            // High half first: the byte 0x3F gives '3', then 'F'.
            out[2 * i] = kDigits[data[i] >> 4];
            out[2 * i + 1] = kDigits[data[i] & 15];
        }
        FText += "\r\n";
    }
    std::string Finish() {
        if (FOpen) FText += "\r\n";
        return std::move(FText);
    }

private:
    std::string FText;
    bool FOpen = false;
};

void WriteMember(TSiteFileWriter& w, const TMemberSection& m, const TSiteDownloadFiles& files) {
    const TSiteDownloadFile& f = files.*(m.Member);
    if (!m.WrittenWhenEmpty && f.Empty()) return;
    w.Section(m.Section);
    w.String("Name", f.Name);
    w.Binary("File", f.Data.data(), f.Data.size());
}

void ReadMember(const TSiteFileReader& r, const TMemberSection& m, TSiteDownloadFiles& files) {
    TSiteDownloadFile& f = files.*(m.Member);
    f.Name = r.ReadString(m.Section, "Name", "");
    r.ReadBinary(m.Section, "File", f.Data);
}

// Reads a value of exactly N bytes, N coming from the array passed in. An absent or empty value
// leaves `out` as it was, while another length throws: 9 bytes for the 10-byte clock give
// "[Logger] ClockData holds 9 bytes instead of 10".
template <size_t N>
void ReadFixed(const TSiteFileReader& r, std::string_view section, std::string_view key,
               std::array<uint8_t, N>& out) {
    TBytes bytes;
    if (!r.ReadBinary(section, key, bytes) || bytes.empty()) return;
    if (bytes.size() != N)
        throw std::runtime_error("[" + std::string(section) + "] " + std::string(key) +
                                 " holds " + std::to_string(bytes.size()) + " bytes instead of " +
                                 std::to_string(N));
    std::copy(bytes.begin(), bytes.end(), out.begin());
}

void ReadClock(const TSiteFileReader& r, std::string_view section, std::string_view key,
               TKB16DateTime& out) {
    // Starts from the present clock bytes because ReadFixed leaves its array alone when the key is
    // absent. Without this copy a missing key would zero the clock.
    std::array<uint8_t, TKB16DateTime::Size> bytes{};
    std::copy(out.Bytes(), out.Bytes() + TKB16DateTime::Size, bytes.begin());
    ReadFixed(r, section, key, bytes);
    std::copy(bytes.begin(), bytes.end(), out.Bytes());
}

}  // namespace

// The top three bits of byte 30 hold the count less one, which keeps the result within 1 to 8:
// 0x40 shifted right by 5 is 2, so 3 readings.
int SiteHeaderReadingsPerWakeup(const TSiteHeaderBytes& header) { return (header[30] >> 5) + 1; }

// Version, the chart fields and the cell modem settings stay as they are.
void TSiteDownload::Clear() {
    // Mon is moved aside and put back because replacing Files as a whole would empty it too.
    TSiteDownloadFile mon = std::move(Files.Mon);
    Files = TSiteDownloadFiles();
    Files.Mon = std::move(mon);
    Logger = TSiteDownloadLogger();
    SiteFileName.clear();
    GraphFileType.clear();
    ButtonDown.clear();
}

bool TSiteDownload::LoadFile(const std::string& fileName) {
    std::error_code ec;
    if (!fs::is_regular_file(PathFromStored(fileName), ec)) return false;
    // The file is mapped rather than copied: a site file is mostly one long hex
    // value, and the reader only needs views into it.
    const fs::path path = PathFromStored(fileName);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // mmap refuses a length of zero, so an empty file goes on to ReadFileText below, as does one
    // that cannot be opened or mapped.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size > 0) {
        const size_t size = static_cast<size_t>(st.st_size);
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        ::close(fd);
        if (map != MAP_FAILED) {
            // Releases the mapping on return and also when LoadFromText throws. The object
            // receives strings and byte arrays of its own, so nothing in it points into the
            // mapping afterwards.
            struct TUnmap {
                void* Map;
                size_t Size;
                ~TUnmap() { ::munmap(Map, Size); }
            } unmap{map, size};
            LoadFromText(std::string_view(static_cast<const char*>(map), size), fileName);
            return true;
        }
    } else if (fd >= 0) {
        ::close(fd);
    }
    const std::string text = ReadFileText(path);
    LoadFromText(text, fileName);
    return true;
}

void TSiteDownload::LoadFromText(std::string_view text, const std::string& fileName) {
    const TSiteFileReader r(text);
    bool known = false;
    for (const char* s : kKnownSections) known = known || r.SectionExists(s);
    if (!known)
        throw std::runtime_error(fileName + " is not a site file: it holds none of its sections.");

    // Everything is read into a fresh object first, so a damaged file changes nothing.
    TSiteDownloadLogger logger = Logger;
    // Starts empty, unlike `logger`, which is a copy: a header or clock absent from the text keeps
    // the value the object already had.
    TSiteDownloadFiles files;
    TSiteDownloadCellModem modem;
    double version;
    std::string buttonDown, graphFileType;
    try {
        version = r.ReadFloat("Site File", "Version", 1);
        buttonDown = r.ReadString("Program State", "Button Down", "Data");
        graphFileType = r.ReadString("Program State", "Graph File Type", "PRN");

        ReadFixed(r, "Logger", "StatusLoggerHeader", logger.StatusLoggerHeader);
        ReadFixed(r, "Logger", "FirstMonitorHeader", logger.FirstMonitorHeader);
        ReadFixed(r, "Logger", "SecondMonitorHeader", logger.SecondMonitorHeader);
        ReadClock(r, "Logger", "ClockData", logger.ClockData);
        // Same target as the line before, so this value wins when both keys exist, and ClockData
        // stands when this one is absent.
        ReadClock(r, "Computer", "TimeOfDownload", logger.ClockData);

        for (const auto& m : kLeadingMembers) ReadMember(r, m, files);
        files.Raw.Name = r.ReadString("RAW File", "Name", "");
        r.ReadBinary("RAW File", "File", files.Raw.Data);
        int32_t ownAge = FileAgeStamp(PathFromStored(fileName).string());
        files.RawFileAge = static_cast<int32_t>(r.ReadInteger("RAW File", "Age", ownAge));
        for (const auto& m : kTrailingMembers) ReadMember(r, m, files);
        for (const auto& m : kOlderMembers) ReadMember(r, m, files);

        modem.SIM = r.ReadString("Cell Modem", "SIM", "");
        modem.TimeFrom = r.ReadString("Cell Modem", "Time From", "Cell Modem");
        modem.WakeTime = r.ReadFloat("Cell Modem", "Wake Time", 0);
        modem.SleepTime = r.ReadFloat("Cell Modem", "Sleep Time", 0);
        modem.SleepWakeTimeGUIUTCOffset =
            static_cast<int32_t>(r.ReadInteger("Cell Modem", "GUI UTC Offset", 127));
    } catch (const std::exception& e) {
        throw std::runtime_error("The site file " + fileName + " is damaged: " + e.what());
    }

    // Reached only after the reads have succeeded, so a throw above leaves the object unchanged. A
    // new stored field needs a local above and an assignment here.
    Version = version;
    ButtonDown = std::move(buttonDown);
    GraphFileType = std::move(graphFileType);
    Logger = logger;
    Files = std::move(files);
    Devices.CellModem = std::move(modem);
    SiteFileName = fileName;
}

std::string TSiteDownload::SaveToText() {
    Version = 2.0;
    // Only an estimate to avoid regrowth: two digits per byte, 40 for section and key text, and a
    // base for the fixed sections. If it is too low the buffer simply grows.
    size_t expected = 4096;
    for (const TSiteDownloadFile* f :
         {&Files.Raw, &Files.Fmt, &Files.Dat, &Files.Prn, &Files.Min, &Files.Max, &Files.Avg,
          &Files.Sen, &Files.Tbz, &Files.Pad, &Files.Mon})
        expected += f->Data.size() * 2 + f->Name.size() + 40;

    TSiteFileWriter w(expected);
    w.Section("Site File");
    w.String("Version", FloatToStr(Version));
    w.Section("Program State");
    w.String("Button Down", ButtonDown);
    w.String("Graph File Type", GraphFileType);
    w.Section("Logger");
    w.Binary("StatusLoggerHeader", Logger.StatusLoggerHeader.data(), 160);
    w.Binary("FirstMonitorHeader", Logger.FirstMonitorHeader.data(), 160);
    w.Binary("ClockData", Logger.ClockData.Bytes(), TKB16DateTime::Size);
    // With one reading per wake-up the key is left out. It has to come before the next Section
    // call to land in [Logger].
    if (SiteHeaderReadingsPerWakeup(Logger.FirstMonitorHeader) > 1)
        w.Binary("SecondMonitorHeader", Logger.SecondMonitorHeader.data(), 160);
    for (const auto& m : kLeadingMembers) WriteMember(w, m, Files);
    // Written by hand rather than from a table because of the extra Age key; the section is
    // present even when there is no download.
    w.Section("RAW File");
    w.String("Name", Files.Raw.Name);
    w.Binary("File", Files.Raw.Data.data(), Files.Raw.Data.size());
    w.String("Age", IntToStr(Files.RawFileAge));
    for (const auto& m : kTrailingMembers) WriteMember(w, m, Files);
    const TSiteDownloadCellModem& modem = Devices.CellModem;
    w.Section("Cell Modem");
    w.String("SIM", modem.SIM);
    w.String("Time From", modem.TimeFrom);
    w.String("Wake Time", FloatToStr(modem.WakeTime));
    w.String("Sleep Time", FloatToStr(modem.SleepTime));
    w.String("GUI UTC Offset", IntToStr(modem.SleepWakeTimeGUIUTCOffset));
    return w.Finish();
}

void TSiteDownload::SaveFile(const std::string& fileName) {
    WriteFileAtomic(PathFromStored(fileName), SaveToText());
}
