#include "app/ResultLine.h"

#include <QLabel>
#include <QTextDocument>
#include <QTextOption>

namespace {

// Laid out as the label lays out plain text it lets the user select: wrapped at words, no
// margin; a word wider than the line runs past its end.
bool Fits(const QLabel& line, const QString& text) {
    QTextDocument document;
    document.setDefaultFont(line.font());
    document.setDocumentMargin(0);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(line.wordWrap() ? QTextOption::WordWrap : QTextOption::ManualWrap);
    document.setDefaultTextOption(option);
    document.setPlainText(text);
    const QRect area = line.contentsRect();
    document.setTextWidth(area.width());
    return document.idealWidth() <= area.width() && document.size().height() <= area.height();
}

} // namespace

void ShowResultLine(QLabel& line, const QString& text) {
    line.setText(text);
    // A tooltip reads markup: the page's text is escaped so that it shows as it is.
    line.setToolTip(Fits(line, text)
                        ? QString()
                        : u"<p style=\"white-space: pre-wrap\">" + text.toHtmlEscaped() + u"</p>");
}
