#pragma once

// TWebUpdate: our web-update component. DoUpdate() runs one update from start to end while a
// local event loop keeps the window responsive: it fetches the signed description "<base>.INF"
// and "<base>.INF.sig" from URL, checks the signature against the trusted keys and the version
// against the running one, asks through OnStatus (code 5) whether to go on, downloads the
// archive, checks it, unpacks it into a staging folder inside the program folder, checks every
// file, installs by rename with rollback and asks for a restart. Nothing is changed in the
// program folder unless every check passed. docs/update.md lists the codes and the formats.

#include "app/update/archive_unpacker.h"
#include "app/update/update_description.h"
#include "app/update/update_signature.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QVersionNumber>

#include <functional>

struct UpdateLimits {
    qint64 maxDescriptionBytes = 64 * 1024;
    qint64 maxArchiveBytes = qint64(256) << 20;
    qint64 maxUnpackedBytes = qint64(1) << 30;
    int maxEntries = 10'000;
    int stallMs = 30'000;
    int maxRedirects = 5;
};

class TWebUpdate : public QObject {
    Q_OBJECT
public:
    using TStatusEvent = std::function<void(TWebUpdate* Sender, const QString& StatusStr,
                                            int StatusCode, int ErrCode)>;
    using TFileProgressEvent =
        std::function<void(TWebUpdate* Sender, const QString& FileName, qint64 Pos, qint64 Size)>;
    using TProgressCancelEvent = std::function<void(TWebUpdate* Sender, bool& Cancel)>;
    using TSetAppParamsEvent = std::function<void(TWebUpdate* Sender, QString& Params)>;
    using TAppDoCloseEvent = std::function<void(TWebUpdate* Sender)>;

    enum class RunResult { NoUpdate, Cancelled, Failed, Installed };

    explicit TWebUpdate(QObject* parent = nullptr);
    ~TWebUpdate() override;

    TStatusEvent OnStatus;
    TFileProgressEvent OnFileProgress;
    TProgressCancelEvent OnProgressCancel;
    TSetAppParamsEvent OnSetAppParams;
    TAppDoCloseEvent OnAppDoClose;

    // Address of the update description, http or https.
    QString URL;
    QByteArray Agent = "TWebUpdate";
    // The first word of every update description.
    QByteArray Signature = "WebUpdate";
    // Date and time form of the log file's lines.
    QString DateFormat = QStringLiteral("dd/mm/yyyy");
    QString DateSeparator = QStringLiteral("/");
    QString TimeFormat = QStringLiteral("hh:nn");
    QString TimeSeparator = QStringLiteral(":");
    // Whether CAB archives are unpacked (zip and tar always are).
    bool CABUnpack = true;
    bool KeepAlive = true;
    // Every status line is appended to LogFileName in TempDirectory when on.
    bool Logging = true;
    QString LogFileName = QStringLiteral("WUPDATE.LOG");
    bool PostUpdateInfo = false;
    QString TempDirectory = QStringLiteral(".");
    bool SilentInstall = true;
    bool AlwaysCheckVersion = true;

    // The installation: its folder, the program file in it that is restarted, its version.
    QString AppFolder;
    QString AppFile;
    QVersionNumber CurrentVersion;
    // Keys whose signatures are accepted; the ones compiled in unless replaced.
    QList<UpdatePublicKey> TrustedKeys;
    UpdateLimits Limits;

    // Runs one update; returns when it has ended. A second call while one runs returns Failed.
    RunResult DoUpdate();
    bool isRunning() const { return m_running; }

    // Names inside the program folder used while installing.
    static QString stagingFolderName() { return QStringLiteral(".vorbel-update"); }
    static QString backupFolderName() { return QStringLiteral(".vorbel-previous"); }

private:
    RunResult run();
    RunResult fail(int status, int error, const QString& text);
    void status(int status, const QString& text, int error = 0);
    bool cancelled();
    void log(const QString& line);
    void removeStaging();

    QNetworkAccessManager m_manager;
    bool m_running = false;
};
