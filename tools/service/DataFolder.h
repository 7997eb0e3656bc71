// Maps request paths onto the files of one folder and refuses anything that would leave it.
#pragma once

#include <QByteArray>
#include <QString>

struct DataFolderLookup {
    int status = 404;    // 200 with a file, 301 with a location, or 400, 403, 404
    QString filePath;    // for 200
    QByteArray location; // for 301: the same path with a "/" added
    QByteArray contentType;
};

class DataFolder {
public:
    // Request paths under `urlPrefix` (e.g. "/soft") map onto `root`.
    DataFolder(QString root, QByteArray urlPrefix);

    // `encodedPath` as the request carries it (percent-encoded, without the query). A folder
    // answers with its "index.htm"; nothing is listed.
    DataFolderLookup Resolve(const QByteArray& encodedPath) const;

private:
    QString m_root;
    QByteArray m_prefix;
};
