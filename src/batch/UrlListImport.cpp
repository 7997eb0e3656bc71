#include "batch/UrlListImport.h"

#include "batch/OfferUrlFilter.h"
#include "platform/Text.h"

#include "platform/Wait.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <memory>

QString UrlListFilterDescription() {
    return QStringLiteral("商品网址文件(*.txt)");
}

QString UrlListFilterPattern() {
    return QStringLiteral("*.txt");
}

QString UrlListCapMessage() {
    return QStringLiteral("最多导入商品网址200条，其余的不再导入");
}

// The name only has to contain ".txt", not end with it. An empty name fails, and ChooseUrlListFile
// then returns nothing.
bool IsUrlListFileName(const QString& name) {
    return text::Contains(text::Trim(name), u".txt");
}

std::optional<QString> ChooseUrlListFile(FileChooser& files) {
    const QString name = files.ChooseOpenFile(UrlListFilterDescription(), UrlListFilterPattern());
    if (!IsUrlListFileName(name))
        return std::nullopt;
    return name;
}

namespace {

// Keeps the items that are offer addresses, up to the cap; true when the cap ended it.
bool CollectInto(BatchUrlList& list, UrlListReader& reader, const Settings& settings,
                 const std::atomic_bool* cancel) {
    // The loop below reads before it tests for the end, so an empty source has to be turned away
    // first.
    if (reader.AtEnd())
        return false;
    for (;;) {
        // Cancelling leaves the items found so far in the list and returns false; ReadOfferUrls
        // tells this apart from a normal end by looking at the flag again.
        if (cancel && cancel->load())
            return false;
        const QString item = reader.ReadItem();
        if (IsOfferUrl(item, settings))
            list.addresses << item;
        // Only kept addresses count towards the cap, not the lines read. It is tested before the
        // end, so a list that reaches the cap with its very last item is reported as capped too.
        if (list.Count() >= kMaxBatchUrls)
            return true;
        if (reader.AtEnd())
            return false;
    }
}

} // namespace

BatchUrlList CollectOfferUrls(UrlListReader& reader, const Settings& settings, Prompts& prompts) {
    BatchUrlList list;
    if (CollectInto(list, reader, settings, nullptr))
        prompts.Inform(UrlListCapMessage());
    return list;
}

UrlListFile ReadOfferUrls(const QString& path, const Settings& settings,
                          const std::atomic_bool& cancel) {
    UrlListFile read;
    // The kind is checked before opening, because opening a pipe can block until something writes
    // to it.
    read.kind = KindOfFile(path);
    if (read.kind != FileKind::PlainFile) {
        read.outcome = UrlListFile::Outcome::NotAPlainFile;
        return read;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.outcome = UrlListFile::Outcome::Unreadable;
        return read;
    }
    UrlListReader reader(file);
    read.capped = CollectInto(read.list, reader, settings, &cancel);
    // A read that failed half-way is no shorter list.
    if (file.error() != QFileDevice::NoError) {
        read.outcome = UrlListFile::Outcome::Unreadable;
        read.list = {};
        read.capped = false;
    } else if (cancel.load()) {
        // A read error takes precedence over a cancel. A cancelled read keeps its partial list, so
        // callers must look at the outcome before using it.
        read.outcome = UrlListFile::Outcome::Cancelled;
    }
    return read;
}

std::optional<UrlListFile> ReadOfferUrlsAside(const QString& path, const Settings& settings,
                                              Shutdown& shutdown) {
    // The reader gets copies, so nothing it uses goes away under it.
    struct Shared {
        std::atomic_bool cancel{false};
        std::atomic_bool done{false};
        UrlListFile read;
    };
    // The worker's lambda holds its own reference to the shared state as well as copies of the
    // path and settings.
    auto shared = std::make_shared<Shared>();
    const std::unique_ptr<QThread> worker(QThread::create([path, settings, shared] {
        // The result is stored before the done flag is raised, so whoever sees the flag set also
        // sees the complete result.
        shared->read = ReadOfferUrls(path, settings, shared->cancel);
        shared->done.store(true); // before `finished`, which wakes the wait
    }));
    Wait wait(shutdown);
    // Connected before the start, so that even a worker that finishes at once wakes the wait.
    wait.WakeOn(worker.get(), &QThread::finished);
    worker->start();
    const WaitOutcome outcome = wait.Until([&shared] { return shared->done.load(); },
                                           QDeadlineTimer(QDeadlineTimer::Forever));
    // Stopped between two items, the reader of a plain file ends at once.
    shared->cancel.store(true);
    // A QThread must not be destroyed while it runs, so the worker is joined on every path before
    // its owner goes out of scope. The cancel flag set just before keeps this short after an early
    // end; when the read is already done it changes nothing.
    worker->wait();
    if (outcome != WaitOutcome::Done)
        return std::nullopt;
    return shared->read;
}

QString DroppedUrlListProblem(const QString& path, const UrlListFile& read) {
    const QString name = u"“" + QFileInfo(path).fileName() + u"”";
    switch (read.outcome) {
    case UrlListFile::Outcome::NotAPlainFile: {
        QString kind;
        switch (read.kind) {
        case FileKind::Missing:
            return u"拖入的" + name + u"已不存在，未能导入商品网址。";
        case FileKind::Folder:
            kind = QStringLiteral("文件夹");
            break;
        case FileKind::Pipe:
            kind = QStringLiteral("管道");
            break;
        case FileKind::Device:
            kind = QStringLiteral("设备");
            break;
        case FileKind::Socket:
            kind = QStringLiteral("套接字");
            break;
        case FileKind::PlainFile:
        case FileKind::Link: // followed: never the kind of a dropped path
        case FileKind::Other:
            kind = QStringLiteral("特殊文件");
            break;
        }
        return u"拖入的" + name + u"是" + kind + u"，不是商品网址文件，未能导入。";
    }
    case UrlListFile::Outcome::Unreadable:
    case UrlListFile::Outcome::Cancelled:
        return u"拖入的文件" + name + u"无法读取，未能导入商品网址。";
    case UrlListFile::Outcome::Read:
        break;
    }
    return u"拖入的文件" + name + u"中没有Vorlena商品网址。";
}

std::optional<BatchUrlList> ReadUrlListFile(const QString& path, const Settings& settings,
                                            Prompts& prompts) {
    // Nothing sets this flag, so the read runs to its end or to the cap and the caller waits for
    // it.
    const std::atomic_bool never(false);
    const UrlListFile read = ReadOfferUrls(path, settings, never);
    if (read.outcome != UrlListFile::Outcome::Read)
        return std::nullopt;
    if (read.capped)
        prompts.Inform(UrlListCapMessage());
    return read.list;
}

BatchUrlList ImportUrlList(const QString& path, const Settings& settings, Prompts& prompts) {
    // A file that cannot be read and one without offers both give an empty list; ReadUrlListFile
    // keeps the two apart.
    return ReadUrlListFile(path, settings, prompts).value_or(BatchUrlList{});
}
