/*
 * Helpers shared by the call tests, built on the simulator helpers and fixed to the call scenario
 * folder. Trace hooks a text line onto every callback a TetLine offers and stores the lines in
 * arrival order. Events are stored as "<callback name> <letter>", and log text is stored behind a
 * "log " prefix. Events, Log and All then read that one list back in three ways. Letters are
 * handed out from A in the order handles first reach Name, so expected lists stay the same
 * whatever numbers the simulator picks. The line must be opened (OpenFirstDevice or a test's own
 * helper) after Attach, or the opening is not traced.
 */
#pragma once

// Shared by the call tests: scenario files of the simulator provider, a line opened on the first
// device, and a trace of everything the component reports (events and log lines) in order, with
// call handles named A, B, ... by first appearance.

#include "tests/support/simulator_scenario.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

#include "telephony/call/call.h"
#include "telephony/diagnostics/popup.h"
#include "telephony/line/line.h"
#include "telephony/line/line_device.h"

namespace calltest {

// Joins name to the call scenario folder, so a test passes only the file name, for example
// "control.json".
inline QString ScenarioPath(const QString& name) {
    return simtest::ScenarioPath(QStringLiteral("tests/telephony/call/scenarios"), name);
}

// Sets the scenario through the environment, so it applies only to simulator sessions started
// after this call.
inline void UseScenario(const QString& name) {
    simtest::UseScenario(QStringLiteral("tests/telephony/call/scenarios"), name);
}

// Keeps simtest's default slice of 5 ms between event-loop passes.
inline void Settle(int milliseconds) {
    simtest::Settle(milliseconds);
}

using simtest::Drain;
using simtest::RunTimeline;

// Declare before the line: the line writes log lines while it is destroyed.
struct Trace {
    // One entry per callback in arrival order: events as "OnConnected A", log text as "log
    // <text>", with handles in log text still as hex until read through Named.
    QStringList lines;
    // When false, OnLog text is dropped at the moment it arrives; switching it back on does not
    // restore lines already missed.
    bool withLog = true;
    // Handle to letter, filled by Name only; Handle and Named search it, so a handle never passed
    // to Name keeps its hex form in log text.
    QHash<uint32_t, QString> names;

    // Events carry handles signed, the call object shows them unsigned.
    QString Name(int32_t handle) { return Name(static_cast<uint32_t>(handle)); }
    QString Name(uint32_t h) {
        // Handle 0 stands for "no call" and is never given a letter, so "00000000" stays as it is
        // in log lines.
        if (h == 0)
            return QStringLiteral("0");
        auto it = names.find(h);
        if (it == names.end())
            it = names.insert(h, QString(QChar(static_cast<char16_t>(u'A' + names.size()))));
        return it.value();
    }
    // The handle that was named letter, 0 if none.
    uint32_t Handle(const QString& letter) const {
        // A linear search over the map; a letter that was never handed out gives 0, the same value
        // as "no call".
        for (auto it = names.begin(); it != names.end(); ++it)
            if (it.value() == letter)
                return it.key();
        return 0;
    }
    // The log lines with every handle written as its letter.
    QString Named(QString text) const {
        // Each named handle's Hex8 text is replaced by its letter, so "Call.Hold [<hex of first
        // handle>]" reads "Call.Hold [A]".
        for (auto it = names.begin(); it != names.end(); ++it)
            text.replace(TetLineInternal::Hex8(it.key()), it.value());
        return text;
    }
    QStringList Events() const {
        QStringList out;
        // Event lines already carry letters, since every handler below passes its handle through
        // Name when it records the line.
        for (const QString& l : lines)
            if (!l.startsWith(QStringLiteral("log ")))
                out << l;
        return out;
    }
    QStringList Log() const {
        QStringList out;
        for (const QString& l : lines)
            if (l.startsWith(QStringLiteral("log ")))
                out << Named(l.mid(4));
        return out;
    }
    // Events and log lines together, handles named.
    QStringList All() const {
        // Unlike Log, the "log " prefix stays, so events and log lines can be told apart in one
        // ordered list.
        QStringList out;
        for (const QString& l : lines)
            out << Named(l);
        return out;
    }

    void Attach(TetLine& line) {
        // Log lines without a time stamp are identical from run to run and can be compared word
        // for word.
        line.Log()->setTimeStamp(false);
        // Builds one handler for every callback of the (control, handle) form; name points at a
        // string literal, so the stored pointer stays valid for the trace's whole life.
        auto call = [this](const char* name) {
            return [this, name](TetSharedControl*, int32_t handle) {
                lines << QLatin1String(name) + QLatin1Char(' ') + Name(handle);
            };
        };
        line.OnBusy = call("OnBusy");
        line.OnCallBegin = call("OnCallBegin");
        line.OnCallEnd = call("OnCallEnd");
        line.OnCalledID = call("OnCalledID");
        line.OnCallerID = call("OnCallerID");
        line.OnCallMediaModeChange = call("OnCallMediaModeChange");
        line.OnCallOwnerChange = call("OnCallOwnerChange");
        line.OnConferenced = call("OnConferenced");
        line.OnConnected = call("OnConnected");
        line.OnConnectedID = call("OnConnectedID");
        line.OnDialing = call("OnDialing");
        line.OnDialtone = call("OnDialtone");
        line.OnDigitsSent = call("OnDigitsSent");
        line.OnDisconnected = call("OnDisconnected");
        line.OnHold = call("OnHold");
        line.OnHoldPendingConference = call("OnHoldPendingConference");
        line.OnHoldPendingTransfer = call("OnHoldPendingTransfer");
        line.OnIdle = call("OnIdle");
        line.OnOffering = call("OnOffering");
        line.OnProceeding = call("OnProceeding");
        line.OnRedirectingID = call("OnRedirectingID");
        line.OnRedirectionID = call("OnRedirectionID");
        line.OnRingBack = call("OnRingBack");
        line.OnSilence = call("OnSilence");
        line.OnSpecialInfo = call("OnSpecialInfo");
        line.OnToneSent = call("OnToneSent");
        line.OnCallState = [this](TetSharedControl*, int32_t h, uint32_t state, uint32_t mode,
                                  uint32_t) {
            // State and mode are written as Hex8 values; the fourth argument is ignored.
            lines << QStringLiteral("OnCallState %1 %2 %3")
                         .arg(Name(h), TetLineInternal::Hex8(state), TetLineInternal::Hex8(mode));
        };
        line.OnCallInfo = [this](TetSharedControl*, int32_t h, uint32_t infoState) {
            lines << QStringLiteral("OnCallInfo %1 %2")
                         .arg(Name(h), TetLineInternal::Hex8(infoState));
        };
        line.OnLineState = [this](TetSharedControl*, uint32_t state, uint32_t, uint32_t) {
            lines << QStringLiteral("OnLineState ") + TetLineInternal::Hex8(state);
        };
        line.OnRing = [this](TetSharedControl*, uint32_t count, uint32_t mode) {
            // Ring count and mode are recorded as decimal numbers.
            lines << QStringLiteral("OnRing %1 %2").arg(count).arg(mode);
        };
        line.OnAddressState = [this](TetSharedControl*, uint32_t address, uint32_t state) {
            lines << QStringLiteral("OnAddressState %1 %2")
                         .arg(address)
                         .arg(TetLineInternal::Hex8(state));
        };
        line.OnAddressForward = [this](TetSharedControl*, uint32_t address) {
            lines << QStringLiteral("OnAddressForward %1").arg(address);
        };
        line.OnMessageOn = [this](TetSharedControl*) { lines << QStringLiteral("OnMessageOn"); };
        line.OnMessageOff = [this](TetSharedControl*) { lines << QStringLiteral("OnMessageOff"); };
        line.OnDevSpecific = [this](TetSharedControl*, uint32_t, uint32_t p1, uint32_t, uint32_t) {
            // Only the first parameter reaches the trace; the other three are ignored, as they are
            // in OnDevSpecificFeature.
            lines << QStringLiteral("OnDevSpecific %1").arg(p1);
        };
        line.OnDevSpecificFeature = [this](TetSharedControl*, uint32_t, uint32_t p1, uint32_t,
                                           uint32_t) {
            lines << QStringLiteral("OnDevSpecificFeature %1").arg(p1);
        };
        line.OnDigitReceived = [this](TetSharedControl*, int32_t h, char digit, int32_t) {
            // The digit is written as a Latin-1 character, for example "OnDigitReceived A 5".
            lines << QStringLiteral("OnDigitReceived %1 %2").arg(Name(h)).arg(QLatin1Char(digit));
        };
        line.OnTAPIReply = [this](TetSharedControl*, uint32_t, uint32_t result, uint32_t) {
            lines << QStringLiteral("OnTAPIReply ") + TetLineInternal::Hex8(result);
        };
        // Captures the line by reference and reads its error code when the callback runs, so the
        // trace holds the error of that moment; the line must outlive any OnError call.
        line.OnError = [this, &line](TetSharedControl*) {
            lines << QStringLiteral("OnError ") + line.Error()->Hex();
        };
        line.OnLog = [this](TetSharedControl*, const QString& text) {
            if (withLog)
                lines << QStringLiteral("log ") + text;
        };
    }
};

// Enables the component and opens the scenario's first line device.
inline void OpenFirstDevice(TetLine& line) {
    // Device 0 is the scenario's first device; enabling comes first, and nothing checks that the
    // device really opened.
    line.setEnabled(true);
    line.Device()->setID(0);
    line.Device()->setActive(true);
}

// The part of list starting at the first element equal to from.
inline QStringList From(const QStringList& list, const QString& from) {
    // Finds the first exact match only; when from is absent the result is empty, not the whole
    // list.
    const qsizetype at = list.indexOf(from);
    return at < 0 ? QStringList() : list.mid(at);
}

} // namespace calltest
