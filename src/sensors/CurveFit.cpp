/*
 * Fits a polynomial of order 1 to 5 through a sensor's points by least squares and offers a
 * two-point calibration beside it. FitCurve builds the normal equations in LinRegMatrix, has
 * SingularValueDecomposition split a copy of them, drops the singular values that are too small,
 * and multiplies the parts back into coef. For logarithmic sensors it changes x in place and
 * restores it before returning. FitManufacturerCoefficients sets the order and the sweep limit on
 * the sensor first, because FitCurve reads both from there, and then rounds the result.
 */
#include "sensors/CurveFit.h"

#include <cmath>
#include <exception>

const char* const NotEnoughPointsMessage =
    "There are not enough data points to do this order of curve fit.";

namespace {

using TMatrix = std::array<std::array<double, 8>, 7>;  // rows 1-6, columns 1-7
using TSquare = std::array<std::array<double, 7>, 7>;  // rows and columns 1-6

// Gives the magnitude of a the sign of b; a zero b counts as positive.
double sign(double a, double b) { return b >= 0 ? std::fabs(a) : -std::fabs(a); }
double max(double a, double b) { return a > b ? a : b; }

// sqrt(a^2 + b^2) without overflow or destructive underflow.
double pythag(double a, double b) {
    // Dividing by the larger magnitude keeps the squared ratio at 1 or below: for 3 and 4, r is
    // 0.75 and the result is 4 * 1.25 = 5. Two zeros return early, since the ratio would be 0 / 0.
    const double absa = std::fabs(a);
    const double absb = std::fabs(b);
    if (absa >= absb) {
        if (absa == 0) return 0;
        const double r = absb / absa;
        return absa * std::sqrt(1.0 + r * r);
    }
    const double r = absa / absb;
    return absb * std::sqrt(1.0 + r * r);
}

// The volts of a thermistor divider turned into ln(resistance).
double LogTransform(const TOrmSensor& s, double volts) {
    // With 10000 ohms, 2.5 V excitation and 1.25 V measured, this is ln(20000 - 10000) =
    // ln(10000). For a positive resistance the result is finite only while the volts lie strictly
    // between 0 and the excitation.
    return std::log(s.Resistance * s.Excitation / volts - s.Resistance);
}

}  // namespace

// Golub-Reinsch: Householder reduction to bidiagonal form, accumulation of the
// right-hand and left-hand transformations, then implicit-shift QR sweeps on the
// bidiagonal form. On return `a` holds U (n x n), `w` the singular values and `v`
// the matrix V (not its transpose). Indices are 1-based.
void TOrmSensor::SingularValueDecomposition(int n, TMatrix& a, std::array<double, 7>& w,
                                            TSquare& v) const {
    const int m = n;
    std::array<double, 7> rv1{};
    double g = 0, scale = 0, anorm = 0;
    int l = 1;

    // Householder reduction to bidiagonal form.
    for (int i = 1; i <= n; ++i) {
        l = i + 1;
        // g and scale still hold the row step of the previous pass, so this stores the element
        // above the diagonal. On the first pass both are zero, which makes rv1[1] zero.
        rv1[i] = scale * g;
        g = 0;
        double s = 0;
        scale = 0;
        if (i <= m) {
            for (int k = i; k <= m; ++k) scale += std::fabs(a[k][i]);
            if (scale != 0) {
                for (int k = i; k <= m; ++k) {
                    a[k][i] /= scale;
                    s += a[k][i] * a[k][i];
                }
                double f = a[i][i];
                // g takes the sign opposite to f, so f - g adds two magnitudes and loses no
                // digits. A column (3, 4) has scale 7, g = -5/7 and h = -40/49, and w[i] becomes 7
                // * -5/7 = -5, the column's length with its sign turned.
                g = -sign(std::sqrt(s), f);
                const double h = f * g - s;
                a[i][i] = f - g;
                for (int j = l; j <= n; ++j) {
                    s = 0;
                    for (int k = i; k <= m; ++k) s += a[k][i] * a[k][j];
                    f = s / h;
                    for (int k = i; k <= m; ++k) a[k][j] += f * a[k][i];
                }
                for (int k = i; k <= m; ++k) a[k][i] *= scale;
            }
        }
        w[i] = scale * g;
        g = 0;
        s = 0;
        scale = 0;
        // The same reflection for the part of row i right of the diagonal; the last row has
        // nothing there.
        if (i <= m && i != n) {
            for (int k = l; k <= n; ++k) scale += std::fabs(a[i][k]);
            if (scale != 0) {
                for (int k = l; k <= n; ++k) {
                    a[i][k] /= scale;
                    s += a[i][k] * a[i][k];
                }
                const double f = a[i][l];
                g = -sign(std::sqrt(s), f);
                const double h = f * g - s;
                a[i][l] = f - g;
                // rv1 from l upward is only scratch space here: the next pass overwrites rv1[l]
                // with its real value before anything reads it.
                for (int k = l; k <= n; ++k) rv1[k] = a[i][k] / h;
                for (int j = l; j <= m; ++j) {
                    s = 0;
                    for (int k = l; k <= n; ++k) s += a[j][k] * a[i][k];
                    for (int k = l; k <= n; ++k) a[j][k] += s * rv1[k];
                }
                for (int k = l; k <= n; ++k) a[i][k] *= scale;
            }
        }
        // The largest sum of a diagonal element and its neighbour is the yardstick for the sweeps:
        // a value that leaves anorm unchanged when added to it is treated as zero.
        anorm = max(anorm, std::fabs(w[i]) + std::fabs(rv1[i]));
    }

    // Accumulation of the right-hand transformations.
    for (int i = n; i >= 1; --i) {
        // The pass for i = n only sets v[n][n] and hands on g and l. In later passes l is i + 1
        // and g is rv1[i + 1], where zero means row i needed no reflection.
        if (i < n) {
            if (g != 0) {
                // Double division avoids a possible underflow.
                for (int j = l; j <= n; ++j) v[j][i] = (a[i][j] / a[i][l]) / g;
                for (int j = l; j <= n; ++j) {
                    double s = 0;
                    for (int k = l; k <= n; ++k) s += a[i][k] * v[k][j];
                    for (int k = l; k <= n; ++k) v[k][j] += s * v[k][i];
                }
            }
            for (int j = l; j <= n; ++j) v[i][j] = v[j][i] = 0;
        }
        v[i][i] = 1;
        g = rv1[i];
        l = i;
    }

    // Accumulation of the left-hand transformations.
    for (int i = (m < n ? m : n); i >= 1; --i) {
        l = i + 1;
        g = w[i];
        // This wipes the row reflections kept right of the diagonal, so V has to be accumulated
        // before this loop.
        for (int j = l; j <= n; ++j) a[i][j] = 0;
        if (g != 0) {
            g = 1.0 / g;
            for (int j = l; j <= n; ++j) {
                double s = 0;
                for (int k = l; k <= m; ++k) s += a[k][i] * a[k][j];
                const double f = (s / a[i][i]) * g;
                for (int k = i; k <= m; ++k) a[k][j] += f * a[k][i];
            }
            for (int j = i; j <= m; ++j) a[j][i] *= g;
        } else {
            // A zero diagonal element has no reflection to apply; the column is cleared and the 1
            // added below turns it into a unit column.
            for (int j = i; j <= m; ++j) a[j][i] = 0;
        }
        a[i][i] += 1;
    }

    // Diagonalisation of the bidiagonal form: QR sweeps, at most
    // CurveFitIterations per singular value; the values reached are kept.
    const int limit = CurveFitIterations;
    // Works from the last singular value to the first; once w[k] has split off, the sweeps for
    // smaller k leave it alone.
    for (int k = n; k >= 1; --k) {
        for (int its = 1; its <= limit; ++its) {
            bool flag = true;
            int nm = 0;
            for (l = k; l >= 1; --l) {
                nm = l - 1;
                // rv1[1] is always zero, so the split is found at l = 1 at the latest
                // (also when non-finite values make every comparison fail).
                if (l == 1 || std::fabs(rv1[l]) + anorm == anorm) {
                    flag = false;
                    break;
                }
                // A negligible w[nm] also splits the matrix, but rv1[l] is still there. Leaving
                // with flag true sends control to the rotations that remove it.
                if (std::fabs(w[nm]) + anorm == anorm) break;
            }
            if (flag) {
                // Cancellation of rv1[l], l > 1.
                double c = 0, s = 1;
                for (int i = l; i <= k; ++i) {
                    const double f = s * rv1[i];
                    rv1[i] = c * rv1[i];
                    if (std::fabs(f) + anorm == anorm) break;
                    g = w[i];
                    double h = pythag(f, g);
                    w[i] = h;
                    h = 1.0 / h;
                    c = g * h;
                    s = -f * h;
                    for (int j = 1; j <= m; ++j) {
                        const double y = a[j][nm];
                        const double z = a[j][i];
                        a[j][nm] = y * c + z * s;
                        a[j][i] = z * c - y * s;
                    }
                }
            }
            double z = w[k];
            if (l == k) {
                // Converged: make the singular value non-negative.
                if (z < 0) {
                    w[k] = -z;
                    // Turning the sign of the V column together with w[k] leaves the product of U,
                    // W and V transposed unchanged.
                    for (int j = 1; j <= n; ++j) v[j][k] = -v[j][k];
                }
                break;
            }
            // Shift from the bottom 2 x 2 minor.
            double x = w[l];
            // Here l is below k, so k is at least 2 and nm is a valid index.
            nm = k - 1;
            double y = w[nm];
            g = rv1[nm];
            double h = rv1[k];
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = pythag(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + sign(g, f))) - h)) / x;
            // Next QR transformation.
            double c = 1, s = 1;
            // Each pass rotates columns j and i of V, then the same columns of U. The first
            // rotation leaves an unwanted element outside the two diagonals, and the second moves
            // it one place down until it leaves the block at k.
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = rv1[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = pythag(f, h);
                rv1[j] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                for (int jj = 1; jj <= n; ++jj) {
                    x = v[jj][j];
                    z = v[jj][i];
                    v[jj][j] = x * c + z * s;
                    v[jj][i] = z * c - x * s;
                }
                z = pythag(f, h);
                w[j] = z;
                // The rotation can be arbitrary when z = 0.
                if (z != 0) {
                    z = 1.0 / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (int jj = 1; jj <= m; ++jj) {
                    y = a[jj][j];
                    z = a[jj][i];
                    a[jj][j] = y * c + z * s;
                    a[jj][i] = z * c - y * s;
                }
            }
            // The block now starts without a coupling element, while f and x carry the last
            // rotation's results into position k. The next iteration looks for a split again from
            // there.
            rv1[l] = 0;
            rv1[k] = f;
            w[k] = x;
        }
    }
}

// Solves for the coefficients that give s[k] from powers of x[k]. Points (1, 3) and (2, 5) with
// order 1 give the rows 2 3 | 8 and 3 5 | 13, hence coef[0] = 1 and coef[1] = 2. The sums read
// positions 0 to n - 1, so the points must stand there without gaps. A refused fit leaves coef as
// it was.
bool TOrmSensor::FitCurve(std::string* warning) {
    const int n = PointCount();
    bool result = true;
    const bool logarithmic = Logarithmic;
    if (logarithmic) {
        // Every position is saved and transformed, filled or not, so the restore at the end can
        // copy the whole array back.
        for (int i = 0; i <= MaxPoints; ++i) {
            origx[i] = x[i];
            x[i] = LogTransform(*this, x[i]);
        }
    }
    try {
        // An order needs at least one point more than its number: order 2 with two points is
        // refused. The upper limit of 5 keeps size at 6 and the right-hand side in column 7, the
        // last one the matrix has.
        if (auto_ || order >= n || order < 1 || order > 5) {
            if (warning) *warning = NotEnoughPointsMessage;
            result = false;
        } else {
            const int size = order + 1;
            const int rhs = order + 2;
            for (auto& row : LinRegMatrix) row.fill(0);
            for (int r = 1; r <= size; ++r) {
                for (int c = 1; c <= size; ++c) {
                    double sum = 0;
                    for (int k = 0; k < n; ++k) sum += std::pow(x[k], r + c - 2);
                    LinRegMatrix[r][c] = sum;
                }
                double sum = 0;
                for (int k = 0; k < n; ++k) sum += std::pow(x[k], r - 1) * s[k];
                LinRegMatrix[r][rhs] = sum;
            }

            // Scale by the entry of largest magnitude (at least 1).
            double maxElement = 1, minElement = -1;
            for (int r = 1; r <= size; ++r) {
                for (int c = 1; c <= size; ++c) {
                    if (LinRegMatrix[r][c] > maxElement) maxElement = LinRegMatrix[r][c];
                    if (LinRegMatrix[r][c] < minElement) minElement = LinRegMatrix[r][c];
                }
            }
            // Both sides are divided by the same number, so the solution stays the same even when
            // it is negative. With no entry beyond 1 or -1 the comparison picks -1, which only
            // turns all signs; it cannot be zero.
            const double normalizing = maxElement > std::fabs(minElement) ? maxElement : minElement;
            for (int r = 1; r <= size; ++r)
                for (int c = 1; c <= rhs; ++c) LinRegMatrix[r][c] /= normalizing;

            // The decomposition overwrites its matrix with U, while the right-hand side is still
            // read from LinRegMatrix afterwards.
            TMatrix u = LinRegMatrix;
            std::array<double, 7> w{};
            TSquare v{};
            SingularValueDecomposition(size, u, w, v);

            double wmax = 0;
            for (int j = 1; j <= size; ++j)
                if (w[j] > wmax) wmax = w[j];
            // Values this small relative to the largest come from nearly dependent equations. Set
            // to zero, they are skipped in the division below and add nothing, where dividing by
            // them would blow up rounding errors.
            const double threshold = wmax * SingularityThresholdFactor;
            for (int j = 1; j <= size; ++j)
                if (w[j] < threshold) w[j] = 0;

            // t is the right-hand side multiplied by U transposed and divided by the singular
            // values; multiplying it by V next gives the coefficients.
            std::array<double, 7> t{};
            for (int j = 1; j <= size; ++j) {
                double sum = 0;
                if (w[j] != 0) {
                    for (int i = 1; i <= size; ++i) sum += u[i][j] * LinRegMatrix[i][rhs];
                    sum /= w[j];
                }
                t[j] = sum;
            }
            for (int j = 1; j <= size; ++j) {
                double sum = 0;
                for (int i = 1; i <= size; ++i) sum += v[j][i] * t[i];
                MatrixProduct[j - 1] = sum;
            }
            // Terms above the order are set to zero, so nothing of an earlier fit of higher order
            // remains in coef.
            for (int i = 0; i <= 5; ++i) coef[i] = i <= order ? MatrixProduct[i] : 0;
        }
    } catch (const std::exception& e) {
        if (warning) *warning = e.what();
        result = false;
    }
    // Runs after a refusal or an exception as well, so the sensor gets its volts back in each
    // case.
    if (logarithmic) {
        for (int i = 0; i <= MaxPoints; ++i) x[i] = origx[i];
    }
    return result;
}

void ZeroSpanCoefficients(double zeroVolts, double spanVolts, double zeroUnits, double spanUnits,
                          double& c0, double& c1) {
    // 0.5 V to 2.5 V for 0 to 100 units gives c1 = 100 / 2 = 50 and c0 = 0 - 0.5 * 50 = -25. With
    // equal volts the line is flat at zeroUnits.
    c1 = spanVolts == zeroVolts ? 0 : (spanUnits - zeroUnits) / (spanVolts - zeroVolts);
    c0 = zeroUnits - zeroVolts * c1;
}

double RoundCoefficientTo15Decimals(double c) {
    // When the product overflows, or c is itself not finite, c is returned unrounded. A tie such
    // as 2.5 after scaling becomes 2.
    const double scaled = c * 1e15;
    // nearbyint rounds half to even in the default rounding mode and, unlike an
    // integer conversion, keeps values too large for 64 bits.
    if (!std::isfinite(scaled)) return c;
    return std::nearbyint(scaled) / 1e15;
}

bool FitManufacturerCoefficients(TOrmSensor& sensor, int order, std::array<double, 6>& m,
                                 std::string* warning) {
    // Both settings stay on the sensor after the call, also when the fit is refused; m is then
    // left untouched.
    sensor.order = order;
    sensor.CurveFitIterations = 32000;
    if (!sensor.FitCurve(warning)) return false;
    for (int i = 0; i <= 5; ++i) m[i] = RoundCoefficientTo15Decimals(sensor.coef[i]);
    return true;
}
