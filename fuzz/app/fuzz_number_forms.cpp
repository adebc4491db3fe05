// The number forms on any text as a line or phonebook may hold it: the international form is
// digits only, 8 to 15 of them, never starting with 0; placing it again as "+" and its digits
// gives it back; and matching is symmetric.

#include "app/core/number_forms.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const DiallingPlan plan;
    const QString international = NumberForms::international(text, plan);
    if (!international.isEmpty()) {
        if (international.size() > NumberForms::MaxInternationalDigits ||
            international.size() < 1 + NumberForms::MinNationalDigits ||
            international.front() == u'0')
            std::abort();
        for (QChar c : international)
            if (c < u'0' || c > u'9')
                std::abort();
        if (NumberForms::international(QStringLiteral("+") + international, plan) != international)
            std::abort();
    }
    // Split the input in two numbers: matching must not depend on the order.
    const qsizetype half = text.size() / 2;
    const QString a = text.left(half);
    const QString b = text.mid(half);
    if (NumberForms::sameSubscriber(a, b, plan) != NumberForms::sameSubscriber(b, a, plan))
        std::abort();
    return 0;
}
