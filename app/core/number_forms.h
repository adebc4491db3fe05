#pragma once

// One telephone number in its many written forms: "+31612345678", "0031612345678",
// "0612345678" and "06-12 34 56 78" are the same subscriber. Each form is reduced to its
// international digits with the country code and trunk prefix of the place the office dials
// from; numbers that cannot be placed that way (short service numbers, texts, too few or too many
// digits) have no international form and are compared only as they are written.

#include <QString>
#include <QStringView>

struct DiallingPlan {
    QString countryCode = QStringLiteral("31"); // without "+" or "00"
    QString trunkPrefix = QStringLiteral("0");  // before a national number, may be empty

    bool operator==(const DiallingPlan&) const = default;
};

class NumberForms {
public:
    // The fewest digits a national number (without country code or trunk prefix) must have to
    // be compared in its international form; shorter ones are service or internal numbers.
    static constexpr int MinNationalDigits = 7;
    // No international number has more digits than this, country code included.
    static constexpr int MaxInternationalDigits = 15;

    // The international digits of number (country code first, no "+"), or an empty text when
    // it has no international form. Blanks, "-", ".", "/" and parentheses between digits are
    // ignored, as is the "(0)" that is often written after a country code.
    static QString international(QStringView number, const DiallingPlan& plan);

    // True when both numbers have an international form and it is the same.
    static bool sameSubscriber(QStringView a, QStringView b, const DiallingPlan& plan);

    // A country code (1 to 3 digits, a leading "+" or "00" dropped) or a trunk prefix (0 to 2
    // digits) as an option holds it; an empty text for anything else.
    static QString cleanCountryCode(QStringView text);
    static QString cleanTrunkPrefix(QStringView text);
};
