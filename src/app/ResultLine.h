// A result line (Label2, Label3): its text, and the whole of it in a tooltip when the line
// is too small to show it all.
#pragma once

class QLabel;
class QString;

void ShowResultLine(QLabel& line, const QString& text);
