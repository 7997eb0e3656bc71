#include "batch/UndoneReason.h"

UndoneReason UndoneReasonOfPage(const PageOutcome& page) {
    switch (page.reason) {
    case NoPageReason::NoConnection:
        return UndoneReason::NoConnection;
    case NoPageReason::TimedOut:
        return UndoneReason::TimedOut;
    case NoPageReason::Unfetchable:
        return UndoneReason::Unfetchable;
    case NoPageReason::Gone:
        return UndoneReason::Gone;
    case NoPageReason::HandOffDeclined:
        return UndoneReason::VerificationDeclined;
    case NoPageReason::PopupsSpent:
        return UndoneReason::PopupsSpent;
    case NoPageReason::WindowClosed:
        return UndoneReason::WindowClosed;
    case NoPageReason::HandOffTimedOut:
        return UndoneReason::VerificationTimedOut;
    case NoPageReason::NoBrowserProgram:
        return UndoneReason::NoBrowserProgram;
    case NoPageReason::BrowserFailed:
        return UndoneReason::BrowserFailed;
    case NoPageReason::CutShort:
        return UndoneReason::NotReached;
    case NoPageReason::None:
    case NoPageReason::NoProduct:
        break;
    }
    return UndoneReason::NoProduct;
}

QString UndoneReasonText(const BatchUndone& undone) {
    switch (undone.reason) {
    case UndoneReason::NoConnection:
        return QStringLiteral("网页打不开：连接不上Vorlena网站（没有网络连接，或网站没有应答）");
    case UndoneReason::TimedOut:
        return QStringLiteral("网页打不开：Vorlena网站超时没有应答");
    case UndoneReason::Unfetchable:
        return QStringLiteral("网页打不开：这个网址无法访问");
    case UndoneReason::Gone:
        return u"商品已不存在：商品网页已删除或下架（网页返回" + QString::number(undone.status) +
               u"）";
    case UndoneReason::VerificationDeclined:
        return QStringLiteral("网页要求登录或验证，但没有打开浏览器窗口进行验证");
    case UndoneReason::PopupsSpent:
        return QStringLiteral("网页要求登录或验证，但已选择“不再弹窗”，浏览器窗口不再打开");
    case UndoneReason::WindowClosed:
        return QStringLiteral("网页要求登录或验证，浏览器窗口关闭时验证还没有完成");
    case UndoneReason::VerificationTimedOut:
        return QStringLiteral("网页要求登录或验证，等待验证的时间已过");
    case UndoneReason::NoBrowserProgram:
        return QStringLiteral("网页要求登录或验证，但浏览器组件未安装");
    case UndoneReason::BrowserFailed:
        return QStringLiteral("网页要求登录或验证，但浏览器组件出错");
    case UndoneReason::NoProduct:
        return QStringLiteral("网页中没有商品信息");
    case UndoneReason::RuleTableMissing:
        return QStringLiteral("查询服务没有应答，无法读取商品网页");
    case UndoneReason::NoIdentifier:
        return QStringLiteral("网页中找不到类目ID");
    case UndoneReason::NotInCatalogue:
        return QStringLiteral("类目表中没有这个类目ID");
    case UndoneReason::CatalogueMissing:
        return QStringLiteral("类目表未能下载，无法查出类目");
    case UndoneReason::NotReached:
        return QStringLiteral("查询中途停止，这个网址还没有查询");
    case UndoneReason::BeyondLimit:
        return QStringLiteral("超出本次查询允许的数量，这个网址没有查询");
    }
    return {};
}
