/*
 * Runs one web update from the first request to the restart request. It downloads the description
 * and its ".sig" neighbour, checks the signature against the trusted keys, then parses the
 * description and checks its name and version. It then downloads and hashes the archive into a
 * staging folder inside the program folder, unpacks the listed files there, installs them with
 * backup and rollback, and asks for a restart. Each stage reports through status(), which logs and
 * calls OnStatus; fail() also removes the staging folder. OnProgressCancel is asked at several
 * points until installing begins, after which the run goes to its end.
 */
#include "app/update/web_update.h"

#include "app/update/pending_restart.h"
#include "app/update/sha256.h"
#include "app/update/update_address.h"
#include "app/update/update_codes.h"
#include "app/update/update_download.h"
#include "app/update/update_installer.h"

#include "vorbel_version.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace {
// Delphi-style date and time forms ("dd/mm/yyyy", "hh:nn") in Qt's terms.
QString qtDateTimeFormat(QString date, const QString& dateSep, QString time,
                         const QString& timeSep) {
    // Delphi's "mm" is the month and "nn" the minute, while Qt uses "MM" and "mm"; the date is
    // converted before the time, so "dd/mm/yyyy" with "." becomes "dd.MM.yyyy", and "hh:nn" with
    // ":" becomes "hh:mm".
    date.replace(u'/', dateSep).replace(QStringLiteral("mm"), QStringLiteral("MM"));
    time.replace(u':', timeSep).replace(QStringLiteral("nn"), QStringLiteral("mm"));
    return date + u' ' + time;
}
} // namespace

TWebUpdate::TWebUpdate(QObject* parent)
    : QObject(parent), AppFolder(QCoreApplication::applicationDirPath()),
      AppFile(QFileInfo(QCoreApplication::applicationFilePath()).fileName()),
      CurrentVersion(QVersionNumber::fromString(QStringLiteral(VORBEL_VERSION_STRING))),
      TrustedKeys(compiledInUpdateKeys()) {}

TWebUpdate::~TWebUpdate() = default;

void TWebUpdate::log(const QString& line) {
    if (!Logging || LogFileName.isEmpty())
        return;
    // Opened in append mode and closed for every line, so each line is on disk before the next
    // stage starts.
    QFile file(QDir(TempDirectory).filePath(LogFileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return; // a read-only installation keeps no log
    const QString stamp = QDateTime::currentDateTime().toString(
        qtDateTimeFormat(DateFormat, DateSeparator, TimeFormat, TimeSeparator));
    file.write((stamp + u' ' + line + u'\n').toUtf8());
}

void TWebUpdate::status(int code, const QString& text, int error) {
    log(QStringLiteral(">%1 >%2 %3").arg(code).arg(error).arg(text));
    if (OnStatus)
        OnStatus(this, text, code, error);
}

// The handler sets the flag through its reference; with no handler the run is never cancelled.
bool TWebUpdate::cancelled() {
    bool cancel = false;
    if (OnProgressCancel)
        OnProgressCancel(this, cancel);
    return cancel;
}

// Removes the staging folder before reporting, so a failed run leaves no partial download in the
// program folder.
TWebUpdate::RunResult TWebUpdate::fail(int code, int error, const QString& text) {
    removeStaging();
    status(code, text, error);
    return RunResult::Failed;
}

void TWebUpdate::removeStaging() {
    QDir(QDir(AppFolder).filePath(stagingFolderName())).removeRecursively();
}

TWebUpdate::RunResult TWebUpdate::DoUpdate() {
    // Refuses a second run while one is in progress, such as a call made from the events processed
    // while a download waits; it reports no status.
    if (m_running)
        return RunResult::Failed;
    m_running = true;
    const RunResult result = run();
    m_running = false;
    return result;
}

TWebUpdate::RunResult TWebUpdate::run() {
    const QUrl address(URL);
    status(UpdateStatus::Connecting, QStringLiteral("Connecting to %1").arg(address.authority()));
    // Checked after the Connecting status so the log shows the attempt before the refusal.
    if (TrustedKeys.isEmpty())
        return fail(UpdateStatus::Connecting, UpdateError::NoTrustedKey,
                    QStringLiteral("This build trusts no update key; updates are switched off"));

    UpdateDownload download(&m_manager);
    download.userAgent = Agent;
    download.stallMs = Limits.stallMs;
    download.maxRedirects = Limits.maxRedirects;
    download.cancelPoll = [this] { return cancelled(); };
    // A cancelled download removes the staging folder and reports nothing; any other failure goes
    // through fail() with the stage's code.
    const auto downloadFailed = [this](const DownloadOutcome& outcome, int code) {
        if (outcome.error == DownloadOutcome::Cancelled) {
            removeStaging();
            return RunResult::Cancelled;
        }
        return fail(code, outcome.error, outcome.text);
    };

    // The description and its signature.
    QByteArray description;
    download.maxBytes = Limits.maxDescriptionBytes;
    download.tooLargeError = UpdateError::DescriptionTooLarge;
    DownloadOutcome got = download.get(address, &description);
    if (!got.ok())
        return downloadFailed(got, UpdateStatus::Connecting);
    // The signature and the archive lie beside the description, wherever redirects led.
    const QUrl descriptionUrl = download.finalUrl();
    QByteArray signatureText;
    download.maxBytes = 1024;
    // The signature lies beside the final address: ".../vorbel.INF" is signed by
    // ".../vorbel.INF.sig". 1024 bytes leaves room for the 128 digits and a line feed; a larger
    // answer still reports DescriptionTooLarge, set above.
    got = download.get(QUrl(descriptionUrl.toString() + QStringLiteral(".sig")), &signatureText);
    if (!got.ok()) {
        // An HTTP error such as 404 means no signature is published, so it is reported as an
        // unsigned description; network errors keep their own code.
        if (got.error == UpdateError::HttpStatus)
            got = {UpdateError::SignatureInvalid,
                   QStringLiteral("The update description is not signed: %1").arg(got.text)};
        return downloadFailed(got, UpdateStatus::Connecting);
    }
    status(UpdateStatus::DescriptionRead,
           QStringLiteral("Update description read (%1 bytes)").arg(description.size()));

    // Verified over the exact downloaded bytes before parsing, so the parser only sees signed
    // text.
    if (!verifyUpdateSignature(description, parseSignatureFile(signatureText), TrustedKeys))
        return fail(UpdateStatus::DescriptionRead, UpdateError::SignatureInvalid,
                    QStringLiteral("The update description is not signed by a trusted key"));
    QString why;
    const std::optional<UpdateDescription> parsed =
        UpdateDescription::parse(description, Signature, &why);
    if (!parsed)
        return fail(UpdateStatus::DescriptionRead, UpdateError::DescriptionInvalid,
                    QStringLiteral("The update description is invalid: %1").arg(why));
    const UpdateDescription& release = *parsed;
    // The description must name what the program asked for, not what a redirect led to.
    const QString expectedName = descriptionBaseOf(address.path());
    if (release.name != expectedName)
        return fail(UpdateStatus::DescriptionRead, UpdateError::WrongProgram,
                    QStringLiteral("The update description is for '%1', not '%2'")
                        .arg(release.name, expectedName));
    status(UpdateStatus::DescriptionVerified,
           QStringLiteral("Signed description of version %1 of %2")
               .arg(release.version.toString(), release.date));

    const int order =
        QVersionNumber::compare(release.version.normalized(), CurrentVersion.normalized());
    if (order == 0) {
        status(UpdateStatus::NoNewerVersion,
               QStringLiteral("No newer version: %1 is the latest").arg(CurrentVersion.toString()));
        return RunResult::NoUpdate;
    }
    // A signed but older description is refused, so an old release cannot be reinstalled over a
    // newer one.
    if (order < 0)
        return fail(
            UpdateStatus::DescriptionVerified, UpdateError::OlderVersion,
            QStringLiteral("The server offers version %1, older than the running %2: refused")
                .arg(release.version.toString(), CurrentVersion.toString()));
    status(UpdateStatus::NewerVersionFound,
           QStringLiteral("Version %1 of %2 found (running %3)")
               .arg(release.version.toString(), release.date, CurrentVersion.toString()));
    // Nothing has been staged yet, so cancelling here needs no cleanup.
    if (cancelled())
        return RunResult::Cancelled;

    // Only an installation we may change is updated; a packaged one is left alone.
    if (!isFolderWritable(AppFolder))
        return fail(UpdateStatus::Installing, UpdateError::FolderNotWritable,
                    QStringLiteral("The program folder %1 is not writable: this installation "
                                   "receives its updates through the package manager")
                        .arg(QDir::toNativeSeparators(AppFolder)));
    // Refused on the declared size before any download starts.
    if (release.archiveSize > Limits.maxArchiveBytes)
        return fail(UpdateStatus::Downloading, UpdateError::ArchiveTooLarge,
                    QStringLiteral("The archive has %1 bytes, more than the %2 allowed")
                        .arg(release.archiveSize)
                        .arg(Limits.maxArchiveBytes));

    const QDir app(AppFolder);
    // Clears whatever an earlier interrupted run left in the staging folder.
    removeStaging();
    const QString staging = app.filePath(stagingFolderName());
    const QString stagedFiles = staging + QStringLiteral("/files");
    if (!QDir().mkpath(stagedFiles))
        return fail(UpdateStatus::Downloading, UpdateError::FolderNotWritable,
                    QStringLiteral("Cannot create %1").arg(staging));

    // The archive.
    const QUrl archiveUrl = descriptionUrl.resolved(QUrl(release.archiveName));
    status(UpdateStatus::Downloading,
           QStringLiteral("Downloading %1").arg(archiveUrl.toDisplayString()));
    const QString archivePath = staging + QStringLiteral("/archive");
    {
        QFile archive(archivePath);
        if (!archive.open(QIODevice::WriteOnly))
            return fail(UpdateStatus::Downloading, UpdateError::FolderNotWritable,
                        QStringLiteral("Cannot write %1").arg(archivePath));
        // The download stops at the declared size: with archiveSize 4242, byte 4243 ends it with
        // ArchiveMismatch, so an endless answer cannot fill the disk.
        download.maxBytes = std::min(Limits.maxArchiveBytes, release.archiveSize);
        download.tooLargeError = UpdateError::ArchiveMismatch;
        download.progress = [this, &release](qint64 received, qint64) {
            if (OnFileProgress)
                OnFileProgress(this, release.archiveName, received, release.archiveSize);
        };
        got = download.get(archiveUrl, &archive);
        // Cleared so that no later get() reports through this archive callback.
        download.progress = nullptr;
        if (!got.ok())
            return downloadFailed(got, UpdateStatus::Downloading);
    }

    status(UpdateStatus::Verifying, QStringLiteral("Verifying %1").arg(release.archiveName));
    // The QFile was closed at the end of the block above, so its size and hash cover everything
    // written; size and SHA-256 must both match.
    if (QFileInfo(archivePath).size() != release.archiveSize ||
        Sha256::ofFile(archivePath) != release.archiveSha256)
        return fail(UpdateStatus::Verifying, UpdateError::ArchiveMismatch,
                    QStringLiteral("The archive %1 does not match the update description "
                                   "(%2 bytes received, %3 expected, or another SHA-256)")
                        .arg(release.archiveName)
                        .arg(QFileInfo(archivePath).size())
                        .arg(release.archiveSize));
    if (cancelled()) {
        removeStaging();
        return RunResult::Cancelled;
    }

    status(UpdateStatus::Unpacking, QStringLiteral("Unpacking %1").arg(release.archiveName));
    // The sum of the listed files' sizes serves as the total for the unpack progress.
    qint64 listedBytes = 0;
    for (const UpdateFile& f : release.files)
        listedBytes += f.size;
    ArchiveUnpacker unpacker;
    unpacker.allowCab = CABUnpack;
    unpacker.limits.maxBytes = Limits.maxUnpackedBytes;
    unpacker.limits.maxEntries = Limits.maxEntries;
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    // Throttled to once per 50 ms: between passes it returns true at once; otherwise it reports
    // progress, processes events so the window stays responsive, and returns false when the user
    // cancelled.
    unpacker.progress = [&](qint64 written) {
        if (sinceEvents.elapsed() < 50)
            return true;
        sinceEvents.restart();
        if (OnFileProgress)
            OnFileProgress(this, release.archiveName, written, listedBytes);
        QCoreApplication::processEvents();
        return !cancelled();
    };
    const UnpackOutcome unpacked = unpacker.unpack(archivePath, stagedFiles, release.files);
    // A cancelled unpack removes the staging folder without reporting a failure.
    if (unpacked.error == UnpackOutcome::Cancelled) {
        removeStaging();
        return RunResult::Cancelled;
    }
    if (!unpacked.ok())
        return fail(UpdateStatus::Unpacking, unpacked.error, unpacked.text);
    if (cancelled()) {
        removeStaging();
        return RunResult::Cancelled;
    }

    // From here on the run is not cancelled any more: the files are replaced or all put back.
    status(UpdateStatus::Installing,
           QStringLiteral("Installing version %1").arg(release.version.toString()));
    const InstallOutcome installed =
        installStagedFiles(stagedFiles, AppFolder, app.filePath(backupFolderName()), release.files);
    // The staging folder goes whatever the outcome; the backup folder stays, holding the previous
    // version after success.
    removeStaging();
    if (!installed.ok())
        return fail(UpdateStatus::Installing, installed.error, installed.text);

    QString params;
    // The handler may fill params; an empty result means no arguments, and a non-empty one is
    // passed as a single argument without splitting.
    if (OnSetAppParams)
        OnSetAppParams(this, params);
    requestRestart({app.filePath(AppFile), params.isEmpty() ? QStringList() : QStringList{params}});
    status(UpdateStatus::Restarting,
           QStringLiteral("Version %1 installed; restarting").arg(release.version.toString()));
    // Closing the application is left to the handler; without one the program keeps running with
    // the restart requested.
    if (OnAppDoClose)
        OnAppDoClose(this);
    return RunResult::Installed;
}
