// The first half of the batch command: choosing the URL list and importing its addresses.
#pragma once

#include "batch/BatchUrlList.h"
#include "batch/UrlListReader.h"
#include "platform/FileChooser.h"
#include "platform/FileKind.h"
#include "platform/Prompts.h"
#include "platform/Shutdown.h"
#include "session/Settings.h"

#include <QString>

#include <atomic>
#include <optional>

inline constexpr qsizetype kMaxBatchUrls = 200;

QString UrlListFilterDescription(); // "商品网址文件(*.txt)"
QString UrlListFilterPattern();     // "*.txt"
QString UrlListCapMessage();

// A name goes on when, trimmed, it holds ".txt" anywhere (case-sensitive).
bool IsUrlListFileName(const QString& name);

// Shows the dialog; the name it holds afterwards (the earlier one when cancelled), or none
// when that name fails the test and the command ends silently.
std::optional<QString> ChooseUrlListFile(FileChooser& files);

// Keeps the items that are offer addresses, up to the cap; at the cap it says so and reads
// no further item.
BatchUrlList CollectOfferUrls(UrlListReader& reader, const Settings& settings, Prompts& prompts);

// What reading a URL list file gave.
struct UrlListFile {
    enum class Outcome { Read, NotAPlainFile, Unreadable, Cancelled };
    Outcome outcome = Outcome::Read;
    FileKind kind = FileKind::PlainFile; // what the path led to
    BatchUrlList list;
    bool capped = false; // the cap was reached, and nothing after it was read
};

// The offer addresses of a plain file, up to the cap, without a word to the user, so that it
// may run on any thread; `cancel` stops it between items. Anything but a plain file is never
// opened: a pipe with no writer would hold the reader for good.
UrlListFile ReadOfferUrls(const QString& path, const Settings& settings,
                          const std::atomic_bool& cancel);

// The same on a thread of its own while the caller's events go on (a large file takes
// seconds); none when shutdown ends the wait, which also stops the reading.
std::optional<UrlListFile> ReadOfferUrlsAside(const QString& path, const Settings& settings,
                                              Shutdown& shutdown);

// What the user is told when a dropped file gave no address: what the entry was, that it
// could not be read, or that it holds no offer address.
QString DroppedUrlListProblem(const QString& path, const UrlListFile& read);

// Reads the chosen file in pieces, up to the cap; none when the file cannot be opened.
std::optional<BatchUrlList> ReadUrlListFile(const QString& path, const Settings& settings,
                                            Prompts& prompts);

// The window's import: a file that cannot be read gives an empty list, silently.
BatchUrlList ImportUrlList(const QString& path, const Settings& settings, Prompts& prompts);
