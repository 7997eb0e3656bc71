/*
 * Turns a request path into a file below one root folder, or into the status that says why not.
 * Resolve first checks the decoded text, which needs no disk access, then compares canonical
 * paths, which catches symbolic links that lead outside. Only a path that passes both is given a
 * content type and returned with 200.
 */
#include "DataFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

QByteArray ContentTypeFor(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"htm" || suffix == u"html")
        return QByteArrayLiteral("text/html; charset=utf-8");
    if (suffix == u"txt")
        return QByteArrayLiteral(
            "text/plain; charset=gbk"); // the service's texts are code page 936
    if (suffix == u"css")
        return QByteArrayLiteral("text/css; charset=utf-8");
    // Unknown suffixes, and names without one, are sent as plain bytes.
    return QByteArrayLiteral("application/octet-stream");
}

// Inside the folder: the canonical path (symbolic links resolved) starts with the folder's.
bool IsInside(const QString& canonicalRoot, const QString& canonicalPath) {
    // The added slash keeps a sibling out: "/data/soft-old" does not start with "/data/soft/". A
    // path that does not exist has an empty canonical form and is refused.
    return !canonicalRoot.isEmpty() && !canonicalPath.isEmpty() &&
           canonicalPath.startsWith(canonicalRoot + u'/');
}

DataFolderLookup Status(int status) {
    DataFolderLookup lookup;
    lookup.status = status;
    return lookup;
}

} // namespace

DataFolder::DataFolder(QString root, QByteArray urlPrefix)
    : m_root(std::move(root))
    , m_prefix(std::move(urlPrefix)) {}

DataFolderLookup DataFolder::Resolve(const QByteArray& encodedPath) const {
    // Decoded once: "%2e%2e" is "..", and "%252e" stays the literal name "%2e".
    const QByteArray decoded = QByteArray::fromPercentEncoding(encodedPath);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString path = utf8.decode(decoded);
    // The decoder reports errors only after the conversion to QString above has run.
    if (utf8.hasError())
        return Status(400);
    // The slash is part of the test, so "/software" does not match the prefix "/soft", and neither
    // does "/soft" alone.
    if (!path.startsWith(QString::fromLatin1(m_prefix) + u'/'))
        return Status(404);
    const QString relative = path.mid(m_prefix.size() + 1);

    // Names that could step out of the folder or mean something else to the file system.
    if (relative.contains(QChar(0)) || relative.contains(u'\\') || relative.contains(u':'))
        return Status(403);
    // "a/" splits into "a" and an empty last segment, which is allowed and marks a folder.
    const QStringList segments = relative.split(u'/');
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString& segment = segments.at(i);
        if (segment.startsWith(u'.'))
            return Status(403); // "..", "." and hidden files
        if (segment.isEmpty() && i != segments.size() - 1)
            return Status(404); // "a//b"
    }

    const QString canonicalRoot = QDir(m_root).canonicalPath();
    const QFileInfo info(QDir(m_root).filePath(relative));
    if (!info.exists())
        return Status(404);
    const QString canonical = info.canonicalFilePath();
    // The root itself is not inside itself, so it is admitted separately, for the bare prefix with
    // its slash.
    if (!IsInside(canonicalRoot, canonical) && canonical != canonicalRoot)
        return Status(403);

    QString file = canonical;
    if (QFileInfo(canonical).isDir()) {
        // Without the final slash a browser would resolve the page's relative links against the
        // parent folder. The location reuses the encoded path, so it needs no new encoding.
        if (!relative.isEmpty() && !relative.endsWith(u'/')) {
            DataFolderLookup lookup = Status(301);
            lookup.location = encodedPath + '/';
            return lookup;
        }
        const QFileInfo index(QDir(canonical).filePath(QStringLiteral("index.htm")));
        if (!index.isFile())
            return Status(404);
        file = index.canonicalFilePath();
        // The index file can be a link of its own, so it is checked again.
        if (!IsInside(canonicalRoot, file))
            return Status(403);
    } else if (relative.endsWith(u'/') || !QFileInfo(canonical).isFile()) {
        return Status(404);
    }

    DataFolderLookup lookup = Status(200);
    lookup.filePath = file;
    lookup.contentType = ContentTypeFor(file);
    return lookup;
}
