/*
 * Keeps the list of sites and numbers in memory, reads and writes it as an INI file, and mirrors
 * it into the address selector. The selector holds the serial ports first and the phone book
 * entries after them, so an entry's place is its row number shifted by the port count. Loading
 * rebuilds both lists together, and later edits reach the selector through RowChanged. Entries and
 * SavePhoneNumbers pick rows by the same rule, the first number listed for a site.
 */
#include "projects/PhoneBookUnit.h"

#include "util/FileUtils.h"
#include "util/IniFile.h"
#include "util/NumberText.h"

std::string PhoneBookSelectorItem(const std::string& site, const std::string& number) {
    return site + " | " + number;
}

void UpdateAddressSelectorItem(std::vector<std::string>& items, int portCount, int row,
                               const std::string& site, const std::string& number) {
    if (site.empty() || number.empty() || row < 1) return;
    const int count = static_cast<int>(items.size());
    const std::string text = PhoneBookSelectorItem(site, number);
    // With 2 ports and 5 items there are 3 entries: row 4 or higher is appended at the end, while
    // row 2 replaces item 2 + 2 - 1 = 3.
    if (count - portCount < row) {
        items.push_back(text);
    } else {
        const int index = row + portCount - 1;
        if (index >= 0 && index < count) items[index] = text;
    }
}

std::vector<TPhoneBookRow> ReadPhoneBookFile(const std::string& phoneBookFileName) {
    std::string text;
    if (!TryReadFileText(PathFromStored(phoneBookFileName), text)) return {};
    return ReadPhoneBookText(text);
}

std::vector<TPhoneBookRow> ReadPhoneBookText(std::string_view text) {
    std::vector<TPhoneBookRow> entries;
    TIniFile ini;
    ini.LoadFromText(text);
    for (const std::string& section : ini.ReadSections()) {
        if (section == "Index" || section == "Defaults") continue;
        // A section without a Number key still becomes a row, with an empty number.
        entries.push_back({section, ini.ReadString(section, "Number", "")});
    }
    return entries;
}

void TPhoneBook::LoadPhoneNumbers(const std::string& phoneBookFileName) {
    AddressSelectorItems = AvailableComPorts;
    ActivePhonebookLabel = ExtractFileNameNoExt(phoneBookFileName);
    // Keeps RowChanged from touching the selector while the rows are being replaced.
    FLoading = true;
    Rows.clear();
    LoadError.clear();
    try {
        for (const TPhoneBookRow& entry : ReadPhoneBookFile(phoneBookFileName)) {
            Rows.push_back(entry);
            AddressSelectorItems.push_back(PhoneBookSelectorItem(entry.Site, entry.Number));
        }
    } catch (const std::exception& e) {
        // An unreadable file is an empty phone book; the reason is kept for the window.
        LoadError = e.what();
    }
    // Runs after a failed read too, so there are always blank rows to type into; 3 entries give
    // 103 rows.
    Rows.resize(Rows.size() + BlankRows);
    FLoading = false;
}

namespace {

// A site listed twice keeps the number of its first row.
const std::string& FirstNumberOf(const std::vector<TPhoneBookRow>& rows, const std::string& site) {
    for (const TPhoneBookRow& row : rows)
        if (row.Site == site) return row.Number;
    static const std::string none;
    return none;
}

}  // namespace

std::vector<TPhoneBookRow> TPhoneBook::Entries() const {
    std::vector<TPhoneBookRow> entries;
    for (const TPhoneBookRow& row : Rows) {
        const std::string& number = FirstNumberOf(Rows, row.Site);
        if (!number.empty()) entries.push_back({row.Site, number});
    }
    return entries;
}

void TPhoneBook::SavePhoneNumbers(const std::string& phoneBookFileName) {
    ActivePhonebookLabel = ExtractFileNameNoExt(phoneBookFileName);
    // Built anew in memory: nothing of the old file is kept.
    TIniFile ini;
    ini.SetFileName(PathFromStored(phoneBookFileName).string());
    int count = 0;
    for (const TPhoneBookRow& row : Rows) {
        // A later row of the same site writes the first number again, so it cannot replace it in
        // the file.
        const std::string& number = FirstNumberOf(Rows, row.Site);
        if (!number.empty()) {
            ini.WriteString("Index", row.Site, "#");
            ini.WriteString(row.Site, "Number", number);
            ++count;
        }
        // Rewritten for each row, so the value left at the end is the final count.
        ini.WriteString("Defaults", "_Entries", IntToStr(count));
    }
    ini.UpdateFile();
}

void TPhoneBook::ClearPhoneNumbers() {
    Rows.clear();
    ActivePhonebookLabel.clear();
    // The blank site is not an empty text, but without a number the row is neither saved nor sent
    // to the selector.
    Rows.push_back({" ", ""});
    Rows.resize(1 + BlankRows);
}

void TPhoneBook::RowChanged(int row) {
    if (FLoading || row < 1 || row > static_cast<int>(Rows.size())) return;
    const TPhoneBookRow& r = Rows[row - 1];
    // The port list must still have the length it had when the selector was filled, or the wrong
    // item is replaced.
    UpdateAddressSelectorItem(AddressSelectorItems, static_cast<int>(AvailableComPorts.size()),
                              row, r.Site, r.Number);
}
