// The ports use Qt's serial and socket classes; give the test program the Qt
// application object a real program has.

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

class TQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_link";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) FApplication = new QCoreApplication(argc, argv);
    }
    void TearDown() override {
        delete FApplication;
        FApplication = nullptr;
    }

private:
    QCoreApplication* FApplication = nullptr;
};

const auto* const Environment = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

}  // namespace
