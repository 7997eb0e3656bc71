// The first half of the batch command: choosing the URL list and importing its addresses.
#pragma once

#include "batch/BatchUrlList.h"
#include "batch/UrlListReader.h"
#include "platform/FileChooser.h"
#include "platform/Prompts.h"
#include "session/Settings.h"

#include <QString>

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

// Reads the chosen file in pieces, up to the cap; none when the file cannot be opened.
std::optional<BatchUrlList> ReadUrlListFile(const QString& path, const Settings& settings,
                                            Prompts& prompts);

// The window's import: a file that cannot be read gives an empty list, silently.
BatchUrlList ImportUrlList(const QString& path, const Settings& settings, Prompts& prompts);
