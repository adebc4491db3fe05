#include "app/core/number_forms.h"

namespace {

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isSeparator(QChar c) {
    return c == u' ' || c == u'-' || c == u'.' || c == u'/' || c == u'(' || c == u')' || c == u'\t';
}

// The digits of number with a leading "+" kept; empty when anything but digits and separators
// is in it (a name, a "*" or "#" code).
QString digitsOf(QStringView number) {
    QString text = number.trimmed().toString();
    // "+31 (0)6 ..." writes the trunk prefix for national callers only.
    text.replace(QStringLiteral("(0)"), QString());
    QString digits;
    digits.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isDigit(c))
            digits.append(c);
        else if (c == u'+' && digits.isEmpty())
            digits.append(c);
        else if (!isSeparator(c))
            return {};
    }
    return digits;
}

} // namespace

QString NumberForms::international(QStringView number, const DiallingPlan& plan) {
    const QString digits = digitsOf(number);
    QString result;
    if (digits.startsWith(u'+')) {
        result = digits.mid(1);
    } else if (digits.startsWith(QStringLiteral("00"))) {
        result = digits.mid(2);
    } else if (!plan.trunkPrefix.isEmpty() && !plan.countryCode.isEmpty() &&
               digits.startsWith(plan.trunkPrefix)) {
        const QString national = digits.mid(plan.trunkPrefix.size());
        if (national.size() < MinNationalDigits)
            return {};
        result = plan.countryCode + national;
    } else {
        return {}; // a short or internal number: no country to place it in
    }
    if (result.isEmpty() || result.startsWith(u'0') || result.contains(u'+') ||
        result.size() > MaxInternationalDigits)
        return {};
    // Too short to be a subscriber behind its country code (the code has 1 to 3 digits; the
    // plan's own country is known exactly).
    if (!plan.countryCode.isEmpty() && result.startsWith(plan.countryCode)) {
        if (result.size() - plan.countryCode.size() < MinNationalDigits)
            return {};
    } else if (result.size() < 1 + MinNationalDigits) {
        return {};
    }
    return result;
}

bool NumberForms::sameSubscriber(QStringView a, QStringView b, const DiallingPlan& plan) {
    const QString left = international(a, plan);
    return !left.isEmpty() && left == international(b, plan);
}

QString NumberForms::cleanCountryCode(QStringView text) {
    QStringView code = text.trimmed();
    if (code.startsWith(u'+'))
        code = code.mid(1);
    else if (code.startsWith(u"00"))
        code = code.mid(2);
    if (code.isEmpty() || code.size() > 3 || code.startsWith(u'0'))
        return {};
    for (QChar c : code)
        if (!isDigit(c))
            return {};
    return code.toString();
}

QString NumberForms::cleanTrunkPrefix(QStringView text) {
    const QStringView prefix = text.trimmed();
    if (prefix.size() > 2)
        return {};
    for (QChar c : prefix)
        if (!isDigit(c))
            return {};
    return prefix.toString();
}
