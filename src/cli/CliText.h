// The context of the command line's own texts (messages, help, progress): English in the
// sources, Simplified Chinese from vorlena-lookup_zh_CN.qm for a user who reads Chinese.
// The window's texts that the command line repeats ("商品名：", "提交网址成功！") are no such text.
#pragma once

#include <QCoreApplication>

class CliText {
    Q_DECLARE_TR_FUNCTIONS(CliText)
};
