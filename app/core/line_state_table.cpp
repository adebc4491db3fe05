/*
 * Cuts ShortText to Capacity UTF-16 units and resets each of the nine per-line texts of
 * LineStateTable to empty.
 */
#include "app/core/line_state_table.h"

ShortText& ShortText::operator=(const QString& text) {
    if (text.size() <= Capacity) {
        m_text = text;
        return *this;
    }
    // A 300-unit text whose 255th unit is a high surrogate keeps 254 units.
    qsizetype keep = Capacity;
    // Never keep half of a surrogate pair.
    if (text[keep - 1].isHighSurrogate())
        --keep;
    m_text = text.first(keep);
    return *this;
}

void LineStateTable::clear() {
    for (PerLineText* t : {&CurName, &CurPhone, &CurUserId, &CurCallState, &CurType, &PrevName,
                           &PrevPhone, &PrevType, &CurPeerName})
        t->clear();
}
