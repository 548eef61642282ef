#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "sensors/CurveFit.h"
#include "sensors/SensorsUnit.h"

namespace {

TOrmSensor WithPoints(const std::vector<std::pair<double, double>>& points, int order) {
    TOrmSensor s;
    for (size_t i = 0; i < points.size(); ++i) s.AddPoint(static_cast<int>(i), points[i].second, points[i].first);
    s.order = order;
    s.CurveFitIterations = 300;
    return s;
}

double Poly(const TOrmSensor& s, double x) {
    double y = 0;
    for (int i = 5; i >= 0; --i) y = y * x + s.coef[i];
    return y;
}

// A least-squares solution leaves residuals orthogonal to every power of x up to
// the order: sum(r_k * x_k^j) = 0.
void ExpectLeastSquares(const TOrmSensor& s, const std::vector<double>& xs, const std::vector<double>& ys,
                        double tolerance) {
    for (int j = 0; j <= s.order; ++j) {
        double sum = 0, scale = 0;
        for (size_t k = 0; k < xs.size(); ++k) {
            const double r = ys[k] - Poly(s, xs[k]);
            sum += r * std::pow(xs[k], j);
            scale += std::fabs(ys[k] * std::pow(xs[k], j));
        }
        EXPECT_LE(std::fabs(sum), tolerance * scale) << "power " << j;
    }
}

}  // namespace

TEST(CurveFit, ExactPolynomials) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> points;
        int order;
        std::array<double, 6> expected;
    };
    const Case cases[] = {
        {"straight line", {{0, 0}, {1, 2}, {2, 4}}, 1, {0, 2, 0, 0, 0, 0}},
        {"parabola through three points", {{0, 1}, {1, 3}, {2, 9}}, 2, {1, 0, 2, 0, 0, 0}},
        {"parabola, four points", {{0, 1}, {1, 3}, {2, 9}, {3, 19}}, 2, {1, 0, 2, 0, 0, 0}},
        {"cubic on a volt scale", {{0.1, 2}, {0.7, -1}, {1.3, 4}, {1.9, 0.5}, {2.4, 3}}, 3, {}},
        {"quintic", {{0, 1}, {0.5, 2}, {1, 0}, {1.5, -1}, {2, 3}, {2.5, 2}, {3, 1}}, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TOrmSensor s = WithPoints(c.points, c.order);
        s.coef = {9, 9, 9, 9, 9, 9};
        ASSERT_TRUE(s.FitCurve());
        for (int i = c.order + 1; i <= 5; ++i) EXPECT_EQ(s.coef[i], 0);
        bool literal = false;
        for (double e : c.expected) literal |= e != 0;
        if (literal) {
            for (int i = 0; i <= 5; ++i) EXPECT_NEAR(s.coef[i], c.expected[i], 1e-9) << "C" << i;
        }
        std::vector<double> xs, ys;
        for (auto& p : c.points) {
            xs.push_back(p.first);
            ys.push_back(p.second);
        }
        ExpectLeastSquares(s, xs, ys, 1e-9);
        if (static_cast<int>(c.points.size()) == c.order + 1) {
            for (auto& p : c.points) EXPECT_NEAR(Poly(s, p.first), p.second, 1e-7);
        }
    }
}

TEST(CurveFit, RefusedWithTooFewPointsOrAuto) {
    TOrmSensor s = WithPoints({{0, 1}, {1, 3}}, 2);
    s.coef = {5, 6, 7, 0, 0, 0};
    std::string warning;
    EXPECT_FALSE(s.FitCurve(&warning));
    EXPECT_EQ(warning, "There are not enough data points to do this order of curve fit.");
    EXPECT_EQ(s.coef[0], 5);
    EXPECT_EQ(s.coef[2], 7);

    TOrmSensor a = WithPoints({{0, 1}, {1, 3}, {2, 5}}, 1);
    a.auto_ = true;
    EXPECT_FALSE(a.FitCurve());
    a.auto_ = false;
    a.order = 6;  // beyond the matrix
    EXPECT_FALSE(a.FitCurve());
}

TEST(CurveFit, LogarithmicSensorKeepsItsVolts) {
    TOrmSensor s = WithPoints({{1.0, 10}, {1.25, 20}}, 2);
    s.Logarithmic = true;
    s.Resistance = 10000;
    s.Excitation = 2.5;
    EXPECT_FALSE(s.FitCurve());  // refused
    EXPECT_EQ(s.x[0], 1.0);
    EXPECT_EQ(s.x[1], 1.25);
    EXPECT_EQ(s.x[2], 9999.9999);
    s.order = 1;
    EXPECT_TRUE(s.FitCurve());
    EXPECT_EQ(s.x[1], 1.25);
    // The fit was made in ln(R): at 1.25 V the thermistor equals the fixed resistor.
    EXPECT_NEAR(s.coef[0] + s.coef[1] * std::log(10000.0), 20, 1e-9);
}

// A 10 kOhm thermistor under a 10 kOhm fixed resistor at 2.5 V, its temperatures
// from the Steinhart-Hart equation; a cubic in ln(R) follows it within 0.02 C
// over -30 ... +50 C.
TEST(CurveFit, ThermistorFitInLogResistance) {
    const double A = 1.129148e-3, B = 2.34125e-4, C = 8.76741e-8;
    TOrmSensor s;
    s.Logarithmic = true;
    s.Resistance = 10000;
    s.Excitation = 2.5;
    s.order = 3;
    std::vector<double> volts, temps;
    int i = 0;
    for (double r : {177000.0, 97070.0, 55330.0, 32650.0, 19900.0, 12490.0, 10000.0, 8057.0, 5327.0, 3603.0}) {
        const double lnR = std::log(r);
        const double t = 1.0 / (A + B * lnR + C * lnR * lnR * lnR) - 273.15;
        const double v = 2.5 * 10000 / (10000 + r);
        s.AddPoint(i++, t, v);
        volts.push_back(v);
        temps.push_back(t);
    }
    ASSERT_TRUE(s.FitCurve());
    TUnits none;
    for (size_t k = 0; k < volts.size(); ++k) EXPECT_NEAR(s.Value(none, volts[k]), temps[k], 0.02) << k;
    EXPECT_NEAR(s.Value(none, 1.25), 25.0, 0.05);
}

// A 4-20 mA pressure transducer read across a 100 Ohm shunt (0.4 ... 2.0 V for
// 0 ... 700 kPa), calibrated at eleven points with reading noise of a few
// hundredths of a kPa: the fit is the least-squares line and the residuals stay
// within the noise.
TEST(CurveFit, NoisyLinearCalibration) {
    const double noise[] = {0.03, -0.02, 0.05, -0.04, 0.01, 0.0, -0.03, 0.04, -0.05, 0.02, -0.01};
    TOrmSensor s;
    s.order = 1;
    std::vector<double> xs, ys;
    for (int k = 0; k <= 10; ++k) {
        const double kPa = 70.0 * k;
        const double v = 0.4 + 1.6 * kPa / 700.0;
        s.AddPoint(k, kPa + noise[k], v);
        xs.push_back(v);
        ys.push_back(kPa + noise[k]);
    }
    ASSERT_TRUE(s.FitCurve());
    EXPECT_NEAR(s.coef[1], 437.5, 0.1);
    EXPECT_NEAR(s.coef[0], -175.0, 0.1);
    for (size_t k = 0; k < xs.size(); ++k) EXPECT_LT(std::fabs(ys[k] - Poly(s, xs[k])), 0.06) << k;
    ExpectLeastSquares(s, xs, ys, 1e-9);

    // The same points at order 3: still least squares, residuals no larger.
    s.order = 3;
    ASSERT_TRUE(s.FitCurve());
    ExpectLeastSquares(s, xs, ys, 1e-7);
    for (size_t k = 0; k < xs.size(); ++k) EXPECT_LT(std::fabs(ys[k] - Poly(s, xs[k])), 0.06) << k;
}

TEST(CurveFit, SmallSingularValuesAreDropped) {
    // All points at one voltage: the normal matrix is singular and the
    // minimum-norm solution shares the value between C0 and C1.
    TOrmSensor s = WithPoints({{1, 2}, {1, 4}}, 1);
    ASSERT_TRUE(s.FitCurve());
    EXPECT_NEAR(s.coef[0], 1.5, 1e-9);
    EXPECT_NEAR(s.coef[1], 1.5, 1e-9);

    // Nearly the same voltage: a plain solve gives a steep line; with a threshold
    // of 1e-6 the tiny singular value is dropped and the line is flat again.
    TOrmSensor t = WithPoints({{1, 2}, {1 + 1e-5, 4}}, 1);
    ASSERT_TRUE(t.FitCurve());
    EXPECT_NEAR(t.coef[1], 2e5, 1);
    t.SingularityThresholdFactor = 1e-6;
    ASSERT_TRUE(t.FitCurve());
    EXPECT_NEAR(t.coef[0], 1.5, 1e-4);
    EXPECT_NEAR(t.coef[1], 1.5, 1e-4);
}

TEST(CurveFit, NotANumberFlowsIntoCoefficients) {
    // A point above the excitation has no logarithm: the fit runs and its
    // coefficients are not numbers, without hanging or reading out of bounds.
    TOrmSensor s = WithPoints({{1.0, 10}, {1.25, 20}, {3.0, 30}}, 1);
    s.Logarithmic = true;
    s.Resistance = 10000;
    s.Excitation = 2.5;
    EXPECT_TRUE(s.FitCurve());
    EXPECT_FALSE(std::isfinite(s.coef[0]) && std::isfinite(s.coef[1]));
    EXPECT_EQ(s.x[2], 3.0);
}

TEST(CurveFit, ZeroSpanAndManufacturerRounding) {
    struct Case {
        double zv, sv, zu, su, c0, c1;
    };
    const Case cases[] = {
        {0.4, 2.0, 0, 700, -175, 437.5},
        {0, 2.5, -40, 60, -40, 40},
        {1, 1, 5, 9, 5, 0},  // no span: flat at the zero units
    };
    for (const Case& c : cases) {
        double c0 = 0, c1 = 0;
        ZeroSpanCoefficients(c.zv, c.sv, c.zu, c.su, c0, c1);
        EXPECT_NEAR(c0, c.c0, 1e-12);
        EXPECT_NEAR(c1, c.c1, 1e-12);
    }
    EXPECT_EQ(RoundCoefficientTo15Decimals(0.12345678901234567), 0.123456789012346);
    EXPECT_EQ(RoundCoefficientTo15Decimals(-2.0000000000000004), -2.0);
    EXPECT_EQ(RoundCoefficientTo15Decimals(123456789012.5), 123456789012.5);  // no overflow

    TOrmSensor s = WithPoints({{0, 1}, {1, 3}, {2, 9}, {3, 19}}, 1);
    std::array<double, 6> m{};
    ASSERT_TRUE(FitManufacturerCoefficients(s, 2, m));
    EXPECT_EQ(s.order, 2);
    EXPECT_EQ(s.CurveFitIterations, 32000);
    EXPECT_NEAR(m[0], 1, 1e-12);
    EXPECT_NEAR(m[2], 2, 1e-12);
    EXPECT_EQ(m[3], 0);
}
