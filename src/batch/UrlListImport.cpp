#include "batch/UrlListImport.h"

#include "batch/OfferUrlFilter.h"
#include "platform/Text.h"

#include <QFile>

QString UrlListFilterDescription() {
    return QStringLiteral("商品网址文件(*.txt)");
}

QString UrlListFilterPattern() {
    return QStringLiteral("*.txt");
}

QString UrlListCapMessage() {
    return QStringLiteral("最多导入商品网址200条，其余的不再导入");
}

bool IsUrlListFileName(const QString& name) {
    return text::Contains(text::Trim(name), u".txt");
}

std::optional<QString> ChooseUrlListFile(FileChooser& files) {
    const QString name = files.ChooseOpenFile(UrlListFilterDescription(), UrlListFilterPattern());
    if (!IsUrlListFileName(name))
        return std::nullopt;
    return name;
}

BatchUrlList CollectOfferUrls(UrlListReader& reader, const Settings& settings, Prompts& prompts) {
    BatchUrlList list;
    if (reader.AtEnd())
        return list;
    for (;;) {
        const QString item = reader.ReadItem();
        if (IsOfferUrl(item, settings))
            list.addresses << item;
        if (list.Count() >= kMaxBatchUrls) {
            prompts.Inform(UrlListCapMessage());
            break;
        }
        if (reader.AtEnd())
            break;
    }
    return list;
}

std::optional<BatchUrlList> ReadUrlListFile(const QString& path, const Settings& settings,
                                            Prompts& prompts) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    UrlListReader reader(file);
    BatchUrlList list = CollectOfferUrls(reader, settings, prompts);
    // A read that failed half-way is no shorter list.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return list;
}

BatchUrlList ImportUrlList(const QString& path, const Settings& settings, Prompts& prompts) {
    return ReadUrlListFile(path, settings, prompts).value_or(BatchUrlList{});
}
