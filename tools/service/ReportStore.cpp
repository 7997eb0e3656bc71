/*
 * Appends reports to one SQLite table through a named Qt connection. The object keeps only the
 * name: the connection lives in Qt's registry, where Open adds it, Store looks it up for each
 * insert and the destructor removes it. Failures return false with the reason in `error`, which
 * must not be null.
 */
#include "ReportStore.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// A null QString would be bound as SQL NULL; an empty value is stored as empty text.
QString NonNull(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

// A store at address 0x7f10 gets "vorlena-reports-7f10"; two live stores cannot share an address,
// so their connections stay apart.
ReportStore::ReportStore()
    : m_connectionName(u"vorlena-reports-" + QString::number(quintptr(this), 16)) {}

ReportStore::~ReportStore() {
    if (QSqlDatabase::contains(m_connectionName)) {
        // The temporary handle dies with this statement; one still alive at removeDatabase would
        // make Qt warn that the connection is in use.
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

bool ReportStore::Open(const QString& path, QString* error) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = path + u": cannot create its folder";
        return false;
    }
    // A repeated Open reuses its connection, since addDatabase would replace one of the same name.
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
                          ? QSqlDatabase::database(m_connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(path);
    if (!db.open()) {
        *error = path + u": " + db.lastError().text();
        return false;
    }
    QSqlQuery create(db);
    if (!create.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS reports ("
                                    "row_id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                    "offer_id TEXT NOT NULL, "
                                    "lmid TEXT NOT NULL, "
                                    "ws TEXT NOT NULL, "
                                    "f TEXT NOT NULL, "
                                    "received_at TEXT NOT NULL, "
                                    "installation_id TEXT, "
                                    "host TEXT NOT NULL)"))) {
        *error = path + u": " + create.lastError().text();
        return false;
    }
    return true;
}

bool ReportStore::Store(const WrongCategoryReport& report, const QString& host, QString* error) {
    // Before any Open the name is unregistered and the handle invalid, so isOpen() is false.
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isOpen()) {
        *error = QStringLiteral("the report database is not open");
        return false;
    }
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral(
        "INSERT INTO reports (offer_id, lmid, ws, f, received_at, installation_id, host) "
        "VALUES (:offer_id, :lmid, :ws, :f, :received_at, :installation_id, :host)"));
    insert.bindValue(QStringLiteral(":offer_id"), NonNull(report.offerId));
    insert.bindValue(QStringLiteral(":lmid"), NonNull(report.lmid));
    insert.bindValue(QStringLiteral(":ws"), NonNull(report.ws));
    insert.bindValue(QStringLiteral(":f"), NonNull(report.f));
    // Stamped at storing; this UTC text has a fixed width, so it sorts by time.
    insert.bindValue(QStringLiteral(":received_at"),
                     QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    // The only bound column that allows NULL: a missing id is stored as NULL, not as empty text.
    insert.bindValue(QStringLiteral(":installation_id"),
                     report.installationId ? QVariant(*report.installationId)
                                           : QVariant(QMetaType(QMetaType::QString)));
    insert.bindValue(QStringLiteral(":host"), host);
    if (!insert.exec()) {
        *error = insert.lastError().text();
        return false;
    }
    return true;
}
