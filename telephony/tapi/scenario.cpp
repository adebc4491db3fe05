/*
 * Turns a JSON scenario into a Scenario of simulated line devices, each with settings and a
 * timeline of events, or into an error code with a message that names the failing place, such as
 * "devices[0].timeline[2].state". Node wraps each JSON object, records which keys were read and
 * throws Failure on bad values or on keys nobody read. Family tables let flag values be written as
 * names. TimelineReader builds nested TimelineBlocks. parseScenario first counts the whole
 * timeline expansion with expansion() and refuses it past MaxTimelineEvents before building
 * anything. It then reads the devices and turns any Failure into LINEERR_INIFILECORRUPT.
 */
#include "telephony/tapi/scenario.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <utility>

namespace tapi::sim {

namespace {

// Names of a constant family, without the family prefix; a scenario may write either form.
struct Family {
    // The full prefix a name may carry, for example "LINEMEDIAMODE_"; it is stripped before the
    // lookup.
    const char* prefix;
    // Each name without its prefix, with its flag value.
    std::vector<std::pair<QString, DWORD>> names;
};

// Gives the space-separated names successive powers of two, starting at first. For example,
// bits("X_", "A B C", 2) gives A=2, B=4 and C=8.
Family bits(const char* prefix, const char* names, DWORD first = 1) {
    Family f{prefix, {}};
    DWORD v = first;
    for (const QString& n : QString::fromLatin1(names).split(u' ', Qt::SkipEmptyParts)) {
        f.names.emplace_back(n, v);
        v <<= 1;
    }
    return f;
}

// Starts at 2, so UNKNOWN is 0x2, INTERACTIVEVOICE is 0x4, AUTOMATEDVOICE is 0x8, DATAMODEM is
// 0x10, and so on. Each table is built once, on the first call.
const Family& mediaModes() {
    static const Family f =
        bits("LINEMEDIAMODE_",
             "UNKNOWN INTERACTIVEVOICE AUTOMATEDVOICE DATAMODEM G3FAX TDD G4FAX "
             "DIGITALDATA TELETEX VIDEOTEX TELEX MIXED ADSI VOICEVIEW VIDEO",
             2);
    return f;
}
const Family& bearerModes() {
    static const Family f = bits("LINEBEARERMODE_", "VOICE SPEECH MULTIUSE DATA ALTSPEECHDATA "
                                                    "NONCALLSIGNALING PASSTHROUGH RESTRICTEDDATA");
    return f;
}
const Family& lineStates() {
    static const Family f = bits(
        "LINEDEVSTATE_", "OTHER RINGING CONNECTED DISCONNECTED MSGWAITON MSGWAITOFF INSERVICE "
                         "OUTOFSERVICE MAINTENANCE OPEN CLOSE NUMCALLS NUMCOMPLETIONS TERMINALS "
                         "ROAMMODE BATTERY SIGNAL DEVSPECIFIC REINIT LOCK CAPSCHANGE CONFIGCHANGE "
                         "TRANSLATECHANGE COMPLCANCEL REMOVED");
    return f;
}
const Family& addressStates() {
    static const Family f = bits("LINEADDRESSSTATE_", "OTHER DEVSPECIFIC INUSEZERO INUSEONE "
                                                      "INUSEMANY NUMCALLS FORWARD TERMINALS "
                                                      "CAPSCHANGE");
    return f;
}
const Family& callStates() {
    static const Family f =
        bits("LINECALLSTATE_", "IDLE OFFERING ACCEPTED DIALTONE DIALING RINGBACK BUSY SPECIALINFO "
                               "CONNECTED PROCEEDING ONHOLD CONFERENCED ONHOLDPENDCONF "
                               "ONHOLDPENDTRANSF DISCONNECTED UNKNOWN");
    return f;
}
const Family& partyFlags() {
    static const Family f =
        bits("LINECALLPARTYID_", "BLOCKED OUTOFAREA NAME ADDRESS PARTIAL UNKNOWN UNAVAIL");
    return f;
}
// Written out value by value because 0x8 is skipped, so bits() cannot produce this table.
const Family& origins() {
    static const Family f{"LINECALLORIGIN_",
                          {{"OUTBOUND", 0x1},
                           {"INTERNAL", 0x2},
                           {"EXTERNAL", 0x4},
                           {"UNKNOWN", 0x10},
                           {"UNAVAIL", 0x20},
                           {"CONFERENCE", 0x40},
                           {"INBOUND", 0x80}}};
    return f;
}
const Family& reasons() {
    static const Family f =
        bits("LINECALLREASON_", "DIRECT FWDBUSY FWDNOANSWER FWDUNCOND PICKUP UNPARK REDIRECT "
                                "CALLCOMPLETION TRANSFER REMINDER UNKNOWN UNAVAIL INTRUDE PARKED "
                                "CAMPEDON ROUTEREQUEST");
    return f;
}
const Family& digitModes() {
    static const Family f = bits("LINEDIGITMODE_", "PULSE DTMF DTMFEND");
    return f;
}
const Family& termDevs() {
    static const Family f = bits("LINETERMDEV_", "PHONE HEADSET SPEAKER");
    return f;
}
const Family& termModes() {
    static const Family f = bits("LINETERMMODE_", "BUTTONS LAMPS DISPLAY RINGER HOOKSWITCH "
                                                  "MEDIATOLINE MEDIAFROMLINE MEDIABIDIRECT");
    return f;
}
const Family& termSharing() {
    static const Family f = bits("LINETERMSHARING_", "PRIVATE SHAREDEXCL SHAREDCONF");
    return f;
}

// The mode family a call state's mode is named from.
const Family* modeFamily(DWORD state) {
    // Built once on the first call. The switch below only picks which family a call state uses.
    static const Family offering = bits("LINEOFFERINGMODE_", "ACTIVE INACTIVE");
    static const Family dialtone =
        bits("LINEDIALTONEMODE_", "NORMAL SPECIAL INTERNAL EXTERNAL UNKNOWN UNAVAIL");
    static const Family busy = bits("LINEBUSYMODE_", "STATION TRUNK UNKNOWN UNAVAIL");
    static const Family special =
        bits("LINESPECIALINFO_", "NOCIRCUIT CUSTIRREG REORDER UNKNOWN UNAVAIL");
    static const Family connected =
        bits("LINECONNECTEDMODE_", "ACTIVE INACTIVE ACTIVEHELD INACTIVEHELD CONFIRMED");
    static const Family disconnect = bits(
        "LINEDISCONNECTMODE_", "NORMAL UNKNOWN REJECT PICKUP FORWARDED BUSY NOANSWER BADADDRESS "
                               "UNREACHABLE CONGESTION INCOMPATIBLE UNAVAIL NODIALTONE "
                               "NUMBERCHANGED OUTOFORDER TEMPFAILURE QOSUNAVAIL BLOCKED "
                               "DONOTDISTURB CANCELLED");
    switch (state) {
    case LINECALLSTATE_OFFERING:
        return &offering;
    case LINECALLSTATE_DIALTONE:
        return &dialtone;
    case LINECALLSTATE_BUSY:
        return &busy;
    case LINECALLSTATE_SPECIALINFO:
        return &special;
    case LINECALLSTATE_CONNECTED:
        return &connected;
    case LINECALLSTATE_DISCONNECTED:
        return &disconnect;
    // States without a named mode family give nullptr; mode() then reads the mode as a plain
    // number.
    default:
        return nullptr;
    }
}

// The mode a call state gets when an event gives none. States without a mode family get 0.
DWORD defaultMode(DWORD state) {
    switch (state) {
    case LINECALLSTATE_OFFERING:
        return LINEOFFERINGMODE_ACTIVE;
    case LINECALLSTATE_DIALTONE:
        return LINEDIALTONEMODE_NORMAL;
    case LINECALLSTATE_BUSY:
        return LINEBUSYMODE_UNAVAIL;
    case LINECALLSTATE_SPECIALINFO:
        return LINESPECIALINFO_UNAVAIL;
    case LINECALLSTATE_CONNECTED:
        return LINECONNECTEDMODE_ACTIVE;
    case LINECALLSTATE_DISCONNECTED:
        return LINEDISCONNECTMODE_NORMAL;
    default:
        return 0;
    }
}

// Thrown by Node and by the readers, and caught only in parseScenario. place is the dotted path of
// the failing value and what is the message.
struct Failure {
    QString place;
    QString what;
};

// Describes a value's JSON type for error texts; an absent (undefined) value shows as "nothing".
QString typeName(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a text");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    default:
        return QStringLiteral("nothing");
    }
}

// Reads one JSON object, remembering where it is and which keys were used, so that a typo in a
// key is an error rather than a silently ignored setting.
class Node {
public:
    Node(QJsonObject object, QString place)
        : object_(std::move(object)), place_(std::move(place)) {}

    const QString& place() const { return place_; }
    // Joins the place and the key with a dot; the root has an empty place, so its keys stand
    // alone. For example, place "devices[0]" with key "name" gives "devices[0].name".
    QString at(const QString& key) const { return place_.isEmpty() ? key : place_ + u'.' + key; }

    // Marks the key as used even when it is absent, so a key that is only tested with has() still
    // passes finish().
    bool has(const QString& key) {
        used_.insert(key);
        return object_.contains(key);
    }
    // An absent key yields an undefined QJsonValue, which each reader below treats as "use the
    // fallback".
    QJsonValue value(const QString& key) {
        used_.insert(key);
        return object_.value(key);
    }

    // Never returns, so callers can use it to end a branch without a return value.
    [[noreturn]] void fail(const QString& key, const QString& what) const {
        throw Failure{at(key), what};
    }

    // A key that is present but not a string, null included, is an error rather than the fallback.
    QString text(const QString& key, const QString& fallback = {}) {
        const QJsonValue v = value(key);
        if (v.isUndefined())
            return fallback;
        if (!v.isString())
            fail(key, QStringLiteral("expected a text, found %1").arg(typeName(v)));
        return v.toString();
    }
    // The key must be present; text() then rejects any value that is not a string.
    QString requiredText(const QString& key) {
        if (!has(key))
            fail(key, QStringLiteral("missing"));
        return text(key);
    }
    bool boolean(const QString& key, bool fallback) {
        const QJsonValue v = value(key);
        if (v.isUndefined())
            return fallback;
        if (!v.isBool())
            fail(key, QStringLiteral("expected true or false, found %1").arg(typeName(v)));
        return v.toBool();
    }
    // The default range 0..0xFFFFFFFF is the range of a DWORD, so the callers' casts keep the
    // value.
    qint64 integer(const QString& key, qint64 fallback, qint64 low = 0,
                   qint64 high = 0xFFFFFFFFLL) {
        const QJsonValue v = value(key);
        if (v.isUndefined())
            return fallback;
        return integerOf(v, at(key), low, high);
    }
    // Accepts a JSON number, or text in decimal or with a 0x prefix in hexadecimal. For example,
    // "0x10" gives 16 and " 42 " gives 42. A number must be whole: 1.5 is refused.
    static qint64 integerOf(const QJsonValue& v, const QString& place, qint64 low, qint64 high) {
        qint64 n = 0;
        bool ok = false;
        if (v.isDouble()) {
            const double d = v.toDouble();
            // Converting a double outside qint64 is undefined: check the range first.
            if (!std::isfinite(d) || d != std::trunc(d))
                throw Failure{place, QStringLiteral("expected a whole number")};
            // The range is tested on the double before the cast, so only values inside low..high
            // are ever converted.
            if (d < static_cast<double>(low) || d > static_cast<double>(high))
                throw Failure{place,
                              QStringLiteral("%1 is outside %2..%3").arg(d).arg(low).arg(high)};
            ok = true;
            n = static_cast<qint64>(d);
        } else if (v.isString()) {
            const QString s = v.toString().trimmed();
            // toLongLong sets ok to false for empty text, for "0x" with no digits and for trailing
            // garbage such as "12abc", and the check below then refuses the value.
            n = s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                    ? s.mid(2).toLongLong(&ok, 16)
                    : s.toLongLong(&ok, 10);
        } else {
            throw Failure{place,
                          QStringLiteral("expected a whole number, found %1").arg(typeName(v))};
        }
        if (!ok)
            throw Failure{place, QStringLiteral("expected a whole number")};
        // Applies to the text path; numbers that got here already passed the same test on the
        // double.
        if (n < low || n > high)
            throw Failure{place, QStringLiteral("%1 is outside %2..%3").arg(n).arg(low).arg(high)};
        return n;
    }

    // A set of flags: a name, a number, or an array of names and numbers.
    DWORD flags(const QString& key, const Family& family, DWORD fallback) {
        // An absent key gives the fallback; any present value goes through flagsOf.
        const QJsonValue v = value(key);
        if (v.isUndefined())
            return fallback;
        return flagsOf(v, at(key), family);
    }
    // Arrays OR their elements together, recursively, and each element's place gets its own [i]
    // suffix. For example, ["INTERACTIVEVOICE", "0x10"] for media modes gives 0x4 | 0x10 = 0x14.
    static DWORD flagsOf(const QJsonValue& v, const QString& place, const Family& family) {
        if (v.isArray()) {
            DWORD all = 0;
            const QJsonArray a = v.toArray();
            for (qsizetype i = 0; i < a.size(); ++i)
                all |= flagsOf(a[i], place + QStringLiteral("[%1]").arg(i), family);
            return all;
        }
        if (v.isDouble())
            return static_cast<DWORD>(integerOf(v, place, 0, 0xFFFFFFFFLL));
        if (!v.isString())
            throw Failure{place,
                          QStringLiteral("expected a name or a number, found %1").arg(typeName(v))};
        // Upper-casing makes names case-insensitive: "linemediamode_g3fax" becomes
        // "LINEMEDIAMODE_G3FAX" and then G3FAX once the prefix is stripped.
        QString name = v.toString().trimmed().toUpper();
        // Only hexadecimal text is read as a number here; a decimal number written as text is
        // looked up as a name.
        if (name.startsWith(QLatin1String("0X")))
            return static_cast<DWORD>(integerOf(v, place, 0, 0xFFFFFFFFLL));
        // "ALL" is the OR of every name in the family.
        if (name == QLatin1String("ALL")) {
            DWORD all = 0;
            for (const auto& n : family.names)
                all |= n.second;
            return all;
        }
        const QString prefix = QString::fromLatin1(family.prefix);
        if (name.startsWith(prefix))
            name = name.mid(prefix.size());
        for (const auto& n : family.names)
            if (n.first == name)
                return n.second;
        // The message names only the family prefix, not the full list of names.
        throw Failure{
            place,
            QStringLiteral("unknown name '%1' (expected one of %2...)").arg(v.toString(), prefix)};
    }

    // An absent key is undefined, not an object, so this fails with "found nothing". Callers test
    // has() first when the object is optional.
    Node object(const QString& key) {
        const QJsonValue v = value(key);
        if (!v.isObject())
            fail(key, QStringLiteral("expected an object, found %1").arg(typeName(v)));
        return Node(v.toObject(), at(key));
    }
    // An absent array is empty, so loops over it simply do nothing.
    QJsonArray array(const QString& key) {
        const QJsonValue v = value(key);
        if (v.isUndefined())
            return {};
        if (!v.isArray())
            fail(key, QStringLiteral("expected an array, found %1").arg(typeName(v)));
        return v.toArray();
    }

    // Throws at the first present key that neither has() nor value() asked for, taken in the
    // object's iteration order. Call it only after every reader of this node has run.
    void finish() const {
        for (auto it = object_.begin(); it != object_.end(); ++it)
            if (!used_.count(it.key()))
                throw Failure{at(it.key()), QStringLiteral("unknown key")};
    }

private:
    QJsonObject object_;
    QString place_;
    // Every key asked for through has() or value(), present or not.
    std::set<QString> used_;
};

// Each element of an object array must itself be an object; its place becomes "place[i]".
Node element(const QJsonArray& array, qsizetype i, const QString& place) {
    const QString at = place + QStringLiteral("[%1]").arg(i);
    if (!array[i].isObject())
        throw Failure{at, QStringLiteral("expected an object, found %1").arg(typeName(array[i]))};
    return Node(array[i].toObject(), at);
}

// Reads an optional party object. The blocked and outOfArea arguments are defaults that the
// object's own keys override. When no nonzero flags are given, they are derived: blocked or
// outOfArea set those flags only; otherwise ADDRESS and NAME follow a non-empty number and name,
// and UNKNOWN is used when neither is set. For example, {"number":"123"} gives ADDRESS, and adding
// "blocked":true gives BLOCKED alone.
PartyData party(Node& n, const QString& key, bool blocked = false, bool outOfArea = false) {
    PartyData p;
    if (n.has(key)) {
        Node o = n.object(key);
        p.number = o.text(QStringLiteral("number")).toStdString();
        p.name = o.text(QStringLiteral("name")).toStdString();
        p.flags = o.flags(QStringLiteral("flags"), partyFlags(), 0);
        blocked = o.boolean(QStringLiteral("blocked"), blocked);
        outOfArea = o.boolean(QStringLiteral("outOfArea"), outOfArea);
        o.finish();
    } else {
        p.flags = 0;
    }
    // Explicit nonzero flags are kept exactly as written.
    if (p.flags == 0) {
        if (blocked)
            p.flags |= LINECALLPARTYID_BLOCKED;
        if (outOfArea)
            p.flags |= LINECALLPARTYID_OUTOFAREA;
        if (!blocked && !outOfArea) {
            if (!p.number.empty())
                p.flags |= LINECALLPARTYID_ADDRESS;
            if (!p.name.empty())
                p.flags |= LINECALLPARTYID_NAME;
            if (p.flags == 0)
                p.flags = LINECALLPARTYID_UNKNOWN;
        }
    }
    return p;
}

// The largest repeat count and time a scenario may write.
constexpr qint64 MaxRepeat = 10'000'000;
// Caps every "at" and "every" value.
constexpr qint64 MaxTime = 864'000'000; // ten days in ms

// The message used wherever the expansion would pass MaxTimelineEvents.
QString tooLarge() {
    return QStringLiteral("the timeline would grow beyond %1 events").arg(MaxTimelineEvents);
}

// Counts what a timeline array expands to straight from the text, before anything is built:
// every copy of a repeat block counts, an empty one as one event. `before` is what earlier
// parts of the scenario expand to. Refuses at the element where the total passes the cap.
// Values that are not well formed count as nothing here; reading them reports them.
qint64 expansion(const QJsonArray& events, const QString& place, qint64 before) {
    qint64 total = 0;
    for (qsizetype i = 0; i < events.size(); ++i) {
        const QString at = place + QStringLiteral("[%1]").arg(i);
        // A non-object element becomes an empty object here and counts as one event. The reading
        // pass rejects it later.
        const QJsonObject o = events[i].toObject();
        qint64 size = 1;
        if (o.contains(QLatin1String("repeat"))) {
            qint64 times = 0;
            try {
                // An unreadable repeat count counts as zero copies. read() reports it with its
                // proper message.
                times = Node::integerOf(o.value(QLatin1String("repeat")), at, 0, MaxRepeat);
            } catch (const Failure&) {
                times = 0;
            }
            // A repeat element is replaced by its copies, so with zero copies it adds nothing.
            size = 0;
            if (times > 0) {
                // Passing before + total lets the inner count refuse at its own element once
                // everything before it plus the inner events pass the cap. For example, repeat 3
                // over two events gives 6, and repeat 5 over an empty list gives 5.
                const qint64 copy = expansion(o.value(QLatin1String("events")).toArray(),
                                              at + QStringLiteral(".events"), before + total);
                size = times * std::max<qint64>(1, copy); // at most 10^7 × (cap + 1)
            }
        }
        total += size;
        // Tested after every element, so the failure names the element where the cap is first
        // passed.
        if (before + total > MaxTimelineEvents)
            throw Failure{at, tooLarge()};
    }
    return total;
}

// Reads one device's timeline. info supplies the address count and media modes that newCall checks
// against. nextBlockId numbers repeat blocks from 1 in the order they are read, across all nesting
// levels.
struct TimelineReader {
    using Names = std::map<QString, int>; // call name -> slot, per block

    const DeviceInfo& info;
    quint32 nextBlockId = 1;

    // Exactly one bit must be set: s & (s - 1) clears the lowest bit, so it is nonzero only when
    // two or more bits are set. For example, ["IDLE", "BUSY"] gives 0x41, which is refused, and so
    // is 0.
    DWORD state(Node& n, const QString& key, DWORD fallback) {
        const DWORD s = n.flags(key, callStates(), fallback);
        if (s == 0 || (s & (s - 1)) != 0)
            n.fail(key, QStringLiteral("expected one call state"));
        return s;
    }
    // An absent mode takes the state's default. A state without a named family reads the mode as a
    // plain number; otherwise the mode is read as named flags of that family.
    DWORD mode(Node& n, DWORD forState) {
        if (!n.has(QStringLiteral("mode")))
            return defaultMode(forState);
        const Family* f = modeFamily(forState);
        if (!f) {
            return static_cast<DWORD>(n.integer(QStringLiteral("mode"), 0));
        }
        return n.flags(QStringLiteral("mode"), *f, 0);
    }
    // The slot of a call name in its block; a newCall introduces the name, other events must
    // name a call introduced earlier in the same block.
    static int call(Node& n, Names& names, bool introduce) {
        // Slots are dense from 0 in the order names are introduced, so "a" then "b" get 0 and 1. A
        // newCall that repeats a known name gets its existing slot.
        const QString name = n.requiredText(QStringLiteral("call"));
        const auto it = names.find(name);
        if (it != names.end())
            return it->second;
        if (!introduce)
            n.fail(QStringLiteral("call"),
                   QStringLiteral("unknown call '%1' (no earlier newCall names it)").arg(name));
        const int slot = static_cast<int>(names.size());
        names.emplace(name, slot);
        return slot;
    }

    // Reads one copy's events into block; call names are the block's own.
    void read(const QJsonArray& events, const QString& place, TimelineBlock& block) {
        // Call names are fresh for each block, so a repeat block cannot refer to calls of the
        // block around it, nor the reverse.
        Names names;
        // Counts the events one copy of this block contributes, nested copies included; it ends up
        // as copySize.
        qint64 order = 0;
        // Events are read in file order so that a call is introduced before it is used.
        for (qsizetype i = 0; i < events.size(); ++i) {
            Node n = element(events, i, place);
            // Read before the repeat test, so both events and blocks may carry "at", defaulting to
            // 0.
            const qint64 at = n.integer(QStringLiteral("at"), 0, 0, MaxTime);
            if (n.has(QStringLiteral("repeat"))) {
                TimelineBlock inner;
                inner.id = nextBlockId++;
                inner.at = at;
                inner.times = n.integer(QStringLiteral("repeat"), 1, 0, MaxRepeat);
                inner.every = n.integer(QStringLiteral("every"), 0, 0, MaxTime);
                const QJsonArray innerEvents = n.array(QStringLiteral("events"));
                // Checked before the inner events are read, so an unknown key on the block itself
                // is reported first.
                n.finish();
                read(innerEvents, n.at(QStringLiteral("events")), inner);
                // Within the cap as counted, unless a block around it never plays: there the
                // size only has to stay clear of overflow, the block is dropped anyway.
                const qint64 size = std::min(inner.times * inner.copySize, MaxTimelineEvents + 1);
                // times of 0, or an inner block that plays nothing, leaves size 0.
                if (size == 0)
                    continue; // plays nothing
                // The item holds its time, its place in play order, its index into blocks, and
                // true to mark a block.
                block.items.push_back({at, order, static_cast<quint32>(block.blocks.size()), true});
                block.blocks.push_back(std::move(inner));
                // Clamped to one past the cap so that order cannot overflow however deeply blocks
                // nest.
                order = std::min(order + size, MaxTimelineEvents + 1);
                continue;
            }
            // false marks an event; the index is into events.
            block.items.push_back({at, order, static_cast<quint32>(block.events.size()), false});
            // event() builds the event from scratch, so its time is written afterwards.
            block.events.push_back(event(n, names));
            block.events.back().at = at;
            ++order;
        }
        // The stable sort keeps file order among items with equal times. For example, items at
        // 500, 0 and 500 play as 0, then the first 500, then the second.
        std::stable_sort(block.items.begin(), block.items.end(),
                         [](const TimelineItem& a, const TimelineItem& b) { return a.at < b.at; });
        block.copySize = order;
    }

    // What each event reads beside "at" and "event".
    void newCall(Node& n, TimelineEvent& e, Names& names) {
        // The only parser that introduces a call name.
        e.call = call(n, names, true);
        CallData& d = e.data;
        // Restricted to an index into the device's address list.
        d.addressId = static_cast<DWORD>(n.integer(QStringLiteral("address"), 0, 0,
                                                   static_cast<qint64>(info.addresses.size()) - 1));
        d.origin = n.flags(QStringLiteral("origin"), origins(), LINECALLORIGIN_EXTERNAL);
        d.reason = n.flags(QStringLiteral("reason"), reasons(), LINECALLREASON_DIRECT);
        // When absent, the default is INTERACTIVEVOICE if the device carries it, else the device's
        // lowest media mode bit: x & (~x + 1) isolates the lowest set bit. For example, device
        // modes 0x10 | 0x40 give 0x10.
        d.mediaMode = n.flags(QStringLiteral("mediaMode"), mediaModes(),
                              (info.mediaModes & LINEMEDIAMODE_INTERACTIVEVOICE)
                                  ? LINEMEDIAMODE_INTERACTIVEVOICE
                                  : (info.mediaModes & (~info.mediaModes + 1)));
        // UNKNOWN is always allowed; every other bit must be among the device's media modes.
        if ((d.mediaMode & ~LINEMEDIAMODE_UNKNOWN & ~info.mediaModes) != 0)
            n.fail(QStringLiteral("mediaMode"),
                   QStringLiteral("the device does not carry this media mode"));
        d.bearerMode = n.flags(QStringLiteral("bearerMode"), bearerModes(), LINEBEARERMODE_VOICE);
        const bool blocked = n.boolean(QStringLiteral("blocked"), false);
        const bool outOfArea = n.boolean(QStringLiteral("outOfArea"), false);
        // Only the caller takes the event-level blocked and outOfArea as defaults.
        d.parties[Caller] = party(n, QStringLiteral("caller"), blocked, outOfArea);
        d.parties[Called] = party(n, QStringLiteral("called"));
        d.parties[Connected] = party(n, QStringLiteral("connected"));
        d.parties[Redirection] = party(n, QStringLiteral("redirection"));
        d.parties[Redirecting] = party(n, QStringLiteral("redirecting"));
        d.comment = n.text(QStringLiteral("comment")).toStdString();
        // The state is read before the mode because the mode's family depends on it.
        e.state = state(n, QStringLiteral("state"), LINECALLSTATE_OFFERING);
        e.mode = mode(n, e.state);
    }
    void callState(Node& n, TimelineEvent& e, Names& names) {
        e.call = call(n, names, false);
        // Required, so the fallback of 0 below is never used.
        if (!n.has(QStringLiteral("state")))
            n.fail(QStringLiteral("state"), QStringLiteral("missing"));
        e.state = state(n, QStringLiteral("state"), 0);
        e.mode = mode(n, e.state);
    }
    // Serves both "callerInfo" and "partyInfo". The party defaults to the caller and is matched
    // exactly, case included. Flags are derived as in party().
    void partyInfo(Node& n, TimelineEvent& e, Names& names) {
        e.call = call(n, names, false);
        static const QStringList partyNames{"caller", "called", "connected", "redirection",
                                            "redirecting"};
        const QString which = n.text(QStringLiteral("party"), QStringLiteral("caller"));
        const auto p = partyNames.indexOf(which);
        if (p < 0)
            n.fail(QStringLiteral("party"), QStringLiteral("unknown party '%1' (expected %2)")
                                                .arg(which, partyNames.join(QStringLiteral(", "))));
        // The cast relies on partyNames listing the parties in PartyIndex order.
        e.party = static_cast<PartyIndex>(p);
        PartyData pd;
        pd.number = n.text(QStringLiteral("number")).toStdString();
        pd.name = n.text(QStringLiteral("name")).toStdString();
        const bool blocked = n.boolean(QStringLiteral("blocked"), false);
        const bool outOfArea = n.boolean(QStringLiteral("outOfArea"), false);
        pd.flags = n.flags(QStringLiteral("flags"), partyFlags(), 0);
        if (pd.flags == 0) {
            pd.flags = (blocked ? LINECALLPARTYID_BLOCKED : 0) |
                       (outOfArea ? LINECALLPARTYID_OUTOFAREA : 0);
            if (pd.flags == 0)
                pd.flags = (pd.number.empty() ? 0 : LINECALLPARTYID_ADDRESS) |
                           (pd.name.empty() ? 0 : LINECALLPARTYID_NAME);
            if (pd.flags == 0)
                pd.flags = LINECALLPARTYID_UNKNOWN;
        }
        e.partyData = pd;
    }
    // Needs no call name. count and ringMode default to 1 and may be any DWORD.
    void ring(Node& n, TimelineEvent& e, Names&) {
        e.count = static_cast<DWORD>(n.integer(QStringLiteral("count"), 1, 0));
        e.ringMode = static_cast<DWORD>(n.integer(QStringLiteral("ringMode"), 1, 0));
    }
    void digits(Node& n, TimelineEvent& e, Names& names) {
        e.call = call(n, names, false);
        e.digits = n.requiredText(QStringLiteral("digits"));
        // Each character must be 0-9, A-D in either case, * or #.
        for (QChar c : e.digits)
            if (!QStringLiteral("0123456789ABCDabcd*#").contains(c))
                n.fail(QStringLiteral("digits"), QStringLiteral("'%1' is not a digit").arg(c));
        e.digitMode = n.flags(QStringLiteral("mode"), digitModes(), LINEDIGITMODE_DTMF);
        // DTMFEND, or a combination of modes, is refused.
        if (e.digitMode != LINEDIGITMODE_DTMF && e.digitMode != LINEDIGITMODE_PULSE)
            n.fail(QStringLiteral("mode"), QStringLiteral("expected DTMF or PULSE"));
    }
    void tone(Node& n, TimelineEvent& e, Names& names) {
        e.call = call(n, names, false);
        const QJsonArray f = n.array(QStringLiteral("frequencies"));
        // An absent key is an empty array and fails here too.
        if (f.isEmpty() || f.size() > 3)
            n.fail(QStringLiteral("frequencies"),
                   QStringLiteral("expected one to three frequencies"));
        // Each frequency must be 1..100000. Slots past the given count keep whatever TimelineEvent
        // starts with.
        for (qsizetype k = 0; k < f.size(); ++k)
            e.frequencies[k] = static_cast<DWORD>(
                Node::integerOf(f[k], n.at(QStringLiteral("frequencies[%1]").arg(k)), 1, 100000));
    }
    void mediaMode(Node& n, TimelineEvent& e, Names& names) {
        e.call = call(n, names, false);
        if (!n.has(QStringLiteral("mediaMode")))
            n.fail(QStringLiteral("mediaMode"), QStringLiteral("missing"));
        // Required, so the fallback of 0 is never used.
        e.mediaMode = n.flags(QStringLiteral("mediaMode"), mediaModes(), 0);
    }
    void lineDevState(Node& n, TimelineEvent& e, Names&) {
        e.state = n.flags(QStringLiteral("state"), lineStates(), 0);
        // param2 and param3 fill params[1] and params[2]; params[0] is not set here.
        e.params[1] = static_cast<DWORD>(n.integer(QStringLiteral("param2"), 0));
        e.params[2] = static_cast<DWORD>(n.integer(QStringLiteral("param3"), 0));
        // Catches both an absent state and an explicit 0.
        if (e.state == 0)
            n.fail(QStringLiteral("state"), QStringLiteral("missing"));
    }
    void addressState(Node& n, TimelineEvent& e, Names&) {
        e.addressId = static_cast<DWORD>(n.integer(QStringLiteral("address"), 0, 0,
                                                   static_cast<qint64>(info.addresses.size()) - 1));
        e.state = n.flags(QStringLiteral("state"), addressStates(), 0);
        if (e.state == 0)
            n.fail(QStringLiteral("state"), QStringLiteral("missing"));
    }
    void devSpecific(Node& n, TimelineEvent& e, Names&) {
        // param1..param3 fill params[0..2], each defaulting to 0.
        for (int k = 0; k < 3; ++k)
            e.params[k] = static_cast<DWORD>(n.integer(QStringLiteral("param%1").arg(k + 1), 0));
    }
    // For events with nothing beyond "at" and "event"; finish() then rejects any other key.
    void nothingMore(Node&, TimelineEvent&, Names&) {}

    // One event name, the kind it produces and the member that reads its keys.
    struct EventType {
        const char* name;
        EventKind kind;
        void (TimelineReader::*parse)(Node&, TimelineEvent&, Names&);
    };
    // Searched in order by event(). "callerInfo" and "partyInfo" are two names for the same kind
    // and reader.
    static constexpr EventType EventTypes[] = {
        {"newCall", EventKind::NewCall, &TimelineReader::newCall},
        {"callState", EventKind::CallState, &TimelineReader::callState},
        {"callerInfo", EventKind::PartyInfo, &TimelineReader::partyInfo},
        {"partyInfo", EventKind::PartyInfo, &TimelineReader::partyInfo},
        {"ring", EventKind::Ring, &TimelineReader::ring},
        {"digits", EventKind::Digits, &TimelineReader::digits},
        {"tone", EventKind::Tone, &TimelineReader::tone},
        {"mediaMode", EventKind::MediaMode, &TimelineReader::mediaMode},
        {"lineClose", EventKind::LineClose, &TimelineReader::nothingMore},
        {"lineDisconnected", EventKind::LineDisconnected, &TimelineReader::nothingMore},
        {"lineConnected", EventKind::LineConnected, &TimelineReader::nothingMore},
        {"lineDevState", EventKind::LineDevState, &TimelineReader::lineDevState},
        {"addressState", EventKind::AddressState, &TimelineReader::addressState},
        {"devSpecific", EventKind::DevSpecific, &TimelineReader::devSpecific},
    };

    // "a, b, c or d": the event names for the error text.
    static QString eventNames() {
        QStringList names;
        for (const EventType& t : EventTypes)
            names.append(QString::fromLatin1(t.name));
        // Gives "newCall, callState, ... or devSpecific" from the table's order.
        const QString last = names.takeLast();
        return names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
    }

    // "at" was already read on this node by read(), so finish() accepts it; every other key must
    // be read by the chosen parser.
    TimelineEvent event(Node& n, Names& names) {
        TimelineEvent e;
        const QString kind = n.requiredText(QStringLiteral("event"));
        const auto* type = std::ranges::find_if(
            EventTypes, [&](const EventType& t) { return kind == QLatin1String(t.name); });
        if (type == std::end(EventTypes))
            n.fail(QStringLiteral("event"),
                   QStringLiteral("unknown event '%1' (expected %2)").arg(kind, eventNames()));
        e.kind = type->kind;
        (this->*type->parse)(n, e, names);
        n.finish();
        return e;
    }
};

// Reads optional bytes, either as hexadecimal text with spaces allowed ("01 ff 7A" gives 01 FF 7A)
// or as an array of numbers 0..255. An absent key gives no bytes.
std::vector<uint8_t> bytes(Node& n, const QString& key) {
    std::vector<uint8_t> out;
    const QJsonValue v = n.value(key);
    if (v.isUndefined())
        return out;
    if (v.isString()) {
        const QString hex = v.toString().remove(u' ');
        const QByteArray raw = QByteArray::fromHex(hex.toLatin1());
        // fromHex skips characters it cannot read, so odd length or any non-hex character leaves
        // raw shorter than half the text and is refused.
        if (hex.size() % 2 != 0 || raw.size() * 2 != hex.size())
            n.fail(key, QStringLiteral("expected pairs of hexadecimal digits"));
        out.assign(raw.begin(), raw.end());
        return out;
    }
    if (!v.isArray())
        n.fail(key, QStringLiteral("expected hexadecimal text or an array of bytes"));
    const QJsonArray a = v.toArray();
    for (qsizetype i = 0; i < a.size(); ++i)
        out.push_back(static_cast<uint8_t>(
            Node::integerOf(a[i], n.at(key) + QStringLiteral("[%1]").arg(i), 0, 255)));
    return out;
}

// Builds one simulated device from its object. index sets the default permanent line id: the
// second device gets 0x1001.
ScenarioDevice device(Node& n, DWORD index) {
    ScenarioDevice d;
    DeviceInfo& info = d.info;
    info.name = n.requiredText(QStringLiteral("name")).toStdString();
    info.providerInfo =
        n.text(QStringLiteral("providerInfo"), QStringLiteral("VORBEL simulator")).toStdString();
    info.switchInfo = n.text(QStringLiteral("switchInfo")).toStdString();
    info.permanentLineId =
        static_cast<DWORD>(n.integer(QStringLiteral("permanentLineId"), 0x1000 + index));
    info.mediaModes =
        n.flags(QStringLiteral("mediaModes"), mediaModes(), LINEMEDIAMODE_INTERACTIVEVOICE);
    // An explicit 0 or an empty array is refused.
    if (info.mediaModes == 0)
        n.fail(QStringLiteral("mediaModes"), QStringLiteral("a device needs a media mode"));
    info.reportedMediaModes = n.flags(QStringLiteral("reportedMediaModes"), mediaModes(), 0);
    info.bearerModes = n.flags(QStringLiteral("bearerModes"), bearerModes(), LINEBEARERMODE_VOICE);
    info.lineStates = n.flags(QStringLiteral("lineStates"), lineStates(), LINEDEVSTATE_ALL);
    info.addressStates =
        n.flags(QStringLiteral("addressStates"), addressStates(), LINEADDRESSSTATE_ALL);
    // The fallback is DeviceInfo's own default.
    info.callerIdFlags = n.flags(QStringLiteral("callerIdFlags"), partyFlags(), info.callerIdFlags);
    // An absent key keeps DeviceInfo's default list. A present one must be a non-empty list of
    // texts. It is read before the timeline so that newCall's address range uses it.
    if (n.has(QStringLiteral("addresses"))) {
        const QJsonArray a = n.array(QStringLiteral("addresses"));
        info.addresses.clear();
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (!a[i].isString())
                n.fail(QStringLiteral("addresses[%1]").arg(i),
                       QStringLiteral("expected a text, found %1").arg(typeName(a[i])));
            info.addresses.push_back(a[i].toString().toStdString());
        }
        if (info.addresses.empty())
            n.fail(QStringLiteral("addresses"), QStringLiteral("a device needs an address"));
    }
    // Optional. Each terminal needs a name; device, modes and sharing default to phone, buttons
    // with ringer, and private.
    const QJsonArray terminals = n.array(QStringLiteral("terminals"));
    for (qsizetype i = 0; i < terminals.size(); ++i) {
        Node t = element(terminals, i, n.at(QStringLiteral("terminals")));
        TerminalInfo ti;
        ti.name = t.requiredText(QStringLiteral("name")).toStdString();
        ti.caps.dwTermDev = t.flags(QStringLiteral("device"), termDevs(), LINETERMDEV_PHONE);
        ti.caps.dwTermModes = t.flags(QStringLiteral("modes"), termModes(),
                                      LINETERMMODE_BUTTONS | LINETERMMODE_RINGER);
        ti.caps.dwTermSharing =
            t.flags(QStringLiteral("sharing"), termSharing(), LINETERMSHARING_PRIVATE);
        t.finish();
        info.terminals.push_back(ti);
    }
    info.devSpecific = bytes(n, QStringLiteral("devSpecific"));
    if (n.has(QStringLiteral("negotiationFails"))) {
        const QJsonValue v = n.value(QStringLiteral("negotiationFails"));
        // true gives LINEERR_INCOMPATIBLEAPIVERSION and false gives 0; any other type is refused.
        if (v.isBool()) {
            info.negotiateError = v.toBool() ? LINEERR_INCOMPATIBLEAPIVERSION : 0;
        } else {
            n.fail(QStringLiteral("negotiationFails"), QStringLiteral("expected true or false"));
        }
    }
    // Both bounds must lie in 0x10000..0x30001 and default to TAPI_VERSION1_0 and TAPI_VERSION2_2.
    info.lowApiVersion = static_cast<DWORD>(
        n.integer(QStringLiteral("lowApiVersion"), TAPI_VERSION1_0, 0x10000, 0x30001));
    info.highApiVersion = static_cast<DWORD>(
        n.integer(QStringLiteral("highApiVersion"), TAPI_VERSION2_2, 0x10000, 0x30001));
    info.lowExtVersion = static_cast<DWORD>(n.integer(QStringLiteral("lowExtVersion"), 0));
    info.highExtVersion = static_cast<DWORD>(n.integer(QStringLiteral("highExtVersion"), 0));
    // Tells an absent id apart from an explicit 0.
    const auto optionalId = [&](const QString& key) -> std::optional<DWORD> {
        if (!n.has(key))
            return std::nullopt;
        return static_cast<DWORD>(n.integer(key, 0));
    };
    info.phoneId = optionalId(QStringLiteral("phoneId"));
    info.waveInId = optionalId(QStringLiteral("waveInId"));
    info.waveOutId = optionalId(QStringLiteral("waveOutId"));
    // Defaults to true when the device carries a data-modem or fax media mode.
    info.commPort = n.boolean(QStringLiteral("commPort"),
                              (info.mediaModes & (LINEMEDIAMODE_DATAMODEM | LINEMEDIAMODE_G3FAX |
                                                  LINEMEDIAMODE_G4FAX)) != 0);
    info.maxActiveCalls =
        static_cast<DWORD>(n.integer(QStringLiteral("maxActiveCalls"), 4, 1, 1000));
    // Each entry must be an operation name that operationByName knows. A non-string is refused
    // too, and its value is shown through toVariant().
    const QJsonArray unavailable = n.array(QStringLiteral("unavailable"));
    for (qsizetype i = 0; i < unavailable.size(); ++i) {
        const QString place = n.at(QStringLiteral("unavailable[%1]").arg(i));
        const auto op = operationByName(unavailable[i].toString());
        if (!unavailable[i].isString() || !op)
            throw Failure{place, QStringLiteral("unknown operation '%1'")
                                     .arg(unavailable[i].toVariant().toString())};
        info.unavailable[static_cast<std::size_t>(*op)] = true;
    }
    // Applied after the explicit list, so these operations stay unavailable whatever the scenario
    // says.
    if (!(info.mediaModes & LINEMEDIAMODE_INTERACTIVEVOICE)) {
        // Without voice the device cannot hold, conference or transfer.
        for (Operation op :
             {Operation::Hold, Operation::Unhold, Operation::SetupConference,
              Operation::PrepareAddToConference, Operation::AddToConference,
              Operation::RemoveFromConference, Operation::SetupTransfer,
              Operation::CompleteTransfer, Operation::SwapHold, Operation::Park, Operation::Unpark,
              Operation::Pickup, Operation::Forward, Operation::BlindTransfer, Operation::Redirect,
              Operation::MonitorTones, Operation::GenerateTone})
            info.unavailable[static_cast<std::size_t>(op)] = true;
    }
    // The scenario key is "digitModes"; the fallback is DeviceInfo's default.
    info.monitorDigitModes =
        n.flags(QStringLiteral("digitModes"), digitModes(), info.monitorDigitModes);
    // 0..600000 ms, default 0.
    d.callStepMs = n.integer(QStringLiteral("callStepMs"), 0, 0, 600000);
    d.dialTone = n.boolean(QStringLiteral("dialTone"), true);
    // Matched exactly, case included; the default is "connected".
    const QString outgoing = n.text(QStringLiteral("outgoingResult"), QStringLiteral("connected"));
    if (outgoing == QLatin1String("connected"))
        d.outgoing = OutgoingResult::Connected;
    else if (outgoing == QLatin1String("busy"))
        d.outgoing = OutgoingResult::Busy;
    else if (outgoing == QLatin1String("noAnswer"))
        d.outgoing = OutgoingResult::NoAnswer;
    else
        n.fail(QStringLiteral("outgoingResult"),
               QStringLiteral("unknown result '%1' (expected connected, busy or noAnswer)")
                   .arg(outgoing));
    // One reader per device, so block ids start at 1 for each device. The timeline is read last
    // because the reader checks against the addresses and media modes read above.
    TimelineReader reader{info};
    reader.read(n.array(QStringLiteral("timeline")), n.at(QStringLiteral("timeline")), d.timeline);
    // Runs after the timeline, so errors inside the timeline are reported before unknown device
    // keys.
    n.finish();
    return d;
}

} // namespace

// Every problem gives LINEERR_INIFILECORRUPT and a message that starts with fileName;
// result.scenario is set only when the whole document reads without a Failure.
ParseResult parseScenario(const QByteArray& json, const QString& fileName) {
    ParseResult result;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // fromJson returns a null document on a syntax error; the offset is a byte position in json.
    if (doc.isNull()) {
        result.code = LINEERR_INIFILECORRUPT;
        result.error = QStringLiteral("%1: not valid JSON at offset %2: %3")
                           .arg(fileName)
                           .arg(error.offset)
                           .arg(error.errorString());
        return result;
    }
    if (!doc.isObject()) {
        result.code = LINEERR_INIFILECORRUPT;
        result.error = QStringLiteral("%1: (top): expected an object").arg(fileName);
        return result;
    }
    try {
        // The whole expansion is counted before anything is built, so a few hundred bytes
        // cannot ask for hours of work.
        const QJsonArray devices = doc.object().value(QLatin1String("devices")).toArray();
        qint64 total = 0;
        for (qsizetype i = 0; i < devices.size(); ++i)
            total += expansion(devices[i].toObject().value(QLatin1String("timeline")).toArray(),
                               QStringLiteral("devices[%1].timeline").arg(i), total);
        // The root's place is empty, so top-level keys appear unqualified in messages.
        Node root(doc.object(), QString());
        Scenario s;
        s.lineInitializeExA = root.boolean(QStringLiteral("lineInitializeExA"), true);
        const QJsonArray deviceList = root.array(QStringLiteral("devices"));
        for (qsizetype i = 0; i < deviceList.size(); ++i) {
            Node d = element(deviceList, i, QStringLiteral("devices"));
            s.devices.push_back(device(d, static_cast<DWORD>(i)));
        }
        // Runs after the devices, so an unknown top-level key is reported only if every device
        // read cleanly.
        root.finish();
        result.scenario = std::move(s);
    } catch (const Failure& f) {
        result.code = LINEERR_INIFILECORRUPT;
        result.error = QStringLiteral("%1: %2: %3").arg(fileName, f.place, f.what);
    }
    return result;
}

// An unreadable file gives LINEERR_NODRIVER. An oversized or invalid one gives
// LINEERR_INIFILECORRUPT, and the path serves as the file name in messages.
ParseResult loadScenario(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ParseResult result;
        result.code = LINEERR_NODRIVER;
        result.error =
            QStringLiteral("%1: cannot read the scenario: %2").arg(path, file.errorString());
        return result;
    }
    // A scenario is small; refuse anything that is plainly not one before parsing it.
    constexpr qint64 MaxScenarioBytes = 64 * 1024 * 1024;
    // The size is checked before readAll, so an oversized file is never read into memory.
    if (file.size() > MaxScenarioBytes) {
        ParseResult result;
        result.code = LINEERR_INIFILECORRUPT;
        result.error = QStringLiteral("%1: larger than %2 bytes").arg(path).arg(MaxScenarioBytes);
        return result;
    }
    return parseScenario(file.readAll(), path);
}

} // namespace tapi::sim
