#pragma once
// The phone book: sites the program can call, as pairs of a site name and its
// number or network address, kept in an INI file of the project and mirrored into
// the connection address selector.
//
// File: "[Index]" with one "<site>=#" per entry, one section per site with
// "Number=<address>", and "[Defaults]" "_Entries=<count>". Readers take every
// section other than "Index" and "Defaults" as an entry, in file order.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One row of the list: site name and number.
struct TPhoneBookRow {
    std::string Site;
    std::string Number;
    bool operator==(const TPhoneBookRow&) const = default;
};

// The list on the remote page with its label and the address selector it keeps
// in step. Data rows count from 1 (row 0 is the title row of the grid).
class TPhoneBook {
public:
    static constexpr int BlankRows = 100;

    // Serial ports found at start-up: the first items of the address selector.
    std::vector<std::string> AvailableComPorts;
    std::vector<TPhoneBookRow> Rows;              // data rows 1..n as Rows[0..n-1]
    std::vector<std::string> AddressSelectorItems;
    std::string ActivePhonebookLabel;

    // Reads the file (a missing or unreadable file is an empty phone book, and
    // LoadError says why): the selector lists the ports then "<site> | <number>"
    // per entry; the list holds the entries followed by 100 blank rows.
    void LoadPhoneNumbers(const std::string& phoneBookFileName);
    // Why the last LoadPhoneNumbers found no phone book; empty when it read one.
    std::string LoadError;
    // Writes the rows that have a number, replacing the file through a temporary
    // file. Throws std::runtime_error when the file cannot be written.
    void SavePhoneNumbers(const std::string& phoneBookFileName);
    // One row with a single blank as site, then 100 blank rows; label emptied;
    // the selector stays as it is.
    void ClearPhoneNumbers();

    // The list's change notification for data row `row` (from 1). Does nothing
    // while a file is being loaded.
    void RowChanged(int row);

    // Rows that have a number, as the file would store them.
    std::vector<TPhoneBookRow> Entries() const;

private:
    bool FLoading = false;
};

// "<site> | <number>", the selector's text for an entry.
std::string PhoneBookSelectorItem(const std::string& site, const std::string& number);

// Keeps the address selector in step with data row `row` (from 1) holding `site`
// and `number`: nothing when either is empty; appended when the selector has
// fewer phone-book items than `row`, else item row + portCount - 1 replaced.
void UpdateAddressSelectorItem(std::vector<std::string>& items, int portCount, int row,
                               const std::string& site, const std::string& number);

// The entries of a phone book file in file order (a missing file gives none).
std::vector<TPhoneBookRow> ReadPhoneBookFile(const std::string& phoneBookFileName);
std::vector<TPhoneBookRow> ReadPhoneBookText(std::string_view text);
