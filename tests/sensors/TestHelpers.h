/*
 * Builds test paths and caches one parsed copy of the shipped units for the whole process.
 */
#pragma once
// Shared helpers of the sensor tests: a scratch folder per test and the shipped
// unit library.

#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "sensors/UnitsUnit.h"

namespace sensors_test {

// Works only inside a running test, as current_test_info() is null elsewhere. A second call in the
// same test wipes what the first left there.
inline std::filesystem::path ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("orvane-sensors-" + std::string(info->test_suite_name()) + "-" +
                                 info->name() + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::filesystem::path DataDir() { return std::filesystem::path(ORVANE_TEST_DATA) / "sensors"; }
inline std::filesystem::path ShippedDir() { return std::filesystem::path(ORVANE_SOURCE_DIR) / "data"; }

// Loaded on first use and never freed; callers that change the table must copy it first.
inline const TUnits& ShippedUnits() {
    static TUnits* units = [] {
        auto* u = new TUnits;
        u->LoadFromXMLFile(ShippedDir() / "Units.xml");
        return u;
    }();
    return *units;
}

}  // namespace sensors_test
