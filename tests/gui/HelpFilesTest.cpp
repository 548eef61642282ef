// The Help menu: its entries open pages that exist beside the program (the build
// tree here, share/orvane/help once installed), and every link between the
// help pages leads to a page that exists.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "GuiFixture.h"
#include "gui/HelpFiles.h"

namespace fs = std::filesystem;

namespace {

// The tests check the help from two sides: from the menu, where the path stored in each entry must
// name a real file, and from the folder, where the links of the HTML pages are followed on disk.
// No page is opened in a browser.
class HelpFilesTest : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
    TScratchFolder Scratch;
};

TEST_F(HelpFilesTest, EachHelpEntryIsEnabledAndOpensAnExistingPage) {
    for (TEdition edition : {edFull, edViewer, edSingleLogger}) {
        SCOPED_TRACE(EditionTitle(edition));
        // A folder for each edition, so no window starts with the project left by the one before.
        TScratchFolder scratch;
        TMainWindow w(ScratchSetup(scratch, edition));
        QMenu* help = w.Menu("Help");
        ASSERT_NE(help, nullptr);
        std::set<fs::path> pages;
        for (const char* caption : {"Help Files", "Getting Started Guide"}) {
            SCOPED_TRACE(caption);
            QAction* entry = nullptr;
            for (QAction* a : help->actions())
                if (a->text() == caption) entry = a;
            ASSERT_NE(entry, nullptr);
            EXPECT_TRUE(entry->isEnabled()) << entry->toolTip().toStdString();
            // The entry carries its page's path as action data, so the test can read it without
            // triggering the entry.
            const fs::path page = entry->data().toString().toStdString();
            EXPECT_TRUE(fs::is_regular_file(page)) << page;
            pages.insert(page);
        }
        // A set drops duplicates, so two entries leading to the same page would give 1.
        EXPECT_EQ(pages.size(), 2u) << "the contents and the getting-started page";
    }
}

TEST_F(HelpFilesTest, EveryLinkBetweenTheHelpPagesLeadsToAPage) {
    const fs::path folder = HelpFolder(Scratch.Path());
    // Stops here on an empty path, since the directory iterator below would throw on it.
    ASSERT_FALSE(folder.empty());
    // The closing quote must follow a run without #, so "a.html" is captured while "#top" and
    // "a.html#top" do not match.
    const QRegularExpression link(R"re((?:href|src)="([^"#]+)")re");
    int pages = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().extension() != ".html") continue;
        ++pages;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const QString html = QString::fromStdString(text.str());
        EXPECT_TRUE(html.contains("<title>")) << entry.path();
        for (auto m = link.globalMatch(html); m.hasNext();) {
            const std::string target = m.next().captured(1).toStdString();
            // Web addresses are passed over, so the test needs no network.
            if (target.find("://") != std::string::npos) continue;
            // Relative to the folder of the page itself, as a browser resolves it: ../b.html in
            // sub/a.html leads to b.html beside sub.
            EXPECT_TRUE(fs::exists(entry.path().parent_path() / target)) << entry.path() << " -> " << target;
        }
    }
    // Without this, a folder holding no pages would pass with nothing checked.
    EXPECT_GT(pages, 0);
}

}  // namespace
