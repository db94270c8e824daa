#include "db/Numeric.h"

#include <cmath>

namespace db {

double roundHalfAway(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    const double p = std::pow(10.0, decimals);
    // go through 15 significant digits to drop the binary error of the product first
    const double scaled = QString::number(value * p, 'g', 15).toDouble();
    const double r = std::round(scaled) / p;  // std::round is half away from zero
    return r == 0 ? 0.0 : r;
}

bool amountsEqual(double a, double b, int decimals) {
    return roundHalfAway(a, decimals) == roundHalfAway(b, decimals);
}

QString formatStr(double value, int len, int decimals) {
    const double r = roundHalfAway(value, decimals);
    QString t = QString::number(r, 'f', decimals);
    return t.size() > len ? QString(len, QLatin1Char('*')) : t.rightJustified(len);
}

double amountOf(const QVariant &v, int decimals) {
    if (v.isNull()) return 0.0;
    return roundHalfAway(v.toDouble(), decimals);
}

} // namespace db
