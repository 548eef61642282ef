#include <gtest/gtest.h>

#include "projects/PhoneBookUnit.h"
#include "support/ScratchFolder.h"
#include "util/FileUtils.h"
#include "util/IniFile.h"

namespace {

const std::vector<std::string> kPorts = {"COM1", "COM3"};

TPhoneBook WithPorts() {
    TPhoneBook book;
    book.AvailableComPorts = kPorts;
    return book;
}

}  // namespace

TEST(PhoneBook, LoadSkipsIndexAndDefaultsAndMirrorsTheSelector) {
    TScratchFolder dir;
    // Section order of the file, "Defaults" between the sites, names in any case.
    const auto file = dir.Write("Book.ini",
                                "[Index]\r\nA=#\r\nB=#\r\n\r\n[A]\r\nNumber=555-1234\r\n\r\n"
                                "[Defaults]\r\n_Entries=2\r\n\r\n[B]\r\nnumber=R10.0.0.7:2300\r\n\r\n"
                                "[C]\r\nOther=1\r\n");
    TPhoneBook book = WithPorts();
    book.AddressSelectorItems = {"stale"};
    book.LoadPhoneNumbers(file.string());
    EXPECT_EQ(book.ActivePhonebookLabel, "Book");
    ASSERT_EQ(book.Rows.size(), 3u + TPhoneBook::BlankRows);
    EXPECT_EQ(book.Rows[0], (TPhoneBookRow{"A", "555-1234"}));
    EXPECT_EQ(book.Rows[1], (TPhoneBookRow{"B", "R10.0.0.7:2300"}));
    EXPECT_EQ(book.Rows[2], (TPhoneBookRow{"C", ""}));  // a site without a number
    EXPECT_EQ(book.Rows[3], TPhoneBookRow{});
    EXPECT_EQ(book.AddressSelectorItems,
              (std::vector<std::string>{"COM1", "COM3", "A | 555-1234", "B | R10.0.0.7:2300", "C | "}));

    // A missing file is an empty phone book.
    book.LoadPhoneNumbers((dir / "none.ini").string());
    EXPECT_EQ(book.Rows.size(), static_cast<size_t>(TPhoneBook::BlankRows));
    EXPECT_EQ(book.AddressSelectorItems, kPorts);
    EXPECT_EQ(book.ActivePhonebookLabel, "none");
}

TEST(PhoneBook, SaveWritesOnlyRowsWithANumber) {
    TScratchFolder dir;
    const auto file = dir.Write("Out.ini", "[Old]\r\nNumber=1\r\n");
    TPhoneBook book = WithPorts();
    book.Rows = {{"A", "1"}, {"B", "2"}, {"NoNumber", ""}, {"C", "3"}, {"A", "second A"}, {}, {}};
    book.SavePhoneNumbers(file.string());
    EXPECT_EQ(book.ActivePhonebookLabel, "Out");
    // A site listed twice is written twice with its first number; "_Entries"
    // counts every stored row.
    EXPECT_EQ(ReadFileText(file),
              "[Index]\r\nA=#\r\nB=#\r\nC=#\r\n\r\n"
              "[A]\r\nNumber=1\r\n\r\n"
              "[Defaults]\r\n_Entries=4\r\n\r\n"
              "[B]\r\nNumber=2\r\n\r\n"
              "[C]\r\nNumber=3\r\n\r\n");
    // Reading it back gives the stored sites, nothing of the old file.
    TPhoneBook again = WithPorts();
    again.LoadPhoneNumbers(file.string());
    EXPECT_EQ(std::vector<TPhoneBookRow>(again.Rows.begin(), again.Rows.begin() + 3),
              (std::vector<TPhoneBookRow>{{"A", "1"}, {"B", "2"}, {"C", "3"}}));
    EXPECT_EQ(again.Rows[3], TPhoneBookRow{});
}

TEST(PhoneBook, SitesNamedIndexOrDefaultsAreWrittenButNotRead) {
    TScratchFolder dir;
    const auto file = dir / "Odd.ini";
    TPhoneBook book = WithPorts();
    book.Rows = {{"Index", "1"}, {"Defaults", "2"}, {"Real", "3"}};
    book.SavePhoneNumbers(file.string());
    const TIniFile ini(file.string());
    EXPECT_EQ(ini.ReadString("Index", "Number", ""), "1");
    EXPECT_EQ(ReadPhoneBookFile(file.string()), (std::vector<TPhoneBookRow>{{"Real", "3"}}));
}

TEST(PhoneBook, SelectorFollowsEditedRows) {
    TScratchFolder dir;
    const auto file = dir.Write("B.ini", "[A]\r\nNumber=1\r\n[B]\r\nNumber=2\r\n");
    TPhoneBook book = WithPorts();
    book.LoadPhoneNumbers(file.string());
    // Editing a loaded row replaces its item.
    book.Rows[0].Number = "111";
    book.RowChanged(1);
    // Typing a new row beyond the loaded ones appends an item.
    book.Rows[2] = {"New", "9"};
    book.RowChanged(3);
    // A row with an empty site or number changes nothing.
    book.Rows[3] = {"Half", ""};
    book.RowChanged(4);
    EXPECT_EQ(book.AddressSelectorItems,
              (std::vector<std::string>{"COM1", "COM3", "A | 111", "B | 2", "New | 9"}));

    // The rule itself, on a selector with two ports and one phone-book item.
    std::vector<std::string> items = {"COM1", "COM3", "X | 1"};
    UpdateAddressSelectorItem(items, 2, 1, "X", "2");
    EXPECT_EQ(items.back(), "X | 2");
    UpdateAddressSelectorItem(items, 2, 5, "Far", "3");  // appended, not placed at row 5
    EXPECT_EQ(items, (std::vector<std::string>{"COM1", "COM3", "X | 2", "Far | 3"}));
}

TEST(PhoneBook, NewLeavesTheSelectorAlone) {
    TScratchFolder dir;
    const auto file = dir.Write("B.ini", "[A]\r\nNumber=1\r\n");
    TPhoneBook book = WithPorts();
    book.LoadPhoneNumbers(file.string());
    book.ClearPhoneNumbers();
    EXPECT_EQ(book.ActivePhonebookLabel, "");
    ASSERT_EQ(book.Rows.size(), 1u + TPhoneBook::BlankRows);
    EXPECT_EQ(book.Rows[0], (TPhoneBookRow{" ", ""}));
    EXPECT_EQ(book.AddressSelectorItems, (std::vector<std::string>{"COM1", "COM3", "A | 1"}));
}
