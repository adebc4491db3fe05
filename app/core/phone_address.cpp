#include "app/core/phone_address.h"

#include "app/core/handig.h"

namespace {

// Length of a leading "scheme://", 0 when the text does not start with one. A scheme is a
// letter followed by letters, digits, "+", "-" or ".".
qsizetype schemeLength(QStringView text) {
    const qsizetype marker = text.indexOf(u"://");
    if (marker <= 0 || !text.front().isLetter())
        return 0;
    for (QChar c : text.first(marker)) {
        const bool allowed =
            (c.isLetterOrNumber() && c.unicode() < 0x80) || c == u'+' || c == u'-' || c == u'.';
        if (!allowed)
            return 0;
    }
    return marker + 3;
}

} // namespace

QString PhoneAddress::clean(QStringView typed) {
    QStringView rest = TrimBlanksView(typed);
    rest = rest.mid(schemeLength(rest));
    // The authority ends where a path, a query or a fragment begins.
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest.at(i);
        if (c == u'/' || c == u'?' || c == u'#' || c == u'\\') {
            rest = rest.first(i);
            break;
        }
    }
    const qsizetype at = rest.lastIndexOf(u'@');
    if (at >= 0)
        rest = rest.mid(at + 1);
    return TrimBlanksView(rest).toString();
}
