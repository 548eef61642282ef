// A multiplexed KB16 logger without its multiplexer card: every readings refresh
// reads the first bank, so the visit never sees the second bank. The user is asked
// whether to go on (No ends the visit before any data is read); unattended visits
// (scanner mode, or all messages suppressed) are told and go on.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "SimVisitFixture.h"
#include "VisitTestSupport.h"

namespace {

const std::string BanksShort =
    "There was a error trying obtain current sensor readings from your datalogger.  Both banks of the "
    "multiplexor could not be read.";
const std::string BanksQuestion =
    BanksShort +
    "  This can happen if the multiplexor is enabled in the datalogger's configuration but a multiplexor card "
    "is not attached to the datalogger.  Do you want to proceed with the download despite this error?";

size_t Occurrences(const std::vector<std::string>& texts, const std::string& text) {
    return size_t(std::count(texts.begin(), texts.end(), text));
}

struct TMuxCardCase {
    const char* Name;
    std::optional<bool> Answer;  // the user's answer to the question
    bool Suppress, Scanner;
    bool Asked, Result, Saved;
};

// One visit per case, so the cases run side by side.
class MultiplexorCard : public testing::TestWithParam<TMuxCardCase> {};

INSTANTIATE_TEST_SUITE_P(Answers, MultiplexorCard,
                         testing::Values(TMuxCardCase{"no", false, false, false, true, false, false},
                                         TMuxCardCase{"yes", true, false, false, true, true, true},
                                         TMuxCardCase{"suppressed", std::nullopt, true, false, false, true, true},
                                         TMuxCardCase{"scanner", std::nullopt, false, true, false, true, true}),
                         [](const testing::TestParamInfo<TMuxCardCase>& info) { return std::string(info.param.Name); });

TEST_P(MultiplexorCard, MissingSecondBank) {
    EnsureQtApplication();
    const TMuxCardCase& c = GetParam();
    {
        TSimScenario sc = Scenario(TSimModel::KB16, 0.5);
        sc.Multiplexed = true;
        sc.MuxCard = false;
        TSimulator sim(sc);
        TVisitFixture f(sim, false, std::string("muxcard-") + c.Name);
        f.Project.Options.SuppressAllMessages = c.Suppress;
        f.State.SetRunningAsScanner(c.Scanner);
        f.Prompt.YesNo = [&](const TQuestion& q) -> std::optional<bool> {
            if (q.Text == BanksQuestion) return c.Answer;
            return std::nullopt;
        };
        int dataReads = 0, bankReads = 0;
        f.CommandEvents.AtExtendedHeaderRead = [&](int part, int parts) {
            if (part == parts && f.Logger.CommunicationProgress().ActionDetails() == "Reading sensors") ++bankReads;
        };
        f.CommandEvents.AtDownloadStart = [&](int) {
            if (!f.Logger.ReadingNotepad()) ++dataReads;
        };

        auto visit = f.Controller();
        EXPECT_EQ(visit->DownloadSiteFromLogger(0, 100), c.Result) << testing::PrintToString(f.Messages.Errors);

        EXPECT_EQ(Occurrences(f.Prompt.Questions, BanksQuestion), c.Asked ? 1u : 0u)
            << testing::PrintToString(f.Prompt.Questions);
        std::vector<std::string> told = f.Messages.Errors;
        told.insert(told.end(), f.Messages.Warnings.begin(), f.Messages.Warnings.end());
        told.insert(told.end(), f.Messages.Infos.begin(), f.Messages.Infos.end());
        EXPECT_EQ(Occurrences(told, BanksShort), c.Asked ? 0u : 1u) << testing::PrintToString(told);

        // Four headers were read for the second bank, and none showed it.
        EXPECT_EQ(bankReads, 4);
        EXPECT_TRUE(DecodedLoggerHeader(f.Site.Logger.StatusLoggerHeader).ParallelReading[1]);
        if (c.Saved) {
            EXPECT_GT(dataReads, 0);
            EXPECT_FALSE(f.Site.Files.Raw.Empty());
            EXPECT_EQ(f.Files("SITE").size(), 1u);
            EXPECT_EQ(visit->LastSavedSiteFile,
                      (f.ProjectFolder / "SITE" / "Site_007_BRIDGE_Mar_10_2024.lsf").string());
        } else {
            EXPECT_EQ(dataReads, 0);
            EXPECT_TRUE(f.Site.Files.Raw.Empty());
            EXPECT_TRUE(f.Files("SITE").empty());
            EXPECT_TRUE(f.Files("RAW").empty());
            EXPECT_EQ(visit->LastSavedSiteFile, "");
        }
    }
}

}  // namespace
