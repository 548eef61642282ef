// The scanner's readings line: one column per active channel through the sensor
// format, the not-for-graphing text for "NotGraph" sensors and padded columns,
// the parallel input, and the banks of a multiplexed logger in bank order
// whichever header is handed over first.

#include <gtest/gtest.h>

#include "visit/CurrentReadings.h"
#include "projects/SiteDownloadUnit.h"
#include "sensors/SensorFormat.h"
#include "sensors/UnitsUnit.h"

namespace {

TLoggerHeader Header(bool multiplexed, bool firstBank, double ch1, double ch2) {
    TDecodedLoggerHeader d{};
    d.IsKB16 = true;
    d.AnalogsEnabled = true;
    d.AnalogActive[1] = d.AnalogActive[2] = true;
    d.AnalogReading[1] = ch1;
    d.AnalogReading[2] = ch2;
    d.ParallelsEnabled = true;
    d.ReadingsPerWakeup = multiplexed ? 2 : 1;
    d.ParallelReading[1] = firstBank;
    TLoggerHeader h{};
    EncodeLoggerHeader(d, h);
    return h;
}

TKB16DateTime Clock(int month) {
    TKB16DateTime c{};
    c.Year = 26;
    c.Month = uint8_t(month);
    c.Day = 15;
    c.Hour = 6;
    c.Min = 10;
    return c;
}

TEST(CurrentReadingsLine, ColumnsPaddingAndBanks) {
    TUnits units;
    TOrmSensorFormat format;
    for (size_t n = 1; n < format.Channel.size(); ++n) {
        format.Channel[n].coef = {double(n), 1, 0, 0, 0, 0};  // n + volts
        format.Channel[n].Name = "S" + std::to_string(n);
    }
    format.Channel[10].Name = "NotGraph";
    // Full scale and zero are the readings a header holds exactly.
    const TLoggerHeader bank1 = Header(true, true, 2.5, 0.0);
    const TLoggerHeader bank2 = Header(true, false, 2.5, 2.5);
    const TLoggerHeader single = Header(false, true, 2.5, 0.0);
    const std::string nfg = "       NFG";
    struct TCase {
        const char* Name;
        TLoggerHeader First, Second;
        uint64_t Padded;
        int Month;
        std::string Line;
    } cases[] = {
        {"single bank, channel 1 padded", single, single, 1, 12,
         "\"12/15/26\",\"06:10:00\",    3.5000," + nfg + ",    2.0000,         1"},
        {"both banks, bank 2 handed over first", bank2, bank1, 0, 12,
         "\"12/15/26\",\"06:10:00\",    3.5000,    2.0000,         1,   11.5000," + nfg + ",         0"},
        {"clock reset", single, single, 0, 0, "\"Clock Reset\",\"Clock Reset\",    3.5000,    2.0000,         1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(AnalogValuesString(c.First, c.Second, c.Padded, Clock(c.Month), format, units, "NFG"), c.Line);
    }
}

TEST(CurrentReadingsLine, MonitorHeadersAreKeptByBank) {
    TSiteDownload site;
    StoreMonitorHeader(site, Header(true, false, 2.5, 0.0));
    StoreMonitorHeader(site, Header(true, true, 0.0, 2.5));
    StoreMonitorHeader(site, TLoggerHeader{});  // blank: left out
    EXPECT_TRUE(DecodedLoggerHeader(site.Logger.FirstMonitorHeader).ParallelReading[1]);
    EXPECT_FALSE(DecodedLoggerHeader(site.Logger.SecondMonitorHeader).ParallelReading[1]);
    EXPECT_DOUBLE_EQ(DecodedLoggerHeader(site.Logger.SecondMonitorHeader).AnalogReading[1], 2.5);
}

}  // namespace
