#pragma once

// The transfer and conference objects of the component: the calls involved, the parameters of
// their consultation calls, and consultation transfer and conference calls built from them. The
// operations live with the call control (telephony/call/transfer_conference.cpp).

#include <cstdint>

#include <QString>
#include <QStringList>

#include "telephony/call/call_parameters.h"

class TetLineInternal;

class TetTransfer {
public:
    explicit TetTransfer(TetLineInternal* owner)
        : owner_(owner), parameters_(owner, QStringLiteral("Transfer")) {}

    const QString& PhoneNumber() const { return phoneNumber_; }
    // Translated for dialling as Call.PhoneNumber is; kept unchanged when translation fails.
    void setPhoneNumber(const QString& value);
    uint32_t PrimaryCall() const { return primaryCall_; }
    void setPrimaryCall(uint32_t h) { primaryCall_ = h; }
    uint32_t ConsultCall() const { return consultCall_; }
    void setConsultCall(uint32_t h) { consultCall_ = h; }

    // Sets up a consultation call from PrimaryCall and dials PhoneNumber on it.
    bool Dial();
    // Swaps the active and the held one of PrimaryCall and ConsultCall.
    bool SwapHold();
    // Transfers PrimaryCall to ConsultCall.
    bool Complete();
    // Joins PrimaryCall and ConsultCall into a three-way call (ThreeWayCall).
    bool ThreeWay();

    uint32_t ThreeWayCall() const { return threeWayCall_; }
    void setThreeWayCall(uint32_t h) { threeWayCall_ = h; }
    TetCallParameters* Parameters() { return &parameters_; }
    const TetCallParameters* Parameters() const { return &parameters_; }

    void Reset() {
        primaryCall_ = 0;
        consultCall_ = 0;
        threeWayCall_ = 0;
    }

    bool LogProperties(const QString& header, const QString& name, const QString& prefix) const;

private:
    TetLineInternal* owner_;
    QString phoneNumber_;
    uint32_t primaryCall_ = 0;
    uint32_t consultCall_ = 0;
    uint32_t threeWayCall_ = 0;
    TetCallParameters parameters_;
};

class TetConference {
public:
    explicit TetConference(TetLineInternal* owner)
        : owner_(owner), parameters_(owner, QStringLiteral("Conference")) {}

    const QString& PhoneNumber() const { return phoneNumber_; }
    // Translated for dialling as Call.PhoneNumber is; kept unchanged when translation fails.
    void setPhoneNumber(const QString& value);
    uint32_t PrimaryCall() const { return primaryCall_; }
    void setPrimaryCall(uint32_t h) { primaryCall_ = h; }
    uint32_t ConsultCall() const { return consultCall_; }
    // Only a handle listed in List is taken; another reports LINEERR_INVALCALLHANDLE.
    void setConsultCall(uint32_t h);

    // Sets up the conference from PrimaryCall (or prepares to add to the one there is) and
    // dials PhoneNumber on the new consultation call.
    bool Dial();
    // Swaps the active and the held one of PrimaryCall and ConsultCall.
    bool SwapHold();
    // Adds ConsultCall to the conference.
    bool AddCall();
    // Removes ConsultCall from the conference; the next listed call becomes ConsultCall.
    bool RemoveCall();
    // Handles of the conference's consultation calls, eight hexadecimal digits each.
    const QStringList& List() const { return list_; }
    QStringList& MutableList() { return list_; }
    int32_t Count() const { return static_cast<int32_t>(list_.size()); }
    uint32_t Handle() const { return handle_; }
    void setHandle(uint32_t h) { handle_ = h; }
    TetCallParameters* Parameters() { return &parameters_; }
    const TetCallParameters* Parameters() const { return &parameters_; }

    void Reset() {
        primaryCall_ = 0;
        consultCall_ = 0;
        handle_ = 0;
        list_.clear();
    }

    bool LogProperties(const QString& header, const QString& name, const QString& prefix) const;

private:
    // The call-state bookkeeping and a three-way call follow the calls without the write's check.
    friend class TetLineDispatch;
    friend class TetTransfer;

    TetLineInternal* owner_;
    QString phoneNumber_;
    uint32_t primaryCall_ = 0;
    uint32_t consultCall_ = 0;
    QStringList list_;
    uint32_t handle_ = 0;
    TetCallParameters parameters_;
};
