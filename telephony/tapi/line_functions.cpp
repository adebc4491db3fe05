// The line functions: argument checks that need no state, then the service, which takes its
// own lock.

#include <QByteArray>

#include <cstring>
#include <string>

#include "telephony/tapi/service.h"
#include "telephony/tapi/tapi_functions.h"

using tapi::Operation;
using tapi::Request;
using tapi::detail::Service;

namespace {

// Every entry point here goes through this one instance.
Service& service() {
    return Service::instance();
}

// A null pointer becomes empty text. It is used where an address may be absent; entry points that
// need one check for null first.
std::string text(LPCSTR s) {
    return s ? std::string(s) : std::string();
}

// A Request with only the operation set; every other field keeps its default until the caller
// fills it.
Request request(Operation op) {
    Request r;
    r.op = op;
    return r;
}

} // namespace

namespace tapi::detail {

// The instance handle is dropped. The final true marks the Ex entry, so apiVersion and params are
// passed on.
LONG initializeExA(LPHLINEAPP app, HINSTANCE, LINECALLBACK callback, LPCSTR appName,
                   LPDWORD numDevs, LPDWORD apiVersion, LPLINEINITIALIZEEXPARAMS params) {
    return service().initialize(app, callback, appName, numDevs, apiVersion, params, true);
}

} // namespace tapi::detail

// This entry has no version or params, so both go as null, and false marks it as the plain entry.
LONG lineInitialize(LPHLINEAPP lphLineApp, HINSTANCE, LINECALLBACK lpfnCallback, LPCSTR lpszAppName,
                    LPDWORD lpdwNumDevs) {
    return service().initialize(lphLineApp, lpfnCallback, lpszAppName, lpdwNumDevs, nullptr,
                                nullptr, false);
}

LONG lineShutdown(HLINEAPP hLineApp) {
    return service().shutdown(hLineApp);
}

LONG lineNegotiateAPIVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPILowVersion,
                             DWORD dwAPIHighVersion, LPDWORD lpdwAPIVersion,
                             LPLINEEXTENSIONID lpExtensionID) {
    return service().negotiateApiVersion(hLineApp, dwDeviceID, dwAPILowVersion, dwAPIHighVersion,
                                         lpdwAPIVersion, lpExtensionID);
}

LONG lineNegotiateExtVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion,
                             DWORD dwExtLowVersion, DWORD dwExtHighVersion,
                             LPDWORD lpdwExtVersion) {
    return service().negotiateExtVersion(hLineApp, dwDeviceID, dwAPIVersion, dwExtLowVersion,
                                         dwExtHighVersion, lpdwExtVersion);
}

// The extension version argument is unnamed and not forwarded; the service gets only the API
// version.
LONG lineGetDevCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion, DWORD,
                    LPLINEDEVCAPS lpLineDevCaps) {
    return service().getDevCaps(hLineApp, dwDeviceID, dwAPIVersion, lpLineDevCaps);
}

// As in lineGetDevCaps, the extension version is dropped.
LONG lineGetAddressCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAddressID, DWORD dwAPIVersion,
                        DWORD, LPLINEADDRESSCAPS lpAddressCaps) {
    return service().getAddressCaps(hLineApp, dwDeviceID, dwAddressID, dwAPIVersion, lpAddressCaps);
}

LONG lineGetLineDevStatus(HLINE hLine, LPLINEDEVSTATUS lpLineDevStatus) {
    return service().getLineDevStatus(hLine, lpLineDevStatus);
}

LONG lineGetAddressStatus(HLINE hLine, DWORD dwAddressID, LPLINEADDRESSSTATUS lpAddressStatus) {
    return service().getAddressStatus(hLine, dwAddressID, lpAddressStatus);
}

LONG lineGetID(HLINE hLine, DWORD dwAddressID, HCALL hCall, DWORD dwSelect, LPVARSTRING lpDeviceID,
               LPCSTR lpszDeviceClass) {
    return service().getId(hLine, dwAddressID, hCall, dwSelect, lpDeviceID, lpszDeviceClass);
}

// All nine arguments, including the call parameters, are forwarded unchanged.
LONG lineOpen(HLINEAPP hLineApp, DWORD dwDeviceID, LPHLINE lphLine, DWORD dwAPIVersion,
              DWORD dwExtVersion, DWORD_PTR dwCallbackInstance, DWORD dwPrivileges,
              DWORD dwMediaModes, const LINECALLPARAMS* lpCallParams) {
    return service().open(hLineApp, dwDeviceID, lphLine, dwAPIVersion, dwExtVersion,
                          dwCallbackInstance, dwPrivileges, dwMediaModes, lpCallParams);
}

LONG lineClose(HLINE hLine) {
    return service().close(hLine);
}

LONG lineSetStatusMessages(HLINE hLine, DWORD dwLineStates, DWORD dwAddressStates) {
    return service().setStatusMessages(hLine, dwLineStates, dwAddressStates);
}

LONG lineGetNewCalls(HLINE hLine, DWORD dwAddressID, DWORD dwSelect, LPLINECALLLIST lpCallList) {
    return service().getNewCalls(hLine, dwAddressID, dwSelect, lpCallList);
}

LONG lineDeallocateCall(HCALL hCall) {
    return service().deallocateCall(hCall);
}

// This entry has no app handle, so the service checks only the device ID before asking the
// presenter.
LONG lineConfigDialog(DWORD dwDeviceID, HWND hwndOwner, LPCSTR lpszDeviceClass) {
    return service().configDialog(dwDeviceID, hwndOwner, lpszDeviceClass);
}

// The API version is dropped, and a null lpszAddressIn reaches the dialog as a null QString.
LONG lineTranslateDialog(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD, HWND hwndOwner,
                         LPCSTR lpszAddressIn) {
    return service().translateDialog(hLineApp, dwDeviceID, hwndOwner, lpszAddressIn);
}

// The API version is dropped. dwCard is passed on but the service ignores it and refuses a card
// override in the options.
LONG lineTranslateAddress(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD, LPCSTR lpszAddressIn,
                          DWORD dwCard, DWORD dwTranslateOptions,
                          LPLINETRANSLATEOUTPUT lpTranslateOutput) {
    return service().translateAddress(hLineApp, dwDeviceID, lpszAddressIn, dwCard,
                                      dwTranslateOptions, lpTranslateOutput);
}

LONG lineGetCallInfo(HCALL hCall, LPLINECALLINFO lpCallInfo) {
    return service().getCallInfo(hCall, lpCallInfo);
}

LONG lineGetCallStatus(HCALL hCall, LPLINECALLSTATUS lpCallStatus) {
    return service().getCallStatus(hCall, lpCallStatus);
}

LONG lineSetCallPrivilege(HCALL hCall, DWORD dwCallPrivilege) {
    return service().setCallPrivilege(hCall, dwCallPrivilege);
}

LONG lineSetMediaMode(HCALL hCall, DWORD dwMediaModes) {
    return service().setMediaMode(hCall, dwMediaModes);
}

LONG lineHandoff(HCALL hCall, LPCSTR lpszFileName, DWORD dwMediaMode) {
    return service().handoff(hCall, lpszFileName, dwMediaMode);
}

// Checked before the service: a null lphCall, then call parameters smaller than LINECALLPARAMS. A
// null destination is allowed and becomes an empty address. The country code travels in count.
LONG lineMakeCall(HLINE hLine, LPHCALL lphCall, LPCSTR lpszDestAddress, DWORD dwCountryCode,
                  const LINECALLPARAMS* lpCallParams) {
    if (!lphCall)
        return LINEERR_INVALPOINTER;
    // The caller's dwTotalSize must cover the fixed LINECALLPARAMS; a larger size passes.
    if (lpCallParams && lpCallParams->dwTotalSize < sizeof(LINECALLPARAMS))
        return LINEERR_STRUCTURETOOSMALL;
    Request r = request(Operation::MakeCall);
    r.address = text(lpszDestAddress);
    r.count = dwCountryCode;
    r.callParams = lpCallParams;
    // The address ID comes from the parameters only in LINEADDRESSMODE_ADDRESSID mode. With no
    // parameters, or another mode, address 0 is used.
    r.addressId = lpCallParams && lpCallParams->dwAddressMode == LINEADDRESSMODE_ADDRESSID
                      ? lpCallParams->dwAddressID
                      : 0;
    return service().lineRequest(hLine, r, lphCall);
}

// Dialling needs a destination, so null fails here instead of becoming empty as in lineMakeCall.
LONG lineDial(HCALL hCall, LPCSTR lpszDestAddress, DWORD dwCountryCode) {
    if (!lpszDestAddress)
        return LINEERR_INVALPOINTER;
    Request r = request(Operation::Dial);
    r.address = lpszDestAddress;
    r.count = dwCountryCode;
    return service().callRequest(hCall, r);
}

// The user-user information and its size are ignored; lineDrop below does the same.
LONG lineAnswer(HCALL hCall, LPCSTR, DWORD) {
    return service().callRequest(hCall, request(Operation::Answer));
}

LONG lineDrop(HCALL hCall, LPCSTR, DWORD) {
    return service().callRequest(hCall, request(Operation::Drop));
}

LONG lineHold(HCALL hCall) {
    return service().callRequest(hCall, request(Operation::Hold));
}

LONG lineUnhold(HCALL hCall) {
    return service().callRequest(hCall, request(Operation::Unhold));
}

// As in lineDial, a destination is required and the country code travels in count.
LONG lineRedirect(HCALL hCall, LPCSTR lpszDestAddress, DWORD dwCountryCode) {
    if (!lpszDestAddress)
        return LINEERR_INVALPOINTER;
    Request r = request(Operation::Redirect);
    r.address = lpszDestAddress;
    r.count = dwCountryCode;
    return service().callRequest(hCall, r);
}

LONG lineBlindTransfer(HCALL hCall, LPCSTR lpszDestAddress, DWORD dwCountryCode) {
    // Same checks and fields as lineRedirect, under the BlindTransfer operation.
    if (!lpszDestAddress)
        return LINEERR_INVALPOINTER;
    Request r = request(Operation::BlindTransfer);
    r.address = lpszDestAddress;
    r.count = dwCountryCode;
    return service().callRequest(hCall, r);
}

// The park mode decides which pointer is required. Directed parking needs the address text.
// Non-directed parking needs a VARSTRING at least sizeof(VARSTRING) big to receive the address.
// Any other mode fails before the service is called, and the pointer the mode does not use is
// never looked at.
LONG linePark(HCALL hCall, DWORD dwParkMode, LPCSTR lpszDirAddress, LPVARSTRING lpNonDirAddress) {
    Request r = request(Operation::Park);
    r.mode = dwParkMode;
    if (dwParkMode == LINEPARKMODE_DIRECTED) {
        if (!lpszDirAddress)
            return LINEERR_INVALPOINTER;
        r.address = lpszDirAddress;
    } else if (dwParkMode == LINEPARKMODE_NONDIRECTED) {
        if (!lpNonDirAddress)
            return LINEERR_INVALPOINTER;
        if (lpNonDirAddress->dwTotalSize < sizeof(VARSTRING))
            return LINEERR_STRUCTURETOOSMALL;
        r.nonDirAddress = lpNonDirAddress;
    } else {
        return LINEERR_INVALPARKMODE;
    }
    return service().callRequest(hCall, r);
}

// Both the call-handle pointer and the destination are required.
LONG lineUnpark(HLINE hLine, DWORD dwAddressID, LPHCALL lphCall, LPCSTR lpszDestAddress) {
    if (!lphCall || !lpszDestAddress)
        return LINEERR_INVALPOINTER;
    Request r = request(Operation::Unpark);
    r.addressId = dwAddressID;
    r.address = lpszDestAddress;
    return service().lineRequest(hLine, r, lphCall);
}

LONG linePickup(HLINE hLine, DWORD dwAddressID, LPHCALL lphCall, LPCSTR lpszDestAddress,
                LPCSTR lpszGroupID) {
    if (!lphCall)
        return LINEERR_INVALPOINTER;
    Request r = request(Operation::Pickup);
    r.addressId = dwAddressID;
    // Destination and group ID may both be null and go on as empty text; the group travels in
    // extra.
    r.address = text(lpszDestAddress);
    r.extra = text(lpszGroupID);
    return service().lineRequest(hLine, r, lphCall);
}

// lphConsultCall goes to the service to receive the consultation call's handle.
LONG lineSetupTransfer(HCALL hCall, LPHCALL lphConsultCall, const LINECALLPARAMS* lpCallParams) {
    if (!lphConsultCall)
        return LINEERR_INVALPOINTER;
    if (lpCallParams && lpCallParams->dwTotalSize < sizeof(LINECALLPARAMS))
        return LINEERR_STRUCTURETOOSMALL;
    Request r = request(Operation::SetupTransfer);
    r.callParams = lpCallParams;
    return service().callRequest(hCall, r, lphConsultCall);
}

LONG lineCompleteTransfer(HCALL hCall, HCALL hConsultCall, LPHCALL lphConfCall,
                          DWORD dwTransferMode) {
    // The mode is checked first. The conference-call pointer is required and forwarded only in
    // conference mode, so in transfer mode a given lphConfCall goes unused.
    if (dwTransferMode != LINETRANSFERMODE_TRANSFER &&
        dwTransferMode != LINETRANSFERMODE_CONFERENCE)
        return LINEERR_INVALTRANSFERMODE;
    if (dwTransferMode == LINETRANSFERMODE_CONFERENCE && !lphConfCall)
        return LINEERR_INVALPOINTER;
    Request r = request(Operation::CompleteTransfer);
    r.mode = dwTransferMode;
    return service().twoCallRequest(hCall, hConsultCall, r,
                                    dwTransferMode == LINETRANSFERMODE_CONFERENCE ? lphConfCall
                                                                                  : nullptr);
}

LONG lineSwapHold(HCALL hActiveCall, HCALL hHeldCall) {
    return service().twoCallRequest(hActiveCall, hHeldCall, request(Operation::SwapHold));
}

LONG lineSetupConference(HCALL hCall, HLINE hLine, LPHCALL lphConfCall, LPHCALL lphConsultCall,
                         DWORD dwNumParties, const LINECALLPARAMS* lpCallParams) {
    // Both result pointers are required, even when the conference starts on the line.
    if (!lphConfCall || !lphConsultCall)
        return LINEERR_INVALPOINTER;
    if (lpCallParams && lpCallParams->dwTotalSize < sizeof(LINECALLPARAMS))
        return LINEERR_STRUCTURETOOSMALL;
    Request r = request(Operation::SetupConference);
    r.count = dwNumParties;
    r.callParams = lpCallParams;
    // With a call given, the service works from that call and hLine is not passed.
    if (hCall != 0)
        return service().callRequest(hCall, r, lphConfCall, lphConsultCall);
    // Without a call the conference starts from scratch on the line.
    return service().lineRequest(hLine, r, lphConfCall, lphConsultCall);
}

LONG linePrepareAddToConference(HCALL hConfCall, LPHCALL lphConsultCall,
                                const LINECALLPARAMS* lpCallParams) {
    // Same checks as lineSetupTransfer: first the consultation pointer, then the parameter size.
    if (!lphConsultCall)
        return LINEERR_INVALPOINTER;
    if (lpCallParams && lpCallParams->dwTotalSize < sizeof(LINECALLPARAMS))
        return LINEERR_STRUCTURETOOSMALL;
    Request r = request(Operation::PrepareAddToConference);
    r.callParams = lpCallParams;
    const LONG rc = service().callRequest(hConfCall, r, lphConsultCall);
    // The handle checked here is the conference call, so a plain bad-handle result is reported as
    // LINEERR_INVALCONFCALLHANDLE; other codes pass through.
    return rc == LINEERR_INVALCALLHANDLE ? LINEERR_INVALCONFCALLHANDLE : rc;
}

LONG lineAddToConference(HCALL hConfCall, HCALL hConsultCall) {
    const LONG rc =
        service().twoCallRequest(hConfCall, hConsultCall, request(Operation::AddToConference));
    // Every LINEERR_INVALCALLHANDLE from the two-call request is reported as
    // LINEERR_INVALCONFCALLHANDLE.
    return rc == LINEERR_INVALCALLHANDLE ? LINEERR_INVALCONFCALLHANDLE : rc;
}

LONG lineRemoveFromConference(HCALL hCall) {
    return service().callRequest(hCall, request(Operation::RemoveFromConference));
}

LONG lineForward(HLINE hLine, DWORD bAllAddresses, DWORD dwAddressID,
                 const LINEFORWARDLIST* lpForwardList, DWORD dwNumRingsNoAnswer,
                 LPHCALL lphConsultCall, const LINECALLPARAMS*) {
    // The call parameters argument is unnamed and not forwarded, but lphConsultCall is.
    return service().forward(hLine, bAllAddresses, dwAddressID, lpForwardList, dwNumRingsNoAnswer,
                             lphConsultCall);
}

LONG lineSetTerminal(HLINE hLine, DWORD dwAddressID, HCALL hCall, DWORD dwSelect,
                     DWORD dwTerminalModes, DWORD dwTerminalID, DWORD bEnable) {
    return service().setTerminal(hLine, dwAddressID, hCall, dwSelect, dwTerminalModes, dwTerminalID,
                                 bEnable);
}

LONG lineGatherDigits(HCALL hCall, DWORD dwDigitModes, LPSTR lpsDigits, DWORD dwNumDigits,
                      LPCSTR lpszTerminationDigits, DWORD dwFirstDigitTimeout,
                      DWORD dwInterDigitTimeout) {
    return service().gatherDigits(hCall, dwDigitModes, lpsDigits, dwNumDigits,
                                  lpszTerminationDigits, dwFirstDigitTimeout, dwInterDigitTimeout);
}

LONG lineMonitorDigits(HCALL hCall, DWORD dwDigitModes) {
    return service().monitorDigits(hCall, dwDigitModes);
}

LONG lineMonitorMedia(HCALL hCall, DWORD dwMediaModes) {
    return service().monitorMedia(hCall, dwMediaModes);
}

LONG lineMonitorTones(HCALL hCall, const LINEMONITORTONE* lpToneList, DWORD dwNumEntries) {
    return service().monitorTones(hCall, lpToneList, dwNumEntries);
}

LONG lineGenerateDigits(HCALL hCall, DWORD dwDigitMode, LPCSTR lpszDigits, DWORD dwDuration) {
    return service().generateDigits(hCall, dwDigitMode, lpszDigits, dwDuration);
}

LONG lineGenerateTone(HCALL hCall, DWORD dwToneMode, DWORD dwDuration, DWORD dwNumTones,
                      const LINEGENERATETONE* lpTones) {
    return service().generateTone(hCall, dwToneMode, dwDuration, dwNumTones, lpTones);
}

BOOL CloseHandle(HANDLE hObject) {
    // Goes to tapi::detail::closeHandedOutHandle, whose true becomes 1 and false becomes 0.
    return tapi::detail::closeHandedOutHandle(hObject) ? 1 : 0;
}

LPCSTR tapiLastErrorText() {
    // Kept per thread so the pointer stays valid while the caller reads it.
    thread_local std::string copy;
    // Each call overwrites this thread's copy, so text from an earlier call on the same thread
    // must be used before the next call.
    copy = service().lastError();
    return copy.c_str();
}
